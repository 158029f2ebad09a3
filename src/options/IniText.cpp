#include "options/IniText.h"

#include "platform/Component.h"

namespace {

std::string_view Trim(std::string_view Text) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; };
  while (!Text.empty() && Blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && Blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

}  // namespace

void ForEachIniSetting(std::string_view Text,
                       const std::function<void(std::string_view Key, std::string_view Value)> &Setting) {
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    std::string_view Line = Text.substr(0, End);
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    Line = Trim(Line);
    if (Line.empty() || Line.front() == '#' || Line.front() == ';') continue;
    const size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos) continue;
    Setting(Trim(Line.substr(0, Equals)), Trim(Line.substr(Equals + 1)));
  }
}

std::optional<bool> ParseIniBoolean(std::string_view Text) {
  for (const char *Word : {"true", "yes", "on", "1"})
    if (SameText(Text, Word)) return true;
  for (const char *Word : {"false", "no", "off", "0"})
    if (SameText(Text, Word)) return false;
  return std::nullopt;
}

const char *IniBooleanText(bool Value) { return Value ? "true" : "false"; }
