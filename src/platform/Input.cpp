#include "platform/Input.h"

#include "platform/InputEvents.h"
#include "platform/InputNames.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <algorithm>
#include <map>

namespace {

// Open controllers by SDL instance number; owned, closed by CloseGamepad.
std::map<SDL_JoystickID, SDL_GameController *> Gamepads;
bool GamepadsOn = false;

void CloseGamepad(SDL_JoystickID Instance) {
  auto Found = Gamepads.find(Instance);
  if (Found == Gamepads.end()) return;
  SDL_GameControllerClose(Found->second);
  Gamepads.erase(Found);
}

// Opens the controller at DeviceIndex; its instance number, or -1.
SDL_JoystickID OpenGamepad(int DeviceIndex) {
  if (!SDL_IsGameController(DeviceIndex)) return -1;
  SDL_GameController *Controller = SDL_GameControllerOpen(DeviceIndex);
  if (Controller == nullptr) return -1;
  const SDL_JoystickID Instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Controller));
  if (Gamepads.count(Instance) != 0) {
    SDL_GameControllerClose(Controller);  // already open: SDL counted a second reference
    return -1;
  }
  Gamepads[Instance] = Controller;
  return Instance;
}

uint32_t ButtonOf(uint8_t Button) {
  switch (Button) {
    case SDL_CONTROLLER_BUTTON_A: return gbA;
    case SDL_CONTROLLER_BUTTON_B: return gbB;
    case SDL_CONTROLLER_BUTTON_X: return gbX;
    case SDL_CONTROLLER_BUTTON_Y: return gbY;
    case SDL_CONTROLLER_BUTTON_BACK: return gbBack;
    case SDL_CONTROLLER_BUTTON_GUIDE: return gbGuide;
    case SDL_CONTROLLER_BUTTON_START: return gbStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return gbLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return gbRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return gbLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return gbRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return gbDPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return gbDPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return gbDPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return gbDPadRight;
    default: return gbOther;
  }
}

// Value held to 16 bits, as the low or high word of a message parameter.
uint32_t Signed16Word(int Value) { return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(Value, -32768, 32767))); }

uint32_t ClientPoint(int X, int Y) { return MakeLong(Signed16Word(X), Signed16Word(Y)); }

float AxisValue(SDL_GameController *Controller, SDL_GameControllerAxis Axis) {
  // -32768 .. 32767; both ends count as full deflection.
  return std::clamp(SDL_GameControllerGetAxis(Controller, Axis) / 32767.0f, -1.0f, 1.0f);
}

}  // namespace

bool CaptureMouse(TPlatformWindow *Window, bool Capture) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  if (Capture == (SDL_GetRelativeMouseMode() == SDL_TRUE)) return true;
  if (Capture && Window != nullptr) SDL_RaiseWindow(Window->SystemWindow());
  return SDL_SetRelativeMouseMode(Capture ? SDL_TRUE : SDL_FALSE) == 0;
}

bool MouseCaptured() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetRelativeMouseMode() == SDL_TRUE; }

bool EnableGamepads(bool Enable) {
  if (Enable == GamepadsOn) return true;
  if (!Enable) {
    while (!Gamepads.empty()) CloseGamepad(Gamepads.begin()->first);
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

int GamepadCount() { return static_cast<int>(Gamepads.size()); }

TGamepadState ReadGamepads() {
  TGamepadState State;
  for (const auto &[Instance, Controller] : Gamepads) {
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

bool GamepadButtonHeld(uint32_t Button) {
  if (Button >= gbOther) return false;
  for (const auto &[Instance, Controller] : Gamepads)
    if (SDL_GameControllerGetButton(Controller, SystemGamepadButton(Button)) != 0) return true;
  return false;
}

bool SetSwapInterval(bool On) {
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  return SDL_GL_SetSwapInterval(On ? 1 : 0) == 0;
}

void TranslateInputEvent(const SDL_Event &Event, const TInputQueue &Queue) {
  switch (Event.type) {
    case SDL_WINDOWEVENT: {
      const uint32_t Id = Event.window.windowID;
      SDL_Window *Window = SDL_GetWindowFromID(Id);
      const uint32_t Flags = Window != nullptr ? SDL_GetWindowFlags(Window) : 0;
      const uint32_t Minimised = (Flags & SDL_WINDOW_MINIMIZED) != 0 ? 1 : 0;
      const uint32_t Focus = (Flags & SDL_WINDOW_INPUT_FOCUS) != 0 ? WA_ACTIVE : WA_INACTIVE;
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Queue.ToWindow(Id, WM_ACTIVATE, MakeLong(WA_ACTIVE, Minimised), 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Queue.ToWindow(Id, WM_ACTIVATE, MakeLong(WA_INACTIVE, Minimised), 0); break;
        case SDL_WINDOWEVENT_MINIMIZED: Queue.ToWindow(Id, WM_ACTIVATE, MakeLong(WA_INACTIVE, 1), 0); break;
        case SDL_WINDOWEVENT_RESTORED: Queue.ToWindow(Id, WM_ACTIVATE, MakeLong(Focus, 0), 0); break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (Event.motion.which == SDL_TOUCH_MOUSEID) break;
      if (SDL_GetRelativeMouseMode() == SDL_TRUE)
        Queue.ToWindow(Event.motion.windowID, WM_INPUT, 0, ClientPoint(Event.motion.xrel, Event.motion.yrel));
      else
        Queue.ToWindow(Event.motion.windowID, WM_MOUSEMOVE, 0, ClientPoint(Event.motion.x, Event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
      if (Event.button.which == SDL_TOUCH_MOUSEID) break;
      const bool Down = Event.type == SDL_MOUSEBUTTONDOWN;
      uint32_t Msg = 0;
      switch (Event.button.button) {
        case SDL_BUTTON_LEFT: Msg = Down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: Msg = Down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: Msg = Down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: break;
      }
      if (Msg != 0) Queue.ToWindow(Event.button.windowID, Msg, 0, ClientPoint(Event.button.x, Event.button.y));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      if (!GamepadsOn) break;
      const SDL_JoystickID Instance = OpenGamepad(Event.cdevice.which);  // a device index here
      if (Instance >= 0) Queue.ToAll(WM_GAMEPADADDED, 0, static_cast<uint32_t>(Instance));
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const SDL_JoystickID Instance = Event.cdevice.which;  // an instance number here
      if (Gamepads.count(Instance) == 0) break;
      CloseGamepad(Instance);
      Queue.ToAll(WM_GAMEPADREMOVED, 0, static_cast<uint32_t>(Instance));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Gamepads.count(Event.cbutton.which) == 0) break;
      Queue.ToAll(Event.type == SDL_CONTROLLERBUTTONDOWN ? WM_GAMEPADBUTTONDOWN : WM_GAMEPADBUTTONUP,
                  ButtonOf(Event.cbutton.button), static_cast<uint32_t>(Event.cbutton.which));
      break;
    default: break;
  }
}
