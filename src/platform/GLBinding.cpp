// The pointers are defined here under their plain names, so the call macros stay off.
#define KGL_BINDING_IMPLEMENTATION
#include "platform/GL.h"

#include <SDL.h>

#include "platform/Window.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace kgl {

// Each pointer gets the type of the global function of the same name, so kgl::name is called with
// exactly that function's signature; all stay null until ResolveEntryPoints fills them.
#define KGL_DEFINE_POINTER(name) decltype(&::name) name = nullptr;
KGL_GL11_FUNCTIONS(KGL_DEFINE_POINTER)
KGL_ARB_MULTITEXTURE_FUNCTIONS(KGL_DEFINE_POINTER)
KGL_GLU_FUNCTIONS(KGL_DEFINE_POINTER)
#undef KGL_DEFINE_POINTER
#define KGL_DEFINE_TYPED_POINTER(name, type) type name = nullptr;
KGL_BUFFER_OBJECT_FUNCTIONS(KGL_DEFINE_TYPED_POINTER)
KGL_FRAMEBUFFER_OBJECT_FUNCTIONS(KGL_DEFINE_TYPED_POINTER)
#undef KGL_DEFINE_TYPED_POINTER

bool ARB_multitexture = false;
// True only once ResolveBufferObjects has found every buffer-object name; ForgetBufferObjects
// clears it together with the pointers, and FramebufferObjects follows the same rule.
bool BufferObjects = false;
bool FramebufferObjects = false;

