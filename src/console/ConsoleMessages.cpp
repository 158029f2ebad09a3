/*
 * Implements the console executor and the number conversions of its arguments. KeyPress collects
 * typed characters in FLine until CR or LF, then empties the buffer and hands the text to
 * ExecuteLine. ExecuteLine splits off the command word and offers the command first to OnCommand,
 * then to the executor's own published members, then to each target in AddTarget order; the first
 * to accept it ends the search. On each object a property is tried before a method of the same
 * name. ConsoleStrToInt and ConsoleStrToFloat convert the arguments for SetProperty and throw
 * EConvertError on bad text.
 */
#include "console/ConsoleMessages.h"

#include "sim/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Bytes above 127 do not count as control codes, so KeyPress appends them to the line.
bool IsControl(unsigned char C) { return C < 32 || C == 127; }

// Only a to z are shifted, so the ordering does not depend on the locale; other bytes compare as
// they are.
char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

// Orders names as the console lists them: ASCII letters compared in upper case, a name
// before a longer one that begins with it.
bool TextLess(const std::string &A, const std::string &B) {
  const size_t Common = std::min(A.size(), B.size());
  for (size_t I = 0; I < Common; ++I) {
    const unsigned char X = static_cast<unsigned char>(UpperAscii(A[I]));
    const unsigned char Y = static_cast<unsigned char>(UpperAscii(B[I]));
    if (X != Y) return X < Y;
  }
  // All shared characters are equal here, so the shorter name sorts first: "Fog" comes before
  // "FOGDENSITY".
  return A.size() < B.size();
}

bool IsHexDigit(char C) {
  return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

// Assumes IsHexDigit has already accepted C; any other character gives a meaningless value.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return C - 'A' + 10;
}

}  // namespace

int32_t ConsoleStrToInt(const std::string &Text) {
  // Declaring a return type lets each caller write return Fail(), although the lambda always
  // throws.
  auto Fail = [&Text]() -> int32_t { throw EConvertError(Format("'%s' is not a valid integer value", Text.c_str())); };
  size_t I = 0;
  while (I < Text.size() && Text[I] == ' ') ++I;
  // Empty text and text of spaces alone are refused. Only leading spaces are skipped, so "12 "
  // fails at the digit check.
  if (I == Text.size()) return Fail();

  // Hexadecimal: "$", "x" or "0x", then one to eight digits taken as the 32-bit pattern.
  size_t HexStart = std::string::npos;
  // No sign is taken before a hex prefix: "-$10" goes to the decimal branch and fails at '$'.
  if (Text[I] == '$' || Text[I] == 'x' || Text[I] == 'X')
    HexStart = I + 1;
  else if (Text[I] == '0' && I + 1 < Text.size() && (Text[I + 1] == 'x' || Text[I + 1] == 'X'))
    HexStart = I + 2;
  if (HexStart != std::string::npos) {
    const size_t Digits = Text.size() - HexStart;
    // At most eight digits fit in 32 bits, and the pattern is kept as it is: "$FFFFFFFF" gives -1.
    if (Digits == 0 || Digits > 8) return Fail();
    uint32_t Value = 0;
    for (size_t J = HexStart; J < Text.size(); ++J) {
      if (!IsHexDigit(Text[J])) return Fail();
      Value = (Value << 4) | static_cast<uint32_t>(HexValue(Text[J]));
    }
    return static_cast<int32_t>(Value);
  }

  bool Negative = false;
  if (Text[I] == '+' || Text[I] == '-') {
    Negative = Text[I] == '-';
    ++I;
  }
  if (I == Text.size()) return Fail();
  int64_t Value = 0;
  for (; I < Text.size(); ++I) {
    if (Text[I] < '0' || Text[I] > '9') return Fail();
    Value = Value * 10 + (Text[I] - '0');
    // Checking after every digit stops long digit strings before the int64 overflows. The bound
    // INT32_MAX + 1 lets "-2147483648" through, and the range check after negation then refuses
    // "+2147483648".
    if (Value > int64_t(INT32_MAX) + 1) return Fail();
  }
  if (Negative) Value = -Value;
  if (Value > INT32_MAX || Value < INT32_MIN) return Fail();
  return static_cast<int32_t>(Value);
}

