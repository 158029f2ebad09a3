// Pointer capture, game controllers and swap synchronisation: the input and display
// services beyond the keyboard that the game window uses.
//
// Their events reach the windows as messages (Messages.h), made in EventTranslation.cpp:
// WM_ACTIVATE for focus and minimising, WM_INPUT for relative mouse motion while the
// pointer is captured, WM_MOUSEMOVE and WM_LBUTTONDOWN/UP otherwise, and the
// WM_GAMEPAD... messages for the controllers that EnableGamepads opened. Main thread only.
#pragma once

#include <cstdint>

class TPlatformWindow;

// Captures the pointer for Window (hidden, held in the window, only relative motion
// reported as WM_INPUT) or releases it. false when the system refuses a capture.
bool CaptureMouse(TPlatformWindow *Window, bool Capture);
bool MouseCaptured();

// Opens every game controller that is plugged in, and each one plugged in later, with the
// platform's built-in table of controller layouts (plus the user's SDL_GAMECONTROLLERCONFIG);
// Enable false closes them all. false when controllers cannot be used on this system.
bool EnableGamepads(bool Enable);
bool GamepadsEnabled();
int GamepadCount();  // controllers open now

// The open controllers are told apart by the order they were opened in: slot 0 is the one
// open longest, slot 1 the next; when one is closed, those after it move up a slot.
// AnyGamepad stands for every open controller combined.
inline constexpr int AnyGamepad = -1;

// A controller's steering controls as they are now.
struct TGamepadState {
  float StickX = 0;  // left stick, -1 (left) to +1 (right), no dead zone applied
  float StickY = 0;  // left stick, -1 (up) to +1 (down)
  bool Up = false, Down = false, Left = false, Right = false;  // the D-pad
};
// The controls of the controller in Slot (all at rest when no controller fills it), or of
// every open controller combined (AnyGamepad: the sticks added and held to -1..1, a D-pad
// direction held when any holds it).
TGamepadState ReadGamepads(int Slot = AnyGamepad);
// True while the controller in Slot (any open controller for AnyGamepad) holds Button (a
// TGamepadButton; gbOther is never held).
bool GamepadButtonHeld(uint32_t Button, int Slot = AnyGamepad);


// Asks the driver to show frames at the display's refresh (On) or at once. false where the
// driver refuses; the current context keeps what it had then.
bool SetSwapInterval(bool On);
