/*
 * Keeps an OpenGL context current on a hidden 64 by 64 window for as long as the object lives. The
 * constructor starts video, loads GL, creates the window and then the context, and flags each
 * finished step in TParts. When a step throws, FParts is destroyed and TParts' destructor undoes
 * only the flagged steps, last first.
 */
#include "platform/HiddenGL.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "platform/GL.h"
#include "platform/Window.h"

struct THiddenGLContext::TParts {
  bool VideoUp = false;
  bool GLLoaded = false;
  SDL_Window *Window = nullptr;
  SDL_GLContext Context = nullptr;

  // The context is released and deleted before its window is destroyed, and the libraries are
  // unloaded before the video subsystem stops.
  ~TParts() {
    if (Context != nullptr) {
      SDL_GL_MakeCurrent(Window, nullptr);
      SDL_GL_DeleteContext(Context);
    }
    if (Window != nullptr) SDL_DestroyWindow(Window);
    if (GLLoaded) kgl::UnloadOpenGL();
    if (VideoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

THiddenGLContext::THiddenGLContext() : FParts(std::make_unique<TParts>()) {
  TParts &P = *FParts;
  QuietWaylandLog();  // SDL looks for a compositor here too; nobody asked for one
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
  P.VideoUp = true;
  if (!kgl::LoadOpenGL()) throw std::runtime_error(std::string("OpenGL could not be loaded: ") + SDL_GetError());
  P.GLLoaded = true;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  P.Window = SDL_CreateWindow("Kelto3D", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (P.Window == nullptr) throw std::runtime_error(SDL_GetError());
  P.Context = SDL_GL_CreateContext(P.Window);
  if (P.Context == nullptr) throw std::runtime_error(SDL_GetError());
  if (SDL_GL_MakeCurrent(P.Window, P.Context) != 0) throw std::runtime_error(SDL_GetError());
}

THiddenGLContext::~THiddenGLContext() = default;
