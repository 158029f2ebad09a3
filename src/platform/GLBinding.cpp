// The pointers are defined here under their plain names, so the call macros stay off.
#define KGL_BINDING_IMPLEMENTATION
#include "platform/GL.h"

#include <SDL.h>

#include "platform/Window.h"

#include <cstring>
#include <strings.h>

namespace kgl {

#define KGL_DEFINE_POINTER(name) decltype(&::name) name = nullptr;
KGL_GL11_FUNCTIONS(KGL_DEFINE_POINTER)
KGL_ARB_MULTITEXTURE_FUNCTIONS(KGL_DEFINE_POINTER)
KGL_GLU_FUNCTIONS(KGL_DEFINE_POINTER)
#undef KGL_DEFINE_POINTER

bool ARB_multitexture = false;

namespace {

// The system's GLU library, which DefaultGLUName stands for.
constexpr const char *SystemGLU = "libGLU.so.1";

bool GLLoaded = false;
void *GLULibrary = nullptr;
std::string GLName;

bool IsDefaultName(const std::string &Name, const char *Default) {
  return Name.empty() || strcasecmp(Name.c_str(), Default) == 0;
}

// SDL's GL loader needs its video subsystem; the window layer normally has it up already.
bool EnsureVideo() { return EnsurePlatformVideo(); }

bool LoadGL(const std::string &Name) {
  if (!EnsureVideo()) return false;
  const bool Default = IsDefaultName(Name, DefaultGLName);
  if (SDL_GL_LoadLibrary(Default ? nullptr : Name.c_str()) != 0) return false;
  GLLoaded = true;
  GLName = Default ? std::string() : Name;
  return true;
}

bool LoadGLU(const std::string &Name) {
  GLULibrary = SDL_LoadObject(IsDefaultName(Name, DefaultGLUName) ? SystemGLU : Name.c_str());
  return GLULibrary != nullptr;
}

void ForgetEntryPoints() {
#define KGL_CLEAR(name) name = nullptr;
  KGL_GL11_FUNCTIONS(KGL_CLEAR)
  KGL_ARB_MULTITEXTURE_FUNCTIONS(KGL_CLEAR)
  KGL_GLU_FUNCTIONS(KGL_CLEAR)
#undef KGL_CLEAR
  ARB_multitexture = false;
}

void ResolveEntryPoints() {
#define KGL_RESOLVE_GL(name) name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress(#name));
  KGL_GL11_FUNCTIONS(KGL_RESOLVE_GL)
  KGL_ARB_MULTITEXTURE_FUNCTIONS(KGL_RESOLVE_GL)
#undef KGL_RESOLVE_GL
#define KGL_RESOLVE_GLU(name) name = reinterpret_cast<decltype(name)>(SDL_LoadFunction(GLULibrary, #name));
  KGL_GLU_FUNCTIONS(KGL_RESOLVE_GLU)
#undef KGL_RESOLVE_GLU
}

}  // namespace

bool LoadOpenGL() {
  if (OpenGLLoaded()) return true;
  return LoadOpenGLFrom(DefaultGLName, DefaultGLUName);
}

bool LoadOpenGLFrom(const std::string &GLLibraryName, const std::string &GLULibraryName) {
  UnloadOpenGL();
  const bool GLOk = LoadGL(GLLibraryName);
  const bool GLUOk = LoadGLU(GLULibraryName);
  if (!GLOk || !GLUOk) {
    UnloadOpenGL();
    return false;
  }
  ResolveEntryPoints();
  return true;
}

void UnloadOpenGL() {
  if (GLLoaded) {
    SDL_GL_UnloadLibrary();
    GLLoaded = false;
  }
  if (GLULibrary != nullptr) {
    SDL_UnloadObject(GLULibrary);
    GLULibrary = nullptr;
  }
  GLName.clear();
  ForgetEntryPoints();
}

bool OpenGLLoaded() { return GLLoaded && GLULibrary != nullptr; }

const std::string &LoadedGLName() { return GLName; }

bool HasExtension(const char *Extension) {
  if (Extension == nullptr || glGetString == nullptr || SDL_GL_GetCurrentContext() == nullptr) return false;
  const char *List = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
  if (List == nullptr) return false;
  const size_t Length = std::strlen(Extension);
  if (Length == 0) return false;  // an empty name would match everywhere and never advance
  for (const char *P = List; (P = std::strstr(P, Extension)) != nullptr; P += Length) {
    const bool StartsWord = P == List || P[-1] == ' ';
    const bool EndsWord = P[Length] == ' ' || P[Length] == '\0';
    if (StartsWord && EndsWord) return true;
  }
  return false;
}

void ReadExtensions() { ARB_multitexture = HasExtension("GL_ARB_multitexture"); }

}  // namespace kgl
