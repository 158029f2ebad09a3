/*
 * Converts SDL key events to Windows virtual-key codes and UTF-8 text to Windows-1252 bytes,
 * keeping no state between calls. VirtualKeyFromSDL takes letters and number-row digits from the
 * layout's key code and sends every other key to the positional table in VirtualKeyFromScancode.
 * Utf8ToWindows1252 decodes one sequence at a time and keeps the code points that Windows1252Byte
 * can place. VirtualKeyOfCharacter and KeyTypesCharacter go the other way over the same set of
 * character keys.
 */
#include "platform/Keyboard.h"

#include "platform/Messages.h"

#include <SDL.h>

namespace {

// The ranges rely on SDL numbering those scancodes consecutively: F14 gives VK_F1 + 12 + 1 = $7D,
// and keypad 5 gives VK_NUMPAD0 + 1 + 4 = $65.
uint32_t VirtualKeyFromScancode(int32_t Scancode) {
  if (Scancode >= SDL_SCANCODE_A && Scancode <= SDL_SCANCODE_Z) return 'A' + (Scancode - SDL_SCANCODE_A);
  if (Scancode >= SDL_SCANCODE_1 && Scancode <= SDL_SCANCODE_9) return '1' + (Scancode - SDL_SCANCODE_1);
  if (Scancode >= SDL_SCANCODE_F1 && Scancode <= SDL_SCANCODE_F12) return VK_F1 + (Scancode - SDL_SCANCODE_F1);
  if (Scancode >= SDL_SCANCODE_F13 && Scancode <= SDL_SCANCODE_F24) return VK_F1 + 12 + (Scancode - SDL_SCANCODE_F13);
  if (Scancode >= SDL_SCANCODE_KP_1 && Scancode <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (Scancode - SDL_SCANCODE_KP_1);
  switch (Scancode) {
    // SDL puts 0 after 9 in the digit row, so it falls outside the range above.
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    // Keypad Enter reports the same code as Return.
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    // The ISO key beside Return shares the backslash key's code.
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    // Left and right Ctrl, Shift and Alt share one code each.
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    default: return 0;
  }
}

// Windows-1252 bytes $80..$9F and the characters they stand for ($81, $8D, $8F, $90
// and $9D are unassigned).
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// NUL gives -1 so it is dropped. Below $80 and in $A0..$FF the code point and the byte agree;
// otherwise the table is searched, so U+20AC finds index 0 and becomes $80, while U+0100, in no
// slot, gives -1.
int Windows1252Byte(char32_t Char) {
  if (Char == 0) return -1;
  if (Char < 0x80 || (Char >= 0xA0 && Char <= 0xFF)) return static_cast<int>(Char);
  for (int I = 0; I < 32; ++I)
    if (Cp1252High[I] != 0 && Cp1252High[I] == Char) return 0x80 + I;
  return -1;
}

}  // namespace

// A digit key code counts only from the number row (SDL_SCANCODE_1..SDL_SCANCODE_0 are
// consecutive); any other key reporting one is mapped by its position.
uint32_t VirtualKeyFromSDL(int32_t Keycode, int32_t Scancode) {
  // Letters and digits as the layout names them; everything else by position.
  if (Keycode >= SDLK_a && Keycode <= SDLK_z) return 'A' + (Keycode - SDLK_a);
  if (Keycode >= SDLK_0 && Keycode <= SDLK_9 && Scancode >= SDL_SCANCODE_1 && Scancode <= SDL_SCANCODE_0)
    return '0' + (Keycode - SDLK_0);
  return VirtualKeyFromScancode(Scancode);
}

// Example: "é" is C3 A9. C3 gives Length 2 and Char 3, and A9 adds its six low bits for (3 << 6) |
// $29 = $E9, which is at least $80 and becomes byte $E9.
std::string Utf8ToWindows1252(std::string_view Text) {
  std::string Result;
  size_t I = 0;
  while (I < Text.size()) {
    const unsigned char Lead = static_cast<unsigned char>(Text[I]);
    int Length = 0;
    char32_t Char = 0;
    if (Lead < 0x80) { Length = 1; Char = Lead; }
    else if ((Lead & 0xE0) == 0xC0) { Length = 2; Char = Lead & 0x1F; }
    else if ((Lead & 0xF0) == 0xE0) { Length = 3; Char = Lead & 0x0F; }
    else if ((Lead & 0xF8) == 0xF0) { Length = 4; Char = Lead & 0x07; }
    else { ++I; continue; }  // a stray continuation byte or an invalid lead byte
    // A sequence cut off by the end of Text is invalid.
    bool Valid = I + Length <= Text.size();
    for (int K = 1; Valid && K < Length; ++K) {
      const unsigned char Next = static_cast<unsigned char>(Text[I + K]);
      if ((Next & 0xC0) != 0x80) Valid = false;
      else Char = (Char << 6) | (Next & 0x3F);
    }
    if (!Valid) { ++I; continue; }  // resynchronise on the next byte
    // Overlong forms encode nothing the shortest form would not; drop them like other junk.
    static constexpr char32_t Minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    I += Length;
    // C0 80 decodes to 0, below $80, and is dropped; lead bytes F5..F7 decode above $10FFFF.
    if (Char < Minimum[Length] || Char > 0x10FFFF) continue;
    const int Byte = Windows1252Byte(Char);
    if (Byte >= 0) Result.push_back(static_cast<char>(Byte));
  }
  return Result;
}

// Shifted symbols map to their unshifted key by US position, so '?' and '/' both give VK_OEM_2.
uint32_t VirtualKeyOfCharacter(char Char) {
  const unsigned char C = static_cast<unsigned char>(Char);
  if (C >= 'a' && C <= 'z') return 'A' + (C - 'a');
  if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) return C;
  switch (C) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\x1b': return VK_ESCAPE;
    case '\b': return VK_BACK;
    case '\t': return VK_TAB;
    case '-': case '_': return VK_OEM_MINUS;
    case '=': case '+': return VK_OEM_PLUS;
    case '[': case '{': return VK_OEM_4;
    case ']': case '}': return VK_OEM_6;
    case '\\': case '|': return VK_OEM_5;
    case ';': case ':': return VK_OEM_1;
    case '\'': case '"': return VK_OEM_7;
    case '`': case '~': return VK_OEM_3;
    case ',': case '<': return VK_OEM_COMMA;
    case '.': case '>': return VK_OEM_PERIOD;
    case '/': case '?': return VK_OEM_2;
    default: return 0;
  }
}

// Must stay in step with the nonzero results of VirtualKeyOfCharacter.
bool KeyTypesCharacter(uint32_t VirtualKey) {
  if ((VirtualKey >= 'A' && VirtualKey <= 'Z') || (VirtualKey >= '0' && VirtualKey <= '9')) return true;
  switch (VirtualKey) {
    case VK_SPACE: case VK_RETURN: case VK_ESCAPE: case VK_BACK: case VK_TAB: case VK_OEM_MINUS:
    case VK_OEM_PLUS: case VK_OEM_4: case VK_OEM_6: case VK_OEM_5: case VK_OEM_1: case VK_OEM_7:
    case VK_OEM_3: case VK_OEM_COMMA: case VK_OEM_PERIOD: case VK_OEM_2:
      return true;
    default: return false;
  }
}
