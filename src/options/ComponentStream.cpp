#include "options/ComponentStream.h"

#include <string>

#include "platform/Component.h"
#include "sim/Exceptions.h"

namespace {

// Value codes of a property entry.
constexpr uint8_t vaNull = 0x00;
constexpr uint8_t vaInt8 = 0x02;
constexpr uint8_t vaInt16 = 0x03;
constexpr uint8_t vaInt32 = 0x04;
constexpr uint8_t vaIdent = 0x07;
constexpr uint8_t vaFalse = 0x08;
constexpr uint8_t vaTrue = 0x09;

constexpr uint8_t FirstFlagsByte = 0xF0;
constexpr uint8_t ffChildPos = 0x02;  // flags bit: an integer (the child position) follows

const uint8_t Signature[4] = {'T', 'P', 'F', '0'};

[[noreturn]] void Fail(const char *Message) { throw EStreamError(Message); }

class TWriter {
 public:
  void Bytes(const void *Data, size_t Count) {
    const uint8_t *P = static_cast<const uint8_t *>(Data);
    FData.insert(FData.end(), P, P + Count);
  }
  void Byte(uint8_t Value) { FData.push_back(Value); }
  void Little(uint32_t Value, int Count) {
    for (int I = 0; I < Count; ++I) Byte(static_cast<uint8_t>(Value >> (8 * I)));
  }
  void ShortString(const std::string &Text) {
    if (Text.size() > 255) Fail("Stream write error");
    Byte(static_cast<uint8_t>(Text.size()));
    Bytes(Text.data(), Text.size());
  }
  void Integer(int32_t Value) {
    if (Value >= -128 && Value <= 127) {
      Byte(vaInt8);
      Little(static_cast<uint32_t>(Value), 1);
    } else if (Value >= -32768 && Value <= 32767) {
      Byte(vaInt16);
      Little(static_cast<uint32_t>(Value), 2);
    } else {
      Byte(vaInt32);
      Little(static_cast<uint32_t>(Value), 4);
    }
  }
  std::vector<uint8_t> Take() { return std::move(FData); }

 private:
  std::vector<uint8_t> FData;
};

// A cursor over the caller's bytes; every read checks what is left first.
class TReader {
 public:
  TReader(const uint8_t *Data, size_t Size) : FData(Data), FSize(Size) {}

  uint8_t Byte() {
    Need(1);
    return FData[FPosition++];
  }
  uint8_t Peek() {
    Need(1);
    return FData[FPosition];
  }
  uint32_t Little(int Count) {
    Need(static_cast<size_t>(Count));
    uint32_t Value = 0;
    for (int I = 0; I < Count; ++I) Value |= static_cast<uint32_t>(FData[FPosition++]) << (8 * I);
    return Value;
  }
  std::string ShortString() {
    const size_t Length = Byte();
    Need(Length);
    std::string Text(reinterpret_cast<const char *>(FData + FPosition), Length);
    FPosition += Length;
    return Text;
  }
  // An integer in one of the three integer encodings.
  int32_t Integer() { return IntegerValue(Byte()); }
  int32_t IntegerValue(uint8_t Code) {
    switch (Code) {
      case vaInt8: return static_cast<int8_t>(Little(1));
      case vaInt16: return static_cast<int16_t>(Little(2));
      case vaInt32: return static_cast<int32_t>(Little(4));
      default: Fail("Invalid property value");
    }
  }

 private:
  void Need(size_t Count) const {
    if (Count > FSize - FPosition) Fail("Stream read error");
  }
  const uint8_t *FData;
  size_t FSize;
  size_t FPosition = 0;
};

// Ordinal of an identifier among the property's identifiers, ignoring letter case.
int32_t IdentifierOrdinal(const TPropertyInfo &Property, const std::string &Identifier) {
  for (size_t I = 0; I < Property.Identifiers.size(); ++I)
    if (SameText(Property.Identifiers[I], Identifier)) return static_cast<int32_t>(I);
  Fail("Invalid property value");
}

void ReadProperty(TReader &Reader, const TPropertyInfo &Property, TComponent &Instance) {
  const uint8_t Code = Reader.Byte();
  switch (Property.Kind) {
    case TPropertyKind::Boolean:
    case TPropertyKind::Enumeration: {
      std::string Identifier;
      if (Code == vaFalse)
        Identifier = "False";
      else if (Code == vaTrue)
        Identifier = "True";
      else if (Code == vaIdent)
        Identifier = Reader.ShortString();
      else
        Fail("Invalid property value");
      Property.SetOrdinal(Instance, IdentifierOrdinal(Property, Identifier));
      return;
    }
    case TPropertyKind::Integer:
      Property.SetOrdinal(Instance, Reader.IntegerValue(Code));
      return;
    default:
      // Texts and floats are never stored in these streams.
      Fail("Invalid property value");
  }
}

}  // namespace

std::vector<uint8_t> WriteComponentStream(const TComponent &Instance) {
  TWriter Writer;
  Writer.Bytes(Signature, sizeof Signature);
  Writer.ShortString(Instance.ClassName());
  Writer.ShortString(Instance.Name());
  for (const TPropertyInfo *Property : Instance.ClassInfo().AllProperties()) {
    if (!Property->Default || !Property->Get) continue;
    const int32_t Value = Property->GetOrdinal(Instance);
    if (Value == *Property->Default) continue;
    switch (Property->Kind) {
      case TPropertyKind::Boolean:
        Writer.ShortString(Property->Name);
        Writer.Byte(Value != 0 ? vaTrue : vaFalse);
        break;
      case TPropertyKind::Enumeration:
        // An ordinal outside the type has no identifier; it is left out and reads back as
        // the default rather than making the whole stream unreadable.
        if (Value < 0 || static_cast<size_t>(Value) >= Property->Identifiers.size()) break;
        Writer.ShortString(Property->Name);
        Writer.Byte(vaIdent);
        Writer.ShortString(Property->Identifiers[static_cast<size_t>(Value)]);
        break;
      case TPropertyKind::Integer:
        Writer.ShortString(Property->Name);
        Writer.Integer(Value);
        break;
      default:
        break;
    }
  }
  Writer.Byte(vaNull);  // end of properties
  Writer.Byte(vaNull);  // end of child components
  return Writer.Take();
}

void ReadComponentStream(const uint8_t *Data, size_t Size, TComponent &Instance) {
  TReader Reader(Data, Size);
  for (uint8_t Expected : Signature)
    if (Reader.Byte() != Expected) Fail("Invalid stream format");

  if (Reader.Peek() >= FirstFlagsByte) {
    const uint8_t Flags = Reader.Byte();
    if (Flags & ffChildPos) Reader.Integer();
  }
  Reader.ShortString();  // class name: any is accepted
  Reader.ShortString();  // component name: not used

  const TClassInfo &Class = Instance.ClassInfo();
  while (Reader.Peek() != vaNull) {
    const std::string Name = Reader.ShortString();
    const TPropertyInfo *Property = Class.FindProperty(Name);
    if (Property == nullptr) Fail("Property does not exist");
    ReadProperty(Reader, *Property, Instance);
  }
  Reader.Byte();  // end of properties
  // These components own no children: anything but the end marker is not ours to read.
  if (Reader.Byte() != vaNull) Fail("Invalid stream format");
}
