// An OpenGL context in a window that is never shown, for work that needs the game's world
// but no picture (checking a replay). Without a display SDL's offscreen driver serves.
// Main thread only.
#pragma once

#include <memory>

class THiddenGLContext {
 public:
  // Raises std::runtime_error with SDL's or the loader's message when no context can be made.
  THiddenGLContext();
  ~THiddenGLContext();
  THiddenGLContext(const THiddenGLContext &) = delete;
  THiddenGLContext &operator=(const THiddenGLContext &) = delete;

 private:
  struct TParts;
  std::unique_ptr<TParts> FParts;
};