float ConsoleStrToFloat(const std::string &Text) {
  auto Fail = [&Text]() -> float {
    throw EConvertError(Format("'%s' is not a valid floating point value", Text.c_str()));
  };
  const char *Point = std::localeconv()->decimal_point;
  // The locale's separator may be longer than one byte; if the locale reports none, '.' is used.
  const std::string Separator = (Point != nullptr && *Point != '\0') ? Point : ".";

  // Rewrite the number with '.' so that the parse below does not depend on the locale.
  std::string Plain;
  size_t I = 0;
  while (I < Text.size() && Text[I] == ' ') ++I;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) {
    if (Text[I] == '-') Plain += '-';
    ++I;
  }
  size_t Digits = 0;
  while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9') Plain += Text[I++], ++Digits;
  if (Text.compare(I, Separator.size(), Separator) == 0) {
    Plain += '.';
    I += Separator.size();
    while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9') Plain += Text[I++], ++Digits;
  }
  // Digits on either side of the separator are enough, so "5." and ".5" pass, while "-", "." and
  // "e5" fail.
  if (Digits == 0) return Fail();
  if (I < Text.size() && (Text[I] == 'e' || Text[I] == 'E')) {
    Plain += 'e';
    ++I;
    if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Plain += Text[I++];
    size_t ExponentDigits = 0;
    while (I < Text.size() && Text[I] >= '0' && Text[I] <= '9') Plain += Text[I++], ++ExponentDigits;
    // An exponent mark needs at least one digit, so "1e" and "1e+" fail.
    if (ExponentDigits == 0) return Fail();
  }
  while (I < Text.size() && Text[I] == ' ') ++I;
  // Trailing spaces are allowed; anything else left over, as in "1.5x", fails.
  if (I != Text.size()) return Fail();

  // Read straight into a Single, so that the number is rounded once, to the precision it is
  // stored in. A number beyond the Single range is refused rather than stored as infinity
  // (an infinite time factor turns the world into NaN); one too small for a Single becomes
  // zero. Which of the two it is depends on the magnitude of the whole number, not on the
  // sign of its exponent (long digit strings overflow and underflow without one), so the
  // "C" locale's strtof, which gives infinity for an overflow, tells them apart.
  float Value = 0;
  const auto [End, Error] = std::from_chars(Plain.data(), Plain.data() + Plain.size(), Value);
  // Example: for "1e-50", strtof gives a finite value, so Value becomes 0. For "1e50", strtof
  // gives infinity, so the text is refused.
  if (Error == std::errc::result_out_of_range) {
    // Made on the first out-of-range number and kept for the rest of the process.
    static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (CLocale == nullptr || std::isinf(strtof_l(Plain.c_str(), nullptr, CLocale))) return Fail();
    Value = 0;
  } else if (Error != std::errc() || End != Plain.data() + Plain.size()) {
    return Fail();
  }
  return Value;
}

TExecutor::TExecutor(TComponent *AOwner) : TComponent(AOwner) {}

const TClassInfo &TExecutor::StaticClassInfo() {
  static const TClassInfo Info{"TExecutor", &TComponent::StaticClassInfo(), {}, {}};
  return Info;
}

// Tab, LF, VT, FF and CR (9 to 13), and space.
bool TExecutor::IsWhitespace(char C) { return C == ' ' || (C >= 9 && C <= 13); }

std::string TExecutor::CommandWord(const std::string &Line) {
  size_t End = 0;
  while (End < Line.size() && !IsWhitespace(Line[End])) ++End;
  return Line.substr(0, End);
}

std::string TExecutor::LineArgument(const std::string &Line) {
  size_t I = 0;
  while (I < Line.size() && !IsWhitespace(Line[I])) ++I;
  while (I < Line.size() && IsWhitespace(Line[I])) ++I;
  return Line.substr(I);
}

void TExecutor::KeyPress(char Key) {
  const unsigned char Code = static_cast<unsigned char>(Key);
  if (IsControl(Code)) {
    if (Key == '\r' || Key == '\n') {
      // The copy is needed because ClearLine empties FLine. Clearing before the line runs means a
      // line that throws is still gone from the buffer.
      const std::string Submitted = FLine;
      ClearLine();
      ExecuteLine(Submitted);
    } else if (Key == '\b') {
      if (!FLine.empty()) FLine.pop_back();
    }
    return;
  }
  FLine += Key;
}

