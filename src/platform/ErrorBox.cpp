#include "platform/ErrorBox.h"

#include <SDL.h>

#include <cstdio>

void ShowErrorBox(const std::string &Text) {
  std::fprintf(stderr, "%s\n", Text.c_str());
  std::fflush(stderr);
  // Without a display the box cannot be shown; the text on standard error remains. None is
  // tried where none is named (it would only look for one in vain).
  const char *X = SDL_getenv("DISPLAY");
  const char *Wayland = SDL_getenv("WAYLAND_DISPLAY");
  if ((X == nullptr || *X == '\0') && (Wayland == nullptr || *Wayland == '\0')) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Application Error", Text.c_str(), nullptr);
}
