/*
 * Converts between SDL's names for keys and controller buttons and the game's virtual-key and
 * TGamepadButton codes. SystemButtons holds SDL's button for each TGamepadButton by index, and the
 * static_assert ties its length to gbOther. Key names pass through SDL's name lookups into
 * VirtualKeyFromSDL; the reverse scans every scancode's name.
 */
#include "platform/InputNames.h"

#include "platform/EventTranslation.h"
#include "platform/Keyboard.h"
#include "platform/Messages.h"

#include <iterator>

namespace {

// SDL's buttons in TGamepadButton order.
constexpr SDL_GameControllerButton SystemButtons[] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
static_assert(std::size(SystemButtons) == gbOther);

}  // namespace

SDL_GameControllerButton SystemGamepadButton(uint32_t Button) {
  return Button < gbOther ? SystemButtons[Button] : SDL_CONTROLLER_BUTTON_INVALID;
}

uint32_t VirtualKeyFromName(std::string_view Name) {
  const std::string Text(Name);
  if (Text.empty()) return 0;
  // Both lookups read SDL's built-in US table; neither needs SDL to be started.
  const SDL_Keycode Keycode = SDL_GetKeyFromName(Text.c_str());
  if (Keycode == SDLK_UNKNOWN) return 0;
  SDL_Scancode Scancode = SDL_GetScancodeFromName(Text.c_str());
  // A key without a scancode name of its own can carry its scancode inside the key code under
  // SDLK_SCANCODE_MASK; removing the mask recovers it for the positional mapping.
  if (Scancode == SDL_SCANCODE_UNKNOWN && (Keycode & SDLK_SCANCODE_MASK) != 0)
    Scancode = static_cast<SDL_Scancode>(Keycode & ~SDLK_SCANCODE_MASK);
  return VirtualKeyFromSDL(Keycode, Scancode);
}

std::string VirtualKeyName(uint32_t VirtualKey) {
  if (VirtualKey == 0) return {};
  // The first scancode whose name maps back to VirtualKey wins, so when several keys share a code,
  // the one with the lower scancode is named.
  for (int Scancode = 0; Scancode < SDL_NUM_SCANCODES; ++Scancode) {
    const char *Name = SDL_GetScancodeName(static_cast<SDL_Scancode>(Scancode));
    if (Name != nullptr && *Name != '\0' && VirtualKeyFromName(Name) == VirtualKey) return Name;
  }
  return {};
}

uint32_t GamepadButtonFromName(std::string_view Name) {
  const std::string Text(Name);
  const SDL_GameControllerButton Button = SDL_GameControllerGetButtonFromString(Text.c_str());
  // An unknown name gives SDL_CONTROLLER_BUTTON_INVALID, which matches no entry and ends as
  // gbOther.
  for (uint32_t I = 0; I < gbOther; ++I)
    if (Button != SDL_CONTROLLER_BUTTON_INVALID && SystemButtons[I] == Button) return I;
  return gbOther;
}

std::string GamepadButtonName(uint32_t Button) {
  if (Button >= gbOther) return {};
  const char *Name = SDL_GameControllerGetStringForButton(SystemButtons[Button]);
  return Name != nullptr ? Name : "";
}
