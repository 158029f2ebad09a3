// The names SDL gives keys and controller buttons, as the bindings in "Controls.ini" use
// them. Plain table lookups: they need no SDL subsystem started and may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The virtual-key code of the key SDL names Name ("Left", "A", "Space", "Return", "F12",
// "Keypad 1", ...; letter case ignored); 0 when SDL knows no such key or it has no code.
uint32_t VirtualKeyFromName(std::string_view Name);
// SDL's name of the key with this virtual-key code (the first of several, for example
// "Left Ctrl" for VK_CONTROL); empty for a code no key has.
std::string VirtualKeyName(uint32_t VirtualKey);

// The TGamepadButton SDL names Name ("a", "b", "start", "dpleft", "leftshoulder", ...; letter
// case ignored), gbOther for a name SDL does not know or a button the game has no code for.
uint32_t GamepadButtonFromName(std::string_view Name);
// SDL's name of a TGamepadButton; empty for gbOther.
std::string GamepadButtonName(uint32_t Button);
