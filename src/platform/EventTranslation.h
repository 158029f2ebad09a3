// Where an SDL event becomes the game's messages (Messages.h). Every event the window
// queue takes from SDL passes through TranslateEvent here and nowhere else; Window.cpp
// keeps the windows and their queue, Input.cpp the pointer capture and the open
// controllers. Private to src/platform.
//
//   keyboard  WM_KEYDOWN / WM_KEYUP with the virtual key (Keyboard.h); WM_CHAR after the
//             key-downs of Backspace, Tab, Enter and Escape, and for typed text
//   window    WM_PAINT (exposed), WM_CLOSE (its close button; every window on SDL_QUIT),
//             WM_SIZE, WM_ACTIVATE (focus and minimising)
//   mouse     WM_INPUT while the pointer is captured, WM_MOUSEMOVE otherwise, the
//             WM_?BUTTONDOWN / UP of the left, right and middle buttons; touches are no mouse
//   gamepad   WM_GAMEPADADDED / REMOVED (the controller is opened or closed on the way),
//             WM_GAMEPADBUTTONDOWN / UP; all to every window
//   posted    messages PostMessage sent through SDL's queue, handed on as they were posted
// Events for no window of ours, and every other kind, give no message.
//
// Main thread only, except PostedEvent, which any thread may call.
#pragma once

#include "platform/Window.h"

#include <SDL.h>

#include <cstdint>
#include <functional>

// Where translated messages go, in the order the event gives them.
struct TMessageSink {
  // A message for the window with this SDL window number (dropped when it is none of ours).
  std::function<void(uint32_t SystemWindowId, uint32_t Msg, uint32_t WParam, uint32_t LParam)> ToWindow;
  // A message for every live window.
  std::function<void(uint32_t Msg, uint32_t WParam, uint32_t LParam)> ToAll;
  // A posted message, addressed by our own window number (Queued.WindowId, 0 for WM_QUIT).
  std::function<void(const TQueuedMessage &Queued)> Posted;
};

// The SDL event that carries a posted message for the window numbered WindowId (0: none).
SDL_Event PostedEvent(uint32_t WindowId, uint32_t Msg, uint32_t WParam, uint32_t LParam, bool CarriesString);

// Turns Event into the messages it stands for, if any.
void TranslateEvent(const SDL_Event &Event, const TMessageSink &Sink);

// The open controllers, as Input.cpp keeps them.
// Opens the controller SDL just added at DeviceIndex; its instance number, or -1 when
// controllers are off, it is no game controller, or it is open already.
SDL_JoystickID OpenAddedGamepad(int DeviceIndex);
// Closes a removed controller; false when it was not open.
bool CloseRemovedGamepad(SDL_JoystickID Instance);
bool GamepadOpen(SDL_JoystickID Instance);

// SDL's number of a TGamepadButton; SDL_CONTROLLER_BUTTON_INVALID for gbOther (InputNames.cpp).
SDL_GameControllerButton SystemGamepadButton(uint32_t Button);
