// How the window layer hands mouse, focus and controller events to Input.cpp; private to
// src/platform.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

struct TInputQueue {
  // Queues a message for the window with this SDL window number (nothing when it is none of ours).
  std::function<void(uint32_t SystemWindowId, uint32_t Msg, uint32_t WParam, uint32_t LParam)> ToWindow;
  // Queues a message for every live window.
  std::function<void(uint32_t Msg, uint32_t WParam, uint32_t LParam)> ToAll;
};

// SDL's number of a TGamepadButton; SDL_CONTROLLER_BUTTON_INVALID for gbOther.
SDL_GameControllerButton SystemGamepadButton(uint32_t Button);

// Turns an SDL event the window layer does not translate itself into messages, if it is
// one of the input events (Input.h); other events are ignored.
void TranslateInputEvent(const SDL_Event &Event, const TInputQueue &Queue);
