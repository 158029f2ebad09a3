// The OpenGL and GLU binding: every entry point is resolved at run time from the
// loaded libraries (never linked), so the console can switch to another driver library.
//
// Game code includes this header and calls glBegin, gluPerspective and so on as usual;
// each name is a macro for a function pointer in namespace kgl, valid only while
// OpenGL is loaded (LoadOpenGL). Calling one while unloaded is a null call.
//
// Only the entry points something in the game, its tools, tests or benchmarks calls are
// bound, each named once in the lists below; the pointers, the loader and the call macros
// are all made from these lists (the macros by the build, into platform/GLCallNames.h, as
// the preprocessor cannot write a #define itself). A call to an entry point missing from the
// lists names the system's prototype, which nothing links: add the name to its list.
//
// Main thread only.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

// clang-format off
// OpenGL 1.0/1.1 entry points, as named in GL/gl.h; resolved at load.
#define KGL_GL11_FUNCTIONS(X) \
  X(glBegin) \
  X(glBindTexture) \
  X(glBlendFunc) \
  X(glCallList) \
  X(glCallLists) \
  X(glClear) \
  X(glClearColor) \
  X(glClearDepth) \
  X(glColor3f) \
  X(glColor4f) \
  X(glColor4fv) \
  X(glColorMask) \
  X(glDeleteLists) \
  X(glDeleteTextures) \
  X(glDepthFunc) \
  X(glDepthMask) \
  X(glDisable) \
  X(glDisableClientState) \
  X(glDrawElements) \
  X(glEnable) \
  X(glEnableClientState) \
  X(glEnd) \
  X(glEndList) \
  X(glFeedbackBuffer) \
  X(glFinish) \
  X(glFlush) \
  X(glFrontFace) \
  X(glGenLists) \
  X(glGenTextures) \
  X(glGetError) \
  X(glGetFloatv) \
  X(glGetIntegerv) \
  X(glGetString) \
  X(glGetTexImage) \
  X(glGetTexLevelParameteriv) \
  X(glGetTexParameteriv) \
  X(glHint) \
  X(glInterleavedArrays) \
  X(glIsEnabled) \
  X(glIsList) \
  X(glIsTexture) \
  X(glListBase) \
  X(glLoadIdentity) \
  X(glLoadMatrixf) \
  X(glMatrixMode) \
  X(glMultMatrixf) \
  X(glNewList) \
  X(glOrtho) \
  X(glPixelStorei) \
  X(glPolygonMode) \
  X(glPopAttrib) \
  X(glPopClientAttrib) \
  X(glPopMatrix) \
  X(glPushAttrib) \
  X(glPushClientAttrib) \
  X(glPushMatrix) \
  X(glReadBuffer) \
  X(glReadPixels) \
  X(glRenderMode) \
  X(glRotatef) \
  X(glScalef) \
  X(glScissor) \
  X(glShadeModel) \
  X(glStencilFunc) \
  X(glStencilOp) \
  X(glTexCoord2f) \
  X(glTexCoordPointer) \
  X(glTexImage2D) \
  X(glTexParameteri) \
  X(glTranslatef) \
  X(glVertex2f) \
  X(glVertex3f) \
  X(glVertex3fv) \
  X(glViewport) \

// GL_ARB_multitexture entry points; resolved at load, used only while
// kgl::ARB_multitexture is set.
#define KGL_ARB_MULTITEXTURE_FUNCTIONS(X) \
  X(glActiveTextureARB) \
  X(glClientActiveTextureARB) \
  X(glMultiTexCoord2fARB) \

// Buffer objects: OpenGL 1.5, or GL_ARB_vertex_buffer_object before it (same calls with
// the suffix ARB). Each entry is (name, pointer type); they are looked up by
// ReadExtensions, not at load, because only the current context's version tells which
// names hold.
#define KGL_BUFFER_OBJECT_FUNCTIONS(X) \
  X(glBindBuffer, PFNGLBINDBUFFERPROC) \
  X(glBufferData, PFNGLBUFFERDATAPROC) \
  X(glBufferSubData, PFNGLBUFFERSUBDATAPROC) \
  X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC) \
  X(glGenBuffers, PFNGLGENBUFFERSPROC) \
  X(glIsBuffer, PFNGLISBUFFERPROC) \

