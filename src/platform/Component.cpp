/*
 * Implements the registry's lookups: ordinal access through a property's Get and Set, ASCII
 * case-insensitive name matching, and searches along the Parent chain. It also builds the static
 * class infos of TObject and TComponent, each once on first use.
 */
#include "platform/Component.h"

int32_t TPropertyInfo::GetOrdinal(const TObject &Instance) const {
  if (!Get) return 0;
  const TPropertyValue Value = Get(Instance);
  // A getter that yields a float or a string reads as 0.
  if (const int32_t *Ordinal = std::get_if<int32_t>(&Value)) return *Ordinal;
  return 0;
}

void TPropertyInfo::SetOrdinal(TObject &Instance, int32_t Value) const {
  if (Set) Set(Instance, TPropertyValue(Value));
}

bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    unsigned char X = static_cast<unsigned char>(A[I]);
    unsigned char Y = static_cast<unsigned char>(B[I]);
    // Only a..z are folded; bytes of 128 and up must match exactly.
    if (X >= 'a' && X <= 'z') X = static_cast<unsigned char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<unsigned char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

const TPropertyInfo *TClassInfo::FindProperty(std::string_view Name) const {
  // The class itself is searched before its ancestors, so a descendant's property of the same name
  // hides the ancestor's.
  for (const TClassInfo *Class = this; Class != nullptr; Class = Class->Parent)
    for (const TPropertyInfo &Property : Class->Properties)
      if (SameText(Property.Name, Name)) return &Property;
  return nullptr;
}

const TMethodInfo *TClassInfo::FindMethod(std::string_view Name) const {
  for (const TClassInfo *Class = this; Class != nullptr; Class = Class->Parent)
    for (const TMethodInfo &Method : Class->Methods)
      if (SameText(Method.Name, Name)) return &Method;
  return nullptr;
}

std::vector<const TPropertyInfo *> TClassInfo::AllProperties() const {
  std::vector<const TClassInfo *> Chain;
  for (const TClassInfo *Class = this; Class != nullptr; Class = Class->Parent) Chain.push_back(Class);
  std::vector<const TPropertyInfo *> Result;
  // The chain was gathered from this class upwards; walking it backwards puts the root's
  // properties first.
  for (auto Class = Chain.rbegin(); Class != Chain.rend(); ++Class)
    for (const TPropertyInfo &Property : (*Class)->Properties) Result.push_back(&Property);
  return Result;
}

const TClassInfo &TObject::StaticClassInfo() {
  static const TClassInfo Info{"TObject", nullptr, {}, {}};
  return Info;
}

const TClassInfo &TObject::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo &TComponent::StaticClassInfo() {
  // Name gets a Get but no Set or Default, so assigning it changes nothing and a stream never
  // stores it; Tag is stored only when it differs from 0.
  static const TClassInfo Info = [] {
    TClassInfo I{"TComponent", &TObject::StaticClassInfo(), {}, {}};
    TPropertyInfo Name;
    Name.Name = "Name";
    Name.Kind = TPropertyKind::LongString;
    Name.Get = [](const TObject &O) { return TPropertyValue(publish::As<TComponent>(O).Name()); };
    I.Properties.push_back(std::move(Name));
    I.Properties.push_back(publish::Integer<TComponent>(
        "Tag", [](const TComponent &C) { return C.Tag(); }, [](TComponent &C, int32_t V) { C.SetTag(V); }, 0));
    return I;
  }();
  return Info;
}
