/*
 * Keeps the open game controllers and the pointer capture for the window layer. Gamepads holds
 * each opened controller with its SDL instance number; OpenAddedGamepad appends to it, and
 * CloseRemovedGamepad or EnableGamepads(false) erase from it. Its index is the slot of Input.h, so
 * erasing one moves the later ones up. GamepadsIn turns a slot into a span of that list, which
 * ReadGamepads and GamepadButtonHeld read, and GamepadsOn keeps anything from opening while the
 * subsystem is off.
 */
#include "platform/Input.h"

#include "platform/EventTranslation.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <algorithm>
#include <span>
#include <vector>

namespace {

// The open controllers, owned, in the order they were opened (the slots of Input.h);
// closed by CloseGamepad.
struct TOpenGamepad {
  SDL_JoystickID Instance;
  SDL_GameController *Controller;
};
std::vector<TOpenGamepad> Gamepads;
bool GamepadsOn = false;

std::vector<TOpenGamepad>::iterator FindGamepad(SDL_JoystickID Instance) {
  return std::find_if(Gamepads.begin(), Gamepads.end(),
                      [Instance](const TOpenGamepad &Open) { return Open.Instance == Instance; });
}

void CloseGamepad(SDL_JoystickID Instance) {
  auto Found = FindGamepad(Instance);
  if (Found == Gamepads.end()) return;
  SDL_GameControllerClose(Found->Controller);
  Gamepads.erase(Found);
}

// Opens the controller at DeviceIndex; its instance number, or -1.
SDL_JoystickID OpenGamepad(int DeviceIndex) {
  // Returns -1 for a joystick SDL does not treat as a game controller.
  if (!SDL_IsGameController(DeviceIndex)) return -1;
  SDL_GameController *Controller = SDL_GameControllerOpen(DeviceIndex);
  if (Controller == nullptr) return -1;
  const SDL_JoystickID Instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Controller));
  if (FindGamepad(Instance) != Gamepads.end()) {
    SDL_GameControllerClose(Controller);  // already open: SDL counted a second reference
    return -1;
  }
  Gamepads.push_back({Instance, Controller});
  return Instance;
}

// The open controllers Slot stands for: all of them, one, or none.
std::span<const TOpenGamepad> GamepadsIn(int Slot) {
  // An out-of-range slot gives an empty span, so ReadGamepads returns a state at rest and
  // GamepadButtonHeld returns false.
  if (Slot == AnyGamepad) return Gamepads;
  if (Slot < 0 || static_cast<size_t>(Slot) >= Gamepads.size()) return {};
  return std::span<const TOpenGamepad>(Gamepads).subspan(static_cast<size_t>(Slot), 1);
}

// -32768 / 32767 comes out just below -1, hence the clamp; 16384 gives about 0.5.
float AxisValue(SDL_GameController *Controller, SDL_GameControllerAxis Axis) {
  // -32768 .. 32767; both ends count as full deflection.
  return std::clamp(SDL_GameControllerGetAxis(Controller, Axis) / 32767.0f, -1.0f, 1.0f);
}

}  // namespace

bool CaptureMouse(TPlatformWindow *Window, bool Capture) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  // Already in the requested mode: nothing changes and the answer is true.
  if (Capture == (SDL_GetRelativeMouseMode() == SDL_TRUE)) return true;
  if (Capture && Window != nullptr) SDL_RaiseWindow(Window->SystemWindow());
  return SDL_SetRelativeMouseMode(Capture ? SDL_TRUE : SDL_FALSE) == 0;
}

bool MouseCaptured() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetRelativeMouseMode() == SDL_TRUE; }

bool EnableGamepads(bool Enable) {
  if (Enable == GamepadsOn) return true;
  if (!Enable) {
    while (!Gamepads.empty()) CloseGamepad(Gamepads.back().Instance);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    GamepadsOn = false;
    return true;
  }
  // The controllers present now arrive as SDL_CONTROLLERDEVICEADDED events, as later ones do.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  GamepadsOn = true;
  return true;
}

bool GamepadsEnabled() { return GamepadsOn; }

// Returns -1 while controllers are disabled, without touching the device.
SDL_JoystickID OpenAddedGamepad(int DeviceIndex) { return GamepadsOn ? OpenGamepad(DeviceIndex) : -1; }

bool CloseRemovedGamepad(SDL_JoystickID Instance) {
  if (!GamepadOpen(Instance)) return false;
  CloseGamepad(Instance);
  return true;
}

bool GamepadOpen(SDL_JoystickID Instance) { return FindGamepad(Instance) != Gamepads.end(); }

int GamepadCount() { return static_cast<int>(Gamepads.size()); }

// Sticks are summed before clamping, so two controllers at StickX 0.8 and 0.6 give 1.4, which is
// held to 1; D-pad directions are ORed.
TGamepadState ReadGamepads(int Slot) {
  TGamepadState State;
  for (const auto &[Instance, Controller] : GamepadsIn(Slot)) {
    State.StickX += AxisValue(Controller, SDL_CONTROLLER_AXIS_LEFTX);
    State.StickY += AxisValue(Controller, SDL_CONTROLLER_AXIS_LEFTY);
    State.Up = State.Up || SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0;
    State.Down = State.Down || SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0;
    State.Left = State.Left || SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0;
    State.Right = State.Right || SDL_GameControllerGetButton(Controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0;
  }
  State.StickX = std::clamp(State.StickX, -1.0f, 1.0f);
  State.StickY = std::clamp(State.StickY, -1.0f, 1.0f);
  return State;
}

bool GamepadButtonHeld(uint32_t Button, int Slot) {
  if (Button >= gbOther) return false;
  for (const auto &[Instance, Controller] : GamepadsIn(Slot))
    if (SDL_GameControllerGetButton(Controller, SystemGamepadButton(Button)) != 0) return true;
  return false;
}

bool SetSwapInterval(bool On) {
  // The swap interval belongs to the current context, so with no context the answer is false.
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  return SDL_GL_SetSwapInterval(On ? 1 : 0) == 0;
}
