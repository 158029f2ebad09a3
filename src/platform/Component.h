// Published properties and methods: a small run-time registry that lets the console and
// the option streams reach a component's settings by name.
//
// Each class that publishes members has one static TClassInfo naming its parent's, so a
// lookup searches the class and then its ancestors. Names compare without regard to the
// letter case of ASCII letters. Properties and methods keep their declaration order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TObject;

// The kinds of published property the console and the streams tell apart.
enum class TPropertyKind {
  Integer,      // signed 32-bit
  Boolean,      // an enumeration whose identifiers are False and True
  Enumeration,  // ordinal 0..n-1 with identifiers
  Single,       // 32-bit float
  ShortString,  // 8-bit text of at most 255 characters
  LongString,   // a text the console cannot assign (such as Name)
};

// Integer, Boolean and Enumeration values travel as their ordinal (int32_t),
// Single as float, strings as std::string.
using TPropertyValue = std::variant<int32_t, float, std::string>;

struct TPropertyInfo {
  std::string Name;
  TPropertyKind Kind = TPropertyKind::Integer;
  // Identifiers of an Enumeration by ordinal; {"False", "True"} for a Boolean.
  std::vector<std::string> Identifiers;
  // Ordinal default of an Integer, Boolean or Enumeration: a stream stores the property
  // only when its value differs. No default: never stored.
  std::optional<int32_t> Default;
  std::function<TPropertyValue(const TObject &)> Get;
  // Empty for a property that cannot be assigned (assigning it changes nothing).
  std::function<void(TObject &, const TPropertyValue &)> Set;

  // Ordinal value of an Integer, Boolean or Enumeration property; 0 for other kinds.
  int32_t GetOrdinal(const TObject &Instance) const;
  // Stores an ordinal through the property's write access (no-op when it has none).
  void SetOrdinal(TObject &Instance, int32_t Value) const;
};

struct TMethodInfo {
  std::string Name;
  // Published methods take the whole command line, command word included.
  std::function<void(TObject &, const std::string &Line)> Call;
};

struct TClassInfo {
  std::string ClassName;
  const TClassInfo *Parent = nullptr;  // nullptr at the root
  std::vector<TPropertyInfo> Properties;
  std::vector<TMethodInfo> Methods;

  // Searches this class, then its ancestors; nullptr when there is none.
  const TPropertyInfo *FindProperty(std::string_view Name) const;
  const TMethodInfo *FindMethod(std::string_view Name) const;
  // All published properties, the root class's first, each class in declaration order.
  std::vector<const TPropertyInfo *> AllProperties() const;
};

// Equal when the two texts differ only in the letter case of ASCII letters.
bool SameText(std::string_view A, std::string_view B);

// The root of every object that publishes members.
class TObject {
 public:
  virtual ~TObject() = default;
  virtual const TClassInfo &ClassInfo() const;
  const std::string &ClassName() const { return ClassInfo().ClassName; }
  static const TClassInfo &StaticClassInfo();
};

// The component base: publishes Name (a text the console cannot assign) and Tag.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent *AOwner = nullptr) : FOwner(AOwner) {}
  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  TComponent *Owner() const { return FOwner; }
  const std::string &Name() const { return FName; }
  void SetName(const std::string &Value) { FName = Value; }
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }

 private:
  TComponent *FOwner;  // not owned
  std::string FName;
  int32_t FTag = 0;
};

// Builders for a class's TClassInfo. Owner is the publishing class; the accessors take
// it by reference (the registry casts from TObject, which is safe because a class's info
// is only ever used with instances of that class or its descendants).
namespace publish {

template <class Owner>
const Owner &As(const TObject &Instance) { return static_cast<const Owner &>(Instance); }
template <class Owner>
Owner &As(TObject &Instance) { return static_cast<Owner &>(Instance); }

template <class Owner, class Getter, class Setter>
TPropertyInfo Integer(std::string Name, Getter Get, Setter Set, std::optional<int32_t> Default = std::nullopt) {
  TPropertyInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropertyKind::Integer;
  P.Default = Default;
  P.Get = [Get](const TObject &O) { return TPropertyValue(static_cast<int32_t>(Get(As<Owner>(O)))); };
  P.Set = [Set](TObject &O, const TPropertyValue &V) { Set(As<Owner>(O), std::get<int32_t>(V)); };
  return P;
}

template <class Owner, class Getter, class Setter>
TPropertyInfo Boolean(std::string Name, Getter Get, Setter Set, std::optional<bool> Default = std::nullopt) {
  TPropertyInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropertyKind::Boolean;
  P.Identifiers = {"False", "True"};
  if (Default) P.Default = *Default ? 1 : 0;
  P.Get = [Get](const TObject &O) { return TPropertyValue(static_cast<int32_t>(Get(As<Owner>(O)) ? 1 : 0)); };
  P.Set = [Set](TObject &O, const TPropertyValue &V) { Set(As<Owner>(O), std::get<int32_t>(V) != 0); };
  return P;
}

// Enum is an enumeration type whose ordinals are 0 .. Identifiers.size() - 1.
template <class Owner, class Enum, class Getter, class Setter>
TPropertyInfo Enumeration(std::string Name, std::vector<std::string> Identifiers, Getter Get, Setter Set,
                          std::optional<Enum> Default = std::nullopt) {
  TPropertyInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropertyKind::Enumeration;
  P.Identifiers = std::move(Identifiers);
  if (Default) P.Default = static_cast<int32_t>(*Default);
  P.Get = [Get](const TObject &O) { return TPropertyValue(static_cast<int32_t>(Get(As<Owner>(O)))); };
  P.Set = [Set](TObject &O, const TPropertyValue &V) { Set(As<Owner>(O), static_cast<Enum>(std::get<int32_t>(V))); };
  return P;
}

template <class Owner, class Getter, class Setter>
TPropertyInfo Single(std::string Name, Getter Get, Setter Set) {
  TPropertyInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropertyKind::Single;
  P.Get = [Get](const TObject &O) { return TPropertyValue(static_cast<float>(Get(As<Owner>(O)))); };
  P.Set = [Set](TObject &O, const TPropertyValue &V) { Set(As<Owner>(O), std::get<float>(V)); };
  return P;
}

template <class Owner, class Getter, class Setter>
TPropertyInfo ShortString(std::string Name, Getter Get, Setter Set) {
  TPropertyInfo P;
  P.Name = std::move(Name);
  P.Kind = TPropertyKind::ShortString;
  P.Get = [Get](const TObject &O) { return TPropertyValue(std::string(Get(As<Owner>(O)))); };
  P.Set = [Set](TObject &O, const TPropertyValue &V) { Set(As<Owner>(O), std::get<std::string>(V)); };
  return P;
}

template <class Owner, class Callable>
TMethodInfo Method(std::string Name, Callable Call) {
  return TMethodInfo{std::move(Name), [Call](TObject &O, const std::string &Line) { Call(As<Owner>(O), Line); }};
}

}  // namespace publish
