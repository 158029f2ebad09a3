// One line of typed text: the address a player types to join a match over the network.
// Characters come one at a time as the keyboard types them (Windows-1252 bytes, control
// characters for Enter, Backspace and Escape); only those the line accepts are added, up to
// its length. The line knows nothing of drawing or of what its text is for. Main thread only.
#pragma once

#include <cstddef>
#include <string>

class TLineEntry {
 public:
  // What a typed character did.
  enum class TResult {
    Edited,    // a character was added or removed
    Ignored,   // not accepted (another character, the line full, Backspace on an empty line)
    Submit,    // Enter (CR or LF): the text is to be used; the line is unchanged
    Cancel,    // Escape: the line is to be left; the text is unchanged
  };

  // Accepts the characters of addresses and names as they are typed: ASCII letters and
  // digits, '.', ':', '[', ']' and '-'.
  static bool Accepts(char Key);
  // The longest text: a DNS name (253) with brackets and a port, and no more.
  static constexpr size_t MaxLength = 261;

  TResult KeyPress(char Key);
  // Replaces the text; characters the line would not accept are dropped and the rest cut
  // to MaxLength, so a damaged stored address still gives a line that can be edited.
  void SetText(const std::string &AText);
  const std::string &Text() const { return FText; }

 private:
  std::string FText;
};
