/*
 * Turns each SDL event into the game's window messages and hands them to the three callbacks of a
 * TMessageSink. Posted messages travel on one SDL user event type, registered on first use.
 * PostedEvent packs Msg into code, WParam into data1, and LParam plus a string flag into data2;
 * TranslatePosted unpacks them the same way. Window, key, mouse and controller events each have a
 * translator that builds WParam and LParam in the message layout. Pointer coordinates are clamped
 * to signed 16-bit words. Controller additions and removals first open or close the device through
 * the Input functions, and a message follows only when that succeeds.
 */
#include "platform/EventTranslation.h"

#include "platform/Keyboard.h"
#include "platform/Messages.h"

#include <algorithm>

namespace {

// Set in a posted event's data2 above the 32 LParam bits: WParam is a string ticket.
constexpr uint64_t CarriesStringFlag = uint64_t(1) << 32;

// The static registers the type once, so PostedEvent and TranslateEvent always compare against the
// same number.
uint32_t PostedEventType() {
  static const uint32_t Type = SDL_RegisterEvents(1);
  return Type;
}

// Key-downs that produce a character without any text input, as TranslateMessage does.
uint32_t ControlCharacter(uint32_t VirtualKey) {
  // Only these four keys yield WM_CHAR from a key-down. Printable characters arrive through
  // SDL_TEXTINPUT instead, so none is sent twice.
  switch (VirtualKey) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return 0;
  }
}

// The TGamepadButton of an SDL controller button; gbOther for one the game has no code for.
uint32_t GamepadButtonOf(uint8_t SystemButton) {
  // Searches the codes below gbOther linearly and returns the first one whose SDL number matches.
  for (uint32_t Button = 0; Button < gbOther; ++Button)
    if (static_cast<int>(SystemGamepadButton(Button)) == SystemButton) return Button;
  return gbOther;
}

// Value held to 16 bits, as the low or high word of a message parameter.
uint32_t Signed16Word(int Value) { return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(Value, -32768, 32767))); }

// For example, X = -5 gives the word 0xFFFB, and Y = 40000 is clamped to 32767, giving 0x7FFF.
uint32_t ClientPoint(int X, int Y) { return MakeLong(Signed16Word(X), Signed16Word(Y)); }

void TranslatePosted(const SDL_Event &Event, const TMessageSink &Sink) {
  TQueuedMessage Queued;
  Queued.WindowId = Event.user.windowID;
  Queued.Message.Msg = static_cast<uint32_t>(Event.user.code);
  Queued.Message.WParam = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Event.user.data1));
  // The low 32 bits are LParam; bit 32 is the string flag set by PostedEvent.
  const uint64_t Data2 = reinterpret_cast<uintptr_t>(Event.user.data2);
  Queued.Message.LParam = static_cast<uint32_t>(Data2);
  Queued.CarriesString = (Data2 & CarriesStringFlag) != 0;
  Sink.Posted(Queued);
}

