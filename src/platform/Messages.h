// Window messages: the records that the window layer hands to a window's procedure,
// numbered as on Windows so that game code reads the same on every platform.
#pragma once

#include <cstdint>

// One window message. Result is 0 on entry; the handler's answer goes back to the sender.
struct TMessage {
  uint32_t Msg = 0;
  uint32_t WParam = 0;
  uint32_t LParam = 0;
  uint32_t Result = 0;
};

inline constexpr uint32_t WM_SIZE = 0x0005;     // LParam: client width (low word), height (high word), pixels
inline constexpr uint32_t WM_PAINT = 0x000F;    // the window's contents were exposed
inline constexpr uint32_t WM_CLOSE = 0x0010;    // close button, window manager or a request to quit
inline constexpr uint32_t WM_QUIT = 0x0012;     // ends a message loop; addressed to no window
inline constexpr uint32_t WM_KEYDOWN = 0x0100;  // WParam: virtual-key code; LParam: repeat count, scan code, flags
inline constexpr uint32_t WM_KEYUP = 0x0101;    // as WM_KEYDOWN, with bits 30 and 31 of LParam set
inline constexpr uint32_t WM_CHAR = 0x0102;     // WParam: the typed character as a Windows-1252 byte
inline constexpr uint32_t WM_USER = 0x0400;     // first number free for a window's own messages
// WParam: low word WA_INACTIVE or WA_ACTIVE (keyboard focus), high word 1 while minimised.
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
// Relative mouse motion while the pointer is captured (CaptureMouse): LParam low word the
// horizontal, high word the vertical movement, each a signed 16-bit count of pixels
// (right and down positive).
inline constexpr uint32_t WM_INPUT = 0x00FF;
// LParam: pointer position in the client area, x in the low word, y in the high word.
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
// Game controllers, sent to every window. WParam of the button messages: a TGamepadButton;
// LParam: the controller's instance number. WM_GAMEPADREMOVED: LParam the instance number
// of a controller that was in use and is gone.
inline constexpr uint32_t WM_GAMEPADBUTTONDOWN = 0x8001;
inline constexpr uint32_t WM_GAMEPADBUTTONUP = 0x8002;
inline constexpr uint32_t WM_GAMEPADADDED = 0x8003;
inline constexpr uint32_t WM_GAMEPADREMOVED = 0x8004;

// WM_ACTIVATE WParam low word.
inline constexpr uint32_t WA_INACTIVE = 0;
inline constexpr uint32_t WA_ACTIVE = 1;

// The buttons of a game controller in the common layout (A at the bottom of the right-hand
// diamond, B to its right).
enum TGamepadButton : uint32_t {
  gbA, gbB, gbX, gbY, gbBack, gbGuide, gbStart, gbLeftStick, gbRightStick, gbLeftShoulder, gbRightShoulder,
  gbDPadUp, gbDPadDown, gbDPadLeft, gbDPadRight, gbOther
};

// WM_SIZE WParam values.
inline constexpr uint32_t SIZE_RESTORED = 0;
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;

inline constexpr uint32_t LoWord(uint32_t Value) { return Value & 0xFFFF; }
inline constexpr uint32_t HiWord(uint32_t Value) { return Value >> 16; }
inline constexpr uint32_t MakeLong(uint32_t Low, uint32_t High) { return (Low & 0xFFFF) | ((High & 0xFFFF) << 16); }

// Virtual-key codes (WM_KEYDOWN / WM_KEYUP WParam). Letters are their upper-case ASCII
// codes ('A' = $41 .. 'Z' = $5A) and digits theirs ('0' = $30 .. '9' = $39).
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;  // Page Up
inline constexpr uint32_t VK_NEXT = 0x22;   // Page Down
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_LWIN = 0x5B;
inline constexpr uint32_t VK_RWIN = 0x5C;
inline constexpr uint32_t VK_APPS = 0x5D;
inline constexpr uint32_t VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = $69
inline constexpr uint32_t VK_MULTIPLY = 0x6A;
inline constexpr uint32_t VK_ADD = 0x6B;
inline constexpr uint32_t VK_SUBTRACT = 0x6D;
inline constexpr uint32_t VK_DECIMAL = 0x6E;
inline constexpr uint32_t VK_DIVIDE = 0x6F;
inline constexpr uint32_t VK_F1 = 0x70;  // .. VK_F24 = $87
inline constexpr uint32_t VK_F12 = 0x7B;
inline constexpr uint32_t VK_NUMLOCK = 0x90;
inline constexpr uint32_t VK_SCROLL = 0x91;
inline constexpr uint32_t VK_OEM_1 = 0xBA;       // ;:
inline constexpr uint32_t VK_OEM_PLUS = 0xBB;    // =+
inline constexpr uint32_t VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr uint32_t VK_OEM_MINUS = 0xBD;   // -_
inline constexpr uint32_t VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr uint32_t VK_OEM_2 = 0xBF;       // /?
inline constexpr uint32_t VK_OEM_3 = 0xC0;       // `~
inline constexpr uint32_t VK_OEM_4 = 0xDB;       // [{
inline constexpr uint32_t VK_OEM_5 = 0xDC;       // \|
inline constexpr uint32_t VK_OEM_6 = 0xDD;       // ]}
inline constexpr uint32_t VK_OEM_7 = 0xDE;       // '"
inline constexpr uint32_t VK_OEM_102 = 0xE2;     // the extra key left of Z on ISO keyboards