// Framebuffer objects with renderbuffers and blits: OpenGL 3.0, or GL_ARB_framebuffer_object
// before it (the same names). Looked up by ReadExtensions, like the buffer objects.
#define KGL_FRAMEBUFFER_OBJECT_FUNCTIONS(X) \
  X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC) \
  X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC) \
  X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC) \
  X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) \
  X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC) \
  X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC) \
  X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
  X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC) \
  X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC) \
  X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC) \

// GLU functions; resolved at load from the GLU library.
#define KGL_GLU_FUNCTIONS(X) \
  X(gluBuild2DMipmaps) \
  X(gluErrorString) \
  X(gluPerspective) \

// clang-format on

namespace kgl {

#define KGL_DECLARE_POINTER(name) extern decltype(&::name) name;
KGL_GL11_FUNCTIONS(KGL_DECLARE_POINTER)
KGL_ARB_MULTITEXTURE_FUNCTIONS(KGL_DECLARE_POINTER)
KGL_GLU_FUNCTIONS(KGL_DECLARE_POINTER)
#undef KGL_DECLARE_POINTER
#define KGL_DECLARE_TYPED_POINTER(name, type) extern type name;
KGL_BUFFER_OBJECT_FUNCTIONS(KGL_DECLARE_TYPED_POINTER)
KGL_FRAMEBUFFER_OBJECT_FUNCTIONS(KGL_DECLARE_TYPED_POINTER)
#undef KGL_DECLARE_TYPED_POINTER

// Names that stand for the system's default OpenGL and GLU libraries.
inline constexpr const char *DefaultGLName = "OpenGL32.DLL";
inline constexpr const char *DefaultGLUName = "GLU32.DLL";

// Loads the default OpenGL and GLU libraries when none are loaded and resolves every
// entry point; true when both are loaded. Needs the platform's video layer (a window
// system) to be up; TPlatformWindow takes care of that.
bool LoadOpenGL();

// Unloads whatever is loaded, then loads the two named libraries ("OpenGL32.DLL" and
// "GLU32.DLL" stand for the system defaults). If either fails to load, frees the
// other and returns false with nothing loaded.
bool LoadOpenGLFrom(const std::string &GLName, const std::string &GLUName);

// Frees both libraries (each only if loaded) and forgets all entry points.
void UnloadOpenGL();

// True while both libraries are loaded.
bool OpenGLLoaded();

// The path of the loaded OpenGL library, empty for the system default.
const std::string &LoadedGLName();

// Reads the version and extension string of the current context, sets the flags below
// and looks up the buffer object entry points. Needs a current context; without one every
// flag is cleared.
void ReadExtensions();

// True when the implementation names it in its extension string (Mesa hands out a
// non-null stub for any name, so only the string counts). The console may clear it.
// (Not called GL_ARB_multitexture: that name is a macro of gl.h.)
extern bool ARB_multitexture;

// True when the current context has buffer objects (OpenGL 1.5 or
// GL_ARB_vertex_buffer_object) and all six entry points were found; the buffer object
// pointers are null otherwise. Code may clear it to draw the OpenGL 1.1 way (objects made
// while it was set keep drawing from their buffers).
extern bool BufferObjects;

// True when the current context has framebuffer objects that can be blitted (OpenGL 3.0 or
// GL_ARB_framebuffer_object) and all their entry points were found; their pointers are null
// otherwise.
extern bool FramebufferObjects;

// True when the current context's extension string names Extension exactly
// (a whole space-separated word).
bool HasExtension(const char *Extension);

}  // namespace kgl

#ifndef KGL_BINDING_IMPLEMENTATION
#include "platform/GLCallNames.h"
#endif