void TranslateWindowEvent(const SDL_WindowEvent &Event, const TMessageSink &Sink) {
  const uint32_t Id = Event.windowID;
  SDL_Window *Window = SDL_GetWindowFromID(Id);
  // Flags are read when the event is handled. A window that is already gone reads as 0, meaning
  // not minimised and without focus.
  const uint32_t Flags = Window != nullptr ? SDL_GetWindowFlags(Window) : 0;
  const uint32_t Minimised = (Flags & SDL_WINDOW_MINIMIZED) != 0 ? 1 : 0;
  const uint32_t Focus = (Flags & SDL_WINDOW_INPUT_FOCUS) != 0 ? WA_ACTIVE : WA_INACTIVE;
  switch (Event.event) {
    case SDL_WINDOWEVENT_EXPOSED: Sink.ToWindow(Id, WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_CLOSE: Sink.ToWindow(Id, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (Window != nullptr) {
        // The drawable size, which the viewport covers (TPlatformWindow::GetClientSize).
        int Width = 0, Height = 0;
        // Pixel size, which can differ from the window size in screen units on high-density
        // displays.
        SDL_GL_GetDrawableSize(Window, &Width, &Height);
        const uint32_t Kind = (Flags & SDL_WINDOW_MAXIMIZED) != 0 ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Sink.ToWindow(Id, WM_SIZE, Kind, MakeLong(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height)));
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Sink.ToWindow(Id, WM_ACTIVATE, MakeLong(WA_ACTIVE, Minimised), 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Sink.ToWindow(Id, WM_ACTIVATE, MakeLong(WA_INACTIVE, Minimised), 0); break;
    // Minimising always reports inactive with the minimised flag 1, whatever the focus.
    case SDL_WINDOWEVENT_MINIMIZED: Sink.ToWindow(Id, WM_ACTIVATE, MakeLong(WA_INACTIVE, 1), 0); break;
    // Restoring reports the focus as it stands now, with the minimised flag cleared.
    case SDL_WINDOWEVENT_RESTORED: Sink.ToWindow(Id, WM_ACTIVATE, MakeLong(Focus, 0), 0); break;
    default: break;
  }
}

void TranslateKey(const SDL_KeyboardEvent &Event, const TMessageSink &Sink) {
  const uint32_t VirtualKey = VirtualKeyFromSDL(Event.keysym.sym, Event.keysym.scancode);
  // Keys with no virtual key give no message at all.
  if (VirtualKey == 0) return;
  // LParam: repeat count 1; bit 30 the key was down before; bit 31 it is being released.
  uint32_t LParam = 1;
  // A release gives LParam 0xC0000001, an auto-repeated press 0x40000001, and a first press 1.
  if (Event.type == SDL_KEYUP) LParam |= 0xC0000000u;
  else if (Event.repeat != 0) LParam |= 0x40000000u;
  Sink.ToWindow(Event.windowID, Event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, VirtualKey, LParam);
  if (Event.type == SDL_KEYDOWN) {
    const uint32_t Char = ControlCharacter(VirtualKey);
    // Sent after its WM_KEYDOWN, the order TranslateMessage gives.
    if (Char != 0) Sink.ToWindow(Event.windowID, WM_CHAR, Char, 1);
  }
}

void TranslateMouseButton(const SDL_MouseButtonEvent &Event, const TMessageSink &Sink) {
  // Mouse events that SDL synthesises from touches are dropped.
  if (Event.which == SDL_TOUCH_MOUSEID) return;
  const bool Down = Event.type == SDL_MOUSEBUTTONDOWN;
  uint32_t Msg = 0;
  switch (Event.button) {
    case SDL_BUTTON_LEFT: Msg = Down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: Msg = Down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: Msg = Down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: break;
  }
  // Buttons other than these three leave Msg at 0 and send nothing.
  if (Msg != 0) Sink.ToWindow(Event.windowID, Msg, 0, ClientPoint(Event.x, Event.y));
}

}  // namespace

SDL_Event PostedEvent(uint32_t WindowId, uint32_t Msg, uint32_t WParam, uint32_t LParam, bool CarriesString) {
  SDL_Event Event{};
  Event.type = PostedEventType();
  Event.user.windowID = WindowId;
  Event.user.code = static_cast<int32_t>(Msg);
  Event.user.data1 = reinterpret_cast<void *>(static_cast<uintptr_t>(WParam));
  // LParam fills the low 32 bits and the string flag sits above them, so TranslatePosted can split
  // them again.
  Event.user.data2 = reinterpret_cast<void *>(static_cast<uintptr_t>(LParam | (CarriesString ? CarriesStringFlag : 0)));
  return Event;
}

void TranslateEvent(const SDL_Event &Event, const TMessageSink &Sink) {
  // Tested before the switch because the registered type is known only at run time and cannot be a
  // case label.
  if (Event.type == PostedEventType()) {
    TranslatePosted(Event, Sink);
    return;
  }
  switch (Event.type) {
    case SDL_QUIT: Sink.ToAll(WM_CLOSE, 0, 0); break;  // an interrupt or the session ending
    case SDL_WINDOWEVENT: TranslateWindowEvent(Event.window, Sink); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(Event.key, Sink); break;
    case SDL_TEXTINPUT:
      // Each byte of the converted text becomes one WM_CHAR. The cast to unsigned char keeps bytes
      // from 0x80 up positive.
      for (const char Char : Utf8ToWindows1252(Event.text.text))
        Sink.ToWindow(Event.text.windowID, WM_CHAR, static_cast<unsigned char>(Char), 1);
      break;
    case SDL_MOUSEMOTION:
      if (Event.motion.which == SDL_TOUCH_MOUSEID) break;
      // While the pointer is captured, only the relative movement is sent, as WM_INPUT.
      if (SDL_GetRelativeMouseMode() == SDL_TRUE)
        Sink.ToWindow(Event.motion.windowID, WM_INPUT, 0, ClientPoint(Event.motion.xrel, Event.motion.yrel));
      else
        Sink.ToWindow(Event.motion.windowID, WM_MOUSEMOVE, 0, ClientPoint(Event.motion.x, Event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateMouseButton(Event.button, Sink); break;
    case SDL_CONTROLLERDEVICEADDED: {
      const SDL_JoystickID Instance = OpenAddedGamepad(Event.cdevice.which);  // a device index here
      // Only a controller that was actually opened is announced, with its instance number in
      // LParam.
      if (Instance >= 0) Sink.ToAll(WM_GAMEPADADDED, 0, static_cast<uint32_t>(Instance));
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const SDL_JoystickID Instance = Event.cdevice.which;  // an instance number here
      if (CloseRemovedGamepad(Instance)) Sink.ToAll(WM_GAMEPADREMOVED, 0, static_cast<uint32_t>(Instance));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Buttons from controllers that are not open here are ignored.
      if (!GamepadOpen(Event.cbutton.which)) break;
      Sink.ToAll(Event.type == SDL_CONTROLLERBUTTONDOWN ? WM_GAMEPADBUTTONDOWN : WM_GAMEPADBUTTONUP,
                 GamepadButtonOf(Event.cbutton.button), static_cast<uint32_t>(Event.cbutton.which));
      break;
    default: break;
  }
}
