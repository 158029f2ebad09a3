/*
 * Edits one typed line a keystroke at a time. Enter and Escape only report a result and leave the
 * text as it is, Backspace drops the last character, and Accepts and MaxLength gate every added
 * character.
 */
#include "world/LineEntry.h"

bool TLineEntry::Accepts(char Key) {
  return (Key >= 'a' && Key <= 'z') || (Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9') || Key == '.' ||
         Key == ':' || Key == '[' || Key == ']' || Key == '-';
}

TLineEntry::TResult TLineEntry::KeyPress(char Key) {
  switch (Key) {
    case '\r':
    case '\n':
      return TResult::Submit;
    case '\x1b':
      return TResult::Cancel;
    case '\b':
      if (FText.empty()) return TResult::Ignored;
      FText.pop_back();
      return TResult::Edited;
    default:
      // A full line ignores further characters: at 261 characters, typing leaves the text
      // unchanged.
      if (!Accepts(Key) || FText.size() >= MaxLength) return TResult::Ignored;
      FText += Key;
      return TResult::Edited;
  }
}

void TLineEntry::SetText(const std::string &AText) {
  FText.clear();
  for (char Key : AText)
    if (Accepts(Key) && FText.size() < MaxLength) FText += Key;
}
