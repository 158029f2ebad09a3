// The plain "key=value" text of the settings files beside the two option values
// (Controls.ini, Display.ini): one setting a line, '#' or ';' starts a comment line, keys
// ignore letter case and surrounding blanks. Never raises on any text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Calls Setting(Key, Value) for each "key=value" line of Text, in order, both trimmed of
// blanks; blank lines, comment lines and lines without '=' are skipped.
void ForEachIniSetting(std::string_view Text, const std::function<void(std::string_view Key, std::string_view Value)> &Setting);

// true/yes/on/1 and false/no/off/0 in any letter case; nothing for anything else.
std::optional<bool> ParseIniBoolean(std::string_view Text);

// "true" or "false", as the files are written.
const char *IniBooleanText(bool Value);

// The text to store when the settings of Fresh (the whole file as it is written new, with its
// comments) replace those of Original (the file as it was read), keeping what the player
// wrote by hand:
//   - Original's lines stay in their order: its comment lines, and its lines that are no
//     setting of this file (Owns(Key) false for a key=value line; lines without '=').
//   - A setting's line takes Fresh's line for its key (letter case ignored) at its first place
//     in Original; later lines for that key go. A line Owns claims that Fresh has no line for
//     goes too (a rebound key back at its default, a refused line).
//   - Comment lines that the files are written with (those of OurComments) go when Fresh no
//     longer has them (the heading of a section left empty).
//   - Fresh's settings that Original has no line for follow at the end, each with the comment
//     lines before it in Fresh that the text does not hold yet; Fresh's opening comment (its
//     lines before the first blank one) opens the text when it does not hold it yet.
//   - Runs of blank lines become one; none stays at the start or the end. Lines end in "\n".
// An Original of nothing but blanks (no file) gives Fresh as it is. Merging the result again
// with the same Fresh gives the result again.
std::string MergeIniText(std::string_view Original, std::string_view Fresh,
                         const std::function<bool(std::string_view Key)> &Owns, std::string_view OurComments);
