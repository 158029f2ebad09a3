// The plain "key=value" text of the settings files beside the two option values
// (Controls.ini, Display.ini): one setting a line, '#' or ';' starts a comment line, keys
// ignore letter case and surrounding blanks. Never raises on any text.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

// Calls Setting(Key, Value) for each "key=value" line of Text, in order, both trimmed of
// blanks; blank lines, comment lines and lines without '=' are skipped.
void ForEachIniSetting(std::string_view Text, const std::function<void(std::string_view Key, std::string_view Value)> &Setting);

// true/yes/on/1 and false/no/off/0 in any letter case; nothing for anything else.
std::optional<bool> ParseIniBoolean(std::string_view Text);

// "true" or "false", as the files are written.
const char *IniBooleanText(bool Value);
