// A small SDL window with a current OpenGL context for GL-side tests (run them under a
// virtual X server), and helpers that read back what the GPU holds.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/GL.h"

class TGLWindow {
 public:
  TGLWindow(int Width = 64, int Height = 64) : FWidth(Width), FHeight(Height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    if (!kgl::LoadOpenGL()) throw std::runtime_error("OpenGL could not be loaded");
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    FWindow = SDL_CreateWindow("engine test", 0, 0, Width, Height, SDL_WINDOW_OPENGL);
    if (FWindow == nullptr) throw std::runtime_error(SDL_GetError());
    FContext = SDL_GL_CreateContext(FWindow);
    if (FContext == nullptr) throw std::runtime_error(SDL_GetError());
    SDL_GL_MakeCurrent(FWindow, FContext);
    kgl::ReadExtensions();
  }
  ~TGLWindow() {
    SDL_GL_MakeCurrent(FWindow, nullptr);
    SDL_GL_DeleteContext(FContext);
    SDL_DestroyWindow(FWindow);
    // OpenGL and GLU stay loaded: once a driver library is unloaded, the leak checker can
    // no longer tell its own allocations from ours.
  }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

 private:
  int FWidth, FHeight;
  SDL_Window *FWindow = nullptr;
  SDL_GLContext FContext = nullptr;
};

// Level Level of the bound 2D texture as RGBA bytes, rows from t = 0.
inline std::vector<uint8_t> TextureRGBA(int Level = 0) {
  GLint W = 0, H = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, Level, GL_TEXTURE_WIDTH, &W);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, Level, GL_TEXTURE_HEIGHT, &H);
  std::vector<uint8_t> Pixels(static_cast<size_t>(W) * H * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!Pixels.empty()) glGetTexImage(GL_TEXTURE_2D, Level, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
  return Pixels;
}

inline GLint TextureLevelParameter(int Level, GLenum Name) {
  GLint Value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, Level, Name, &Value);
  return Value;
}

inline GLint TextureParameter(GLenum Name) {
  GLint Value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, Name, &Value);
  return Value;
}

// The colour buffer's pixel at (X, Y), Y from the bottom, as R, G, B and 255 (the window
// need not have an alpha channel).
inline std::array<uint8_t, 4> ReadPixel(int X, int Y) {
  std::array<uint8_t, 4> P{0, 0, 0, 255};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(X, Y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, P.data());
  return P;
}