void TExecutor::ExecuteLine(const std::string &Line) {
  // A line of spaces alone is not empty here. Its command word is empty, and unless something
  // accepts it, it reaches InvalidCommand.
  if (Line.empty()) return;
  const std::string Command = CommandWord(Line);
  if (!Execute(Command, Line)) InvalidCommand(Command, Line);
}

bool TExecutor::Execute(const std::string &Command, const std::string &Line) {
  bool Handled = false;
  if (OnCommand) {
    OnCommand(*this, Command, Line, Handled);
    if (Handled) return true;
  }
  // The executor's own members come before any target, so a target's member with the same name is
  // never reached.
  Handled = ExecuteOn(*this, Command, Line);
  for (size_t I = 0; I < FTargets.size() && !Handled; ++I) Handled = ExecuteOn(*FTargets[I], Command, Line);
  return Handled;
}

void TExecutor::InvalidCommand(const std::string &Command, const std::string &Line) {
  throw EInvalidOperation(Format("Invalid instruction: \"%s\".", Line.c_str()));
}

void TExecutor::ClearLine() { FLine.clear(); }

void TExecutor::GetCommands(std::vector<std::string> &List) {
  for (const TMethodInfo &Method : ClassInfo().Methods) List.push_back(Method.Name);
  std::vector<std::string> Properties;
  for (const TPropertyInfo *Property : ClassInfo().AllProperties()) Properties.push_back(Property->Name);
  // stable_sort keeps names that differ only in case in the order AllProperties gave them. Methods
  // are not sorted.
  std::stable_sort(Properties.begin(), Properties.end(), TextLess);
  List.insert(List.end(), Properties.begin(), Properties.end());
  if (OnListCommands) OnListCommands(*this, List);
}

bool TExecutor::SetProperty(TObject &Target, const std::string &Name, const std::string &Line) {
  const TPropertyInfo *Property = Target.ClassInfo().FindProperty(Name);
  if (Property == nullptr) return false;
  const std::string Arg = LineArgument(Line);
  switch (Property->Kind) {
    case TPropertyKind::Integer:
      Property->SetOrdinal(Target, ConsoleStrToInt(Arg));
      break;
    case TPropertyKind::Boolean:
    case TPropertyKind::Enumeration: {
      // A Boolean with no argument toggles: 0 becomes 1 and any nonzero value becomes 0. With an
      // argument it is matched against Identifiers like an enumeration, and the index is stored.
      if (Arg.empty() && Property->Kind == TPropertyKind::Boolean) {
        Property->SetOrdinal(Target, Property->GetOrdinal(Target) != 0 ? 0 : 1);
        break;
      }
      const auto &Names = Property->Identifiers;
      const auto Found =
          std::find_if(Names.begin(), Names.end(), [&Arg](const std::string &Id) { return SameText(Id, Arg); });
      if (Found == Names.end()) throw Exception(Format("Invalid parameter: %s", Arg.c_str()));
      Property->SetOrdinal(Target, static_cast<int32_t>(Found - Names.begin()));
      break;
    }
    case TPropertyKind::Single:
      // Without a setter the argument is still converted, so bad text still throws; the property
      // counts as handled either way.
      if (Property->Set) Property->Set(Target, TPropertyValue(ConsoleStrToFloat(Arg)));
      break;
    case TPropertyKind::ShortString:
      // Longer text is cut to 255 characters.
      if (Property->Set) Property->Set(Target, TPropertyValue(Arg.substr(0, 255)));
      break;
    case TPropertyKind::LongString:
      break;
  }
  return true;
}

bool TExecutor::CallMethod(TObject &Target, const std::string &Name, const std::string &Line) {
  const TMethodInfo *Method = Target.ClassInfo().FindMethod(Name);
  if (Method == nullptr) return false;
  // The method gets the whole line, command word included, and parses its own arguments.
  Method->Call(Target, Line);
  return true;
}

bool TExecutor::ExecuteOn(TObject &Target, const std::string &Name, const std::string &Line) {
  // Only when Target has no property of this name is a method looked up.
  return SetProperty(Target, Name, Line) || CallMethod(Target, Name, Line);
}
