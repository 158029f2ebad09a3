#include "platform/ErrorBox.h"

#include <SDL.h>

#include <cstdio>

void ShowErrorBox(const std::string &Text) {
  std::fprintf(stderr, "%s\n", Text.c_str());
  std::fflush(stderr);
  // Without a display the box cannot be shown; the text on standard error remains.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Application Error", Text.c_str(), nullptr);
}
