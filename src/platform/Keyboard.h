// Keyboard translation: system key codes to Windows virtual-key codes, and typed text
// to the game's 8-bit (Windows-1252) characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The virtual-key code (VK_ constants, letters $41..$5A, digits $30..$39) of an SDL key,
// given its SDL_Keycode and SDL_Scancode; 0 for a key that has none. Letters and digits
// follow the keyboard layout (the key code), the punctuation keys their position.
uint32_t VirtualKeyFromSDL(int32_t Keycode, int32_t Scancode);

// The characters of UTF-8 Text as Windows-1252 bytes. Characters that code page has no
// byte for, NUL and malformed sequences are dropped.
std::string Utf8ToWindows1252(std::string_view Text);

// The virtual-key code of the key that types the Windows-1252 character Char on the layout
// the key codes follow (letters, digits, Space, Return, Escape, Backspace, Tab, and the
// punctuation keys by their US positions); 0 for a character no key is known to type.
uint32_t VirtualKeyOfCharacter(char Char);
// True when pressing the key types a character (the keys VirtualKeyOfCharacter returns).
bool KeyTypesCharacter(uint32_t VirtualKey);