namespace {

// The system's GLU library, which DefaultGLUName stands for.
constexpr const char *SystemGLU = "libGLU.so.1";

// Set only after SDL_GL_LoadLibrary succeeded, so UnloadOpenGL unloads only what was loaded.
bool GLLoaded = false;
void *GLULibrary = nullptr;
// Empty when the default library was loaded or nothing is; otherwise the name that was passed.
std::string GLName;

// An empty name, and any spelling of Default that differs only in letter case, count as the
// default.
bool IsDefaultName(const std::string &Name, const char *Default) {
  return Name.empty() || strcasecmp(Name.c_str(), Default) == 0;
}

// SDL's GL loader needs its video subsystem; the window layer normally has it up already.
bool EnsureVideo() { return EnsurePlatformVideo(); }

// Passes nullptr for the default so SDL picks its own library; the name is kept only for a
// non-default load, as LoadedGLName returns it.
bool LoadGL(const std::string &Name) {
  if (!EnsureVideo()) return false;
  const bool Default = IsDefaultName(Name, DefaultGLName);
  if (SDL_GL_LoadLibrary(Default ? nullptr : Name.c_str()) != 0) return false;
  GLLoaded = true;
  GLName = Default ? std::string() : Name;
  return true;
}

// The default name is swapped for SystemGLU; GLULibrary stays null when loading fails.
bool LoadGLU(const std::string &Name) {
  GLULibrary = SDL_LoadObject(IsDefaultName(Name, DefaultGLUName) ? SystemGLU : Name.c_str());
  return GLULibrary != nullptr;
}

// Pointers and flag are cleared together, so the flag is never true beside a null pointer.
void ForgetBufferObjects() {
#define KGL_CLEAR_TYPED(name, type) name = nullptr;
  KGL_BUFFER_OBJECT_FUNCTIONS(KGL_CLEAR_TYPED)
#undef KGL_CLEAR_TYPED
  BufferObjects = false;
}

void ForgetFramebufferObjects() {
#define KGL_CLEAR_TYPED(name, type) name = nullptr;
  KGL_FRAMEBUFFER_OBJECT_FUNCTIONS(KGL_CLEAR_TYPED)
#undef KGL_CLEAR_TYPED
  FramebufferObjects = false;
}

// Also clears the extension pointers, so nothing resolved from an earlier library or context
// outlives an unload.
void ForgetEntryPoints() {
#define KGL_CLEAR(name) name = nullptr;
  KGL_GL11_FUNCTIONS(KGL_CLEAR)
  KGL_ARB_MULTITEXTURE_FUNCTIONS(KGL_CLEAR)
  KGL_GLU_FUNCTIONS(KGL_CLEAR)
#undef KGL_CLEAR
  ARB_multitexture = false;
  ForgetBufferObjects();
  ForgetFramebufferObjects();
}

// Needs both libraries loaded. GL names come through SDL's GL loader and GLU names out of
// GLULibrary; a name a library lacks leaves its pointer null without any check. Buffer and
// framebuffer names wait for ReadExtensions.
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

// Returns at once when already loaded, because LoadOpenGLFrom would unload and load again.
bool LoadOpenGL() {
  if (OpenGLLoaded()) return true;
  return LoadOpenGLFrom(DefaultGLName, DefaultGLUName);
}

bool LoadOpenGLFrom(const std::string &GLLibraryName, const std::string &GLULibraryName) {
  UnloadOpenGL();
  // The earlier UnloadOpenGL releases any previous load. Both loads run even when the first fails,
  // and on either failure the other is undone too, so OpenGLLoaded stays false.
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
  // Each hit must be a whole word of the space-separated list. With "GL_X" in "GL_X_Y GL_X", the
  // first hit is followed by '_' and fails; P moves Length on, and the second hit, after a space
  // and before the end, matches.
  for (const char *P = List; (P = std::strstr(P, Extension)) != nullptr; P += Length) {
    const bool StartsWord = P == List || P[-1] == ' ';
    const bool EndsWord = P[Length] == ' ' || P[Length] == '\0';
    if (StartsWord && EndsWord) return true;
  }
  return false;
}

namespace {

// From "2.1 vendor" sscanf reads 2 and 1, so (1, 5) holds and (3, 0) does not; a string starting
// "OpenGL ES" yields no numbers and gives false.
bool VersionAtLeast(int Major, int Minor) {
  if (glGetString == nullptr || SDL_GL_GetCurrentContext() == nullptr) return false;
  // "major.minor[.release][ vendor text]"; an OpenGL ES string starts with
  // "OpenGL ES".
  const char *Version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  int HasMajor = 0, HasMinor = 0;
  if (Version == nullptr || std::sscanf(Version, "%d.%d", &HasMajor, &HasMinor) != 2) return false;
  return HasMajor > Major || (HasMajor == Major && HasMinor >= Minor);
}

// The core names from 1.5 on, else the ARB names where the extension is named;
// the pointers stay null (and the flag false) otherwise or when any name is
// missing.
void ResolveBufferObjects() {
  ForgetBufferObjects();
  // The suffix is empty on 1.5 or later, "ARB" when only the extension is listed, and null for
  // neither; each name is looked up as written plus the suffix.
  const char *Suffix = VersionAtLeast(1, 5) ? "" : HasExtension("GL_ARB_vertex_buffer_object") ? "ARB" : nullptr;
  if (Suffix == nullptr) return;
  bool Found = true;
#define KGL_RESOLVE_BUFFER(name, type)                                                         \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress((std::string(#name) + Suffix).c_str())); \
  Found = Found && name != nullptr;
  KGL_BUFFER_OBJECT_FUNCTIONS(KGL_RESOLVE_BUFFER)
#undef KGL_RESOLVE_BUFFER
  if (Found)
    BufferObjects = true;
  else
    ForgetBufferObjects();
}

// The same names from 3.0 on and in GL_ARB_framebuffer_object.
void ResolveFramebufferObjects() {
  ForgetFramebufferObjects();
  // No suffix here, because the extension uses the core names.
  if (!VersionAtLeast(3, 0) && !HasExtension("GL_ARB_framebuffer_object")) return;
  bool Found = true;
#define KGL_RESOLVE_FRAMEBUFFER(name, type)                        \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
  Found = Found && name != nullptr;
  KGL_FRAMEBUFFER_OBJECT_FUNCTIONS(KGL_RESOLVE_FRAMEBUFFER)
#undef KGL_RESOLVE_FRAMEBUFFER
  if (Found)
    FramebufferObjects = true;
  else
    ForgetFramebufferObjects();
}

}  // namespace

// Needs a current context with the GL entry points resolved; without one, HasExtension and
// VersionAtLeast give false and all three flags end false.
void ReadExtensions() {
  ARB_multitexture = HasExtension("GL_ARB_multitexture");
  ResolveBufferObjects();
  ResolveFramebufferObjects();
}

}  // namespace kgl
