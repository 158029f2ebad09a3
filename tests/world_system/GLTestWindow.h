// A small hidden-free SDL window with a current OpenGL context for GL tests (run them
// under a virtual X server). Also writes a generated glyph sheet "Data/Font.TGA" into a
// fresh folder and makes that the current directory, so font tests need no data build.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/GL.h"

class TGLTestWindow {
 public:
  // StencilBits 0 asks for no stencil buffer (the driver may give one all the same).
  TGLTestWindow(int Width = 320, int Height = 240, int StencilBits = 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    if (!kgl::LoadOpenGL()) throw std::runtime_error("OpenGL could not be loaded");
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, StencilBits);
    FWindow = SDL_CreateWindow("gl test", 0, 0, Width, Height, SDL_WINDOW_OPENGL);
    if (FWindow == nullptr) throw std::runtime_error(SDL_GetError());
    FContext = SDL_GL_CreateContext(FWindow);
    if (FContext == nullptr) throw std::runtime_error(SDL_GetError());
    SDL_GL_MakeCurrent(FWindow, FContext);
  }
  ~TGLTestWindow() {
    SDL_GL_MakeCurrent(FWindow, nullptr);
    SDL_GL_DeleteContext(FContext);
    SDL_DestroyWindow(FWindow);
    kgl::UnloadOpenGL();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void Swap() { SDL_GL_SwapWindow(FWindow); }

 private:
  SDL_Window *FWindow = nullptr;
  SDL_GLContext FContext = nullptr;
};

// Writes a 256 x 256, 32-bit, bottom-up uncompressed TGA: every cell opaque white with a
// transparent border, into Folder/Data/Font.TGA.
inline void WriteTestFontSheet(const std::filesystem::path &Folder) {
  std::filesystem::create_directories(Folder / "Data");
  std::ofstream Out(Folder / "Data" / "Font.TGA", std::ios::binary);
  const uint8_t Header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 8};
  Out.write(reinterpret_cast<const char *>(Header), sizeof Header);
  std::vector<uint8_t> Pixels(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool Inside = x % 16 > 1 && x % 16 < 14 && y % 16 > 1 && y % 16 < 14;
      uint8_t *P = &Pixels[(y * 256 + x) * 4];
      P[0] = P[1] = P[2] = 255;
      P[3] = Inside ? 255 : 0;
    }
  Out.write(reinterpret_cast<const char *>(Pixels.data()), static_cast<std::streamsize>(Pixels.size()));
}

// Moves into a fresh temporary folder holding the test sheet; back out on destruction.
class TFontFolder {
 public:
  TFontFolder() {
    FOld = std::filesystem::current_path();
    char Template[] = "/tmp/kelto-font-XXXXXX";
    FFolder = mkdtemp(Template);
    WriteTestFontSheet(FFolder);
    std::filesystem::current_path(FFolder);
  }
  ~TFontFolder() {
    std::filesystem::current_path(FOld);
    std::error_code Ignored;
    std::filesystem::remove_all(FFolder, Ignored);
  }

 private:
  std::filesystem::path FOld, FFolder;
};
