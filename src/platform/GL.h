// The OpenGL and GLU binding: every entry point is resolved at run time from the
// loaded libraries (never linked), so the console can switch to another driver library.
//
// Game code includes this header and calls glBegin, gluPerspective and so on as usual;
// each name is a macro for a function pointer in namespace kgl, valid only while
// OpenGL is loaded (LoadOpenGL). Calling one while unloaded is a null call.
//
// Main thread only.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

// clang-format off
// Every OpenGL 1.0/1.1 entry point, as named in GL/gl.h.
#define KGL_GL11_FUNCTIONS(X) \
  X(glAccum) \
  X(glAlphaFunc) \
  X(glAreTexturesResident) \
  X(glArrayElement) \
  X(glBegin) \
  X(glBindTexture) \
  X(glBitmap) \
  X(glBlendFunc) \
  X(glCallList) \
  X(glCallLists) \
  X(glClear) \
  X(glClearAccum) \
  X(glClearColor) \
  X(glClearDepth) \
  X(glClearIndex) \
  X(glClearStencil) \
  X(glClipPlane) \
  X(glColor3b) \
  X(glColor3bv) \
  X(glColor3d) \
  X(glColor3dv) \
  X(glColor3f) \
  X(glColor3fv) \
  X(glColor3i) \
  X(glColor3iv) \
  X(glColor3s) \
  X(glColor3sv) \
  X(glColor3ub) \
  X(glColor3ubv) \
  X(glColor3ui) \
  X(glColor3uiv) \
  X(glColor3us) \
  X(glColor3usv) \
  X(glColor4b) \
  X(glColor4bv) \
  X(glColor4d) \
  X(glColor4dv) \
  X(glColor4f) \
  X(glColor4fv) \
  X(glColor4i) \
  X(glColor4iv) \
  X(glColor4s) \
  X(glColor4sv) \
  X(glColor4ub) \
  X(glColor4ubv) \
  X(glColor4ui) \
  X(glColor4uiv) \
  X(glColor4us) \
  X(glColor4usv) \
  X(glColorMask) \
  X(glColorMaterial) \
  X(glColorPointer) \
  X(glCopyPixels) \
  X(glCopyTexImage1D) \
  X(glCopyTexImage2D) \
  X(glCopyTexSubImage1D) \
  X(glCopyTexSubImage2D) \
  X(glCullFace) \
  X(glDeleteLists) \
  X(glDeleteTextures) \
  X(glDepthFunc) \
  X(glDepthMask) \
  X(glDepthRange) \
  X(glDisable) \
  X(glDisableClientState) \
  X(glDrawArrays) \
  X(glDrawBuffer) \
  X(glDrawElements) \
  X(glDrawPixels) \
  X(glEdgeFlag) \
  X(glEdgeFlagPointer) \
  X(glEdgeFlagv) \
  X(glEnable) \
  X(glEnableClientState) \
  X(glEnd) \
  X(glEndList) \
  X(glEvalCoord1d) \
  X(glEvalCoord1dv) \
  X(glEvalCoord1f) \
  X(glEvalCoord1fv) \
  X(glEvalCoord2d) \
  X(glEvalCoord2dv) \
  X(glEvalCoord2f) \
  X(glEvalCoord2fv) \
  X(glEvalMesh1) \
  X(glEvalMesh2) \
  X(glEvalPoint1) \
  X(glEvalPoint2) \
  X(glFeedbackBuffer) \
  X(glFinish) \
  X(glFlush) \
  X(glFogf) \
  X(glFogfv) \
  X(glFogi) \
  X(glFogiv) \
  X(glFrontFace) \
  X(glFrustum) \
  X(glGenLists) \
  X(glGenTextures) \
  X(glGetBooleanv) \
  X(glGetClipPlane) \
  X(glGetDoublev) \
  X(glGetError) \
  X(glGetFloatv) \
  X(glGetIntegerv) \
  X(glGetLightfv) \
  X(glGetLightiv) \
  X(glGetMapdv) \
  X(glGetMapfv) \
  X(glGetMapiv) \
  X(glGetMaterialfv) \
  X(glGetMaterialiv) \
  X(glGetPixelMapfv) \
  X(glGetPixelMapuiv) \
  X(glGetPixelMapusv) \
  X(glGetPointerv) \
  X(glGetPolygonStipple) \
  X(glGetString) \
  X(glGetTexEnvfv) \
  X(glGetTexEnviv) \
  X(glGetTexGendv) \
  X(glGetTexGenfv) \
  X(glGetTexGeniv) \
  X(glGetTexImage) \
  X(glGetTexLevelParameterfv) \
  X(glGetTexLevelParameteriv) \
  X(glGetTexParameterfv) \
  X(glGetTexParameteriv) \
  X(glHint) \
  X(glIndexMask) \
  X(glIndexPointer) \
  X(glIndexd) \
  X(glIndexdv) \
  X(glIndexf) \
  X(glIndexfv) \
  X(glIndexi) \
  X(glIndexiv) \
  X(glIndexs) \
  X(glIndexsv) \
  X(glIndexub) \
  X(glIndexubv) \
  X(glInitNames) \
  X(glInterleavedArrays) \
  X(glIsEnabled) \
  X(glIsList) \
  X(glIsTexture) \
  X(glLightModelf) \
  X(glLightModelfv) \
  X(glLightModeli) \
  X(glLightModeliv) \
  X(glLightf) \
  X(glLightfv) \
  X(glLighti) \
  X(glLightiv) \
  X(glLineStipple) \
  X(glLineWidth) \
  X(glListBase) \
  X(glLoadIdentity) \
  X(glLoadMatrixd) \
  X(glLoadMatrixf) \
  X(glLoadName) \
  X(glLogicOp) \
  X(glMap1d) \
  X(glMap1f) \
  X(glMap2d) \
  X(glMap2f) \
  X(glMapGrid1d) \
  X(glMapGrid1f) \
  X(glMapGrid2d) \
  X(glMapGrid2f) \
  X(glMaterialf) \
  X(glMaterialfv) \
  X(glMateriali) \
  X(glMaterialiv) \
  X(glMatrixMode) \
  X(glMultMatrixd) \
  X(glMultMatrixf) \
  X(glNewList) \
  X(glNormal3b) \
  X(glNormal3bv) \
  X(glNormal3d) \
  X(glNormal3dv) \
  X(glNormal3f) \
  X(glNormal3fv) \
  X(glNormal3i) \
  X(glNormal3iv) \
  X(glNormal3s) \
  X(glNormal3sv) \
  X(glNormalPointer) \
  X(glOrtho) \
  X(glPassThrough) \
  X(glPixelMapfv) \
  X(glPixelMapuiv) \
  X(glPixelMapusv) \
  X(glPixelStoref) \
  X(glPixelStorei) \
  X(glPixelTransferf) \
  X(glPixelTransferi) \
  X(glPixelZoom) \
  X(glPointSize) \
  X(glPolygonMode) \
  X(glPolygonOffset) \
  X(glPolygonStipple) \
  X(glPopAttrib) \
  X(glPopClientAttrib) \
  X(glPopMatrix) \
  X(glPopName) \
  X(glPrioritizeTextures) \
  X(glPushAttrib) \
  X(glPushClientAttrib) \
  X(glPushMatrix) \
  X(glPushName) \
  X(glRasterPos2d) \
  X(glRasterPos2dv) \
  X(glRasterPos2f) \
  X(glRasterPos2fv) \
  X(glRasterPos2i) \
  X(glRasterPos2iv) \
  X(glRasterPos2s) \
  X(glRasterPos2sv) \
  X(glRasterPos3d) \
  X(glRasterPos3dv) \
  X(glRasterPos3f) \
  X(glRasterPos3fv) \
  X(glRasterPos3i) \
  X(glRasterPos3iv) \
  X(glRasterPos3s) \
  X(glRasterPos3sv) \
  X(glRasterPos4d) \
  X(glRasterPos4dv) \
  X(glRasterPos4f) \
  X(glRasterPos4fv) \
  X(glRasterPos4i) \
  X(glRasterPos4iv) \
  X(glRasterPos4s) \
  X(glRasterPos4sv) \
  X(glReadBuffer) \
  X(glReadPixels) \
  X(glRectd) \
  X(glRectdv) \
  X(glRectf) \
  X(glRectfv) \
  X(glRecti) \
  X(glRectiv) \
  X(glRects) \
  X(glRectsv) \
  X(glRenderMode) \
  X(glRotated) \
  X(glRotatef) \
  X(glScaled) \
  X(glScalef) \
  X(glScissor) \
  X(glSelectBuffer) \
  X(glShadeModel) \
  X(glStencilFunc) \
  X(glStencilMask) \
  X(glStencilOp) \
  X(glTexCoord1d) \
  X(glTexCoord1dv) \
  X(glTexCoord1f) \
  X(glTexCoord1fv) \
  X(glTexCoord1i) \
  X(glTexCoord1iv) \
  X(glTexCoord1s) \
  X(glTexCoord1sv) \
  X(glTexCoord2d) \
  X(glTexCoord2dv) \
  X(glTexCoord2f) \
  X(glTexCoord2fv) \
  X(glTexCoord2i) \
  X(glTexCoord2iv) \
  X(glTexCoord2s) \
  X(glTexCoord2sv) \
  X(glTexCoord3d) \
  X(glTexCoord3dv) \
  X(glTexCoord3f) \
  X(glTexCoord3fv) \
  X(glTexCoord3i) \
  X(glTexCoord3iv) \
  X(glTexCoord3s) \
  X(glTexCoord3sv) \
  X(glTexCoord4d) \
  X(glTexCoord4dv) \
  X(glTexCoord4f) \
  X(glTexCoord4fv) \
  X(glTexCoord4i) \
  X(glTexCoord4iv) \
  X(glTexCoord4s) \
  X(glTexCoord4sv) \
  X(glTexCoordPointer) \
  X(glTexEnvf) \
  X(glTexEnvfv) \
  X(glTexEnvi) \
  X(glTexEnviv) \
  X(glTexGend) \
  X(glTexGendv) \
  X(glTexGenf) \
  X(glTexGenfv) \
  X(glTexGeni) \
  X(glTexGeniv) \
  X(glTexImage1D) \
  X(glTexImage2D) \
  X(glTexParameterf) \
  X(glTexParameterfv) \
  X(glTexParameteri) \
  X(glTexParameteriv) \
  X(glTexSubImage1D) \
  X(glTexSubImage2D) \
  X(glTranslated) \
  X(glTranslatef) \
  X(glVertex2d) \
  X(glVertex2dv) \
  X(glVertex2f) \
  X(glVertex2fv) \
  X(glVertex2i) \
  X(glVertex2iv) \
  X(glVertex2s) \
  X(glVertex2sv) \
  X(glVertex3d) \
  X(glVertex3dv) \
  X(glVertex3f) \
  X(glVertex3fv) \
  X(glVertex3i) \
  X(glVertex3iv) \
  X(glVertex3s) \
  X(glVertex3sv) \
  X(glVertex4d) \
  X(glVertex4dv) \
  X(glVertex4f) \
  X(glVertex4fv) \
  X(glVertex4i) \
  X(glVertex4iv) \
  X(glVertex4s) \
  X(glVertex4sv) \
  X(glVertexPointer) \
  X(glViewport) \

// GL_ARB_multitexture entry points.
#define KGL_ARB_MULTITEXTURE_FUNCTIONS(X) \
  X(glActiveTextureARB) \
  X(glClientActiveTextureARB) \
  X(glMultiTexCoord1dARB) \
  X(glMultiTexCoord1dvARB) \
  X(glMultiTexCoord1fARB) \
  X(glMultiTexCoord1fvARB) \
  X(glMultiTexCoord1iARB) \
  X(glMultiTexCoord1ivARB) \
  X(glMultiTexCoord1sARB) \
  X(glMultiTexCoord1svARB) \
  X(glMultiTexCoord2dARB) \
  X(glMultiTexCoord2dvARB) \
  X(glMultiTexCoord2fARB) \
  X(glMultiTexCoord2fvARB) \
  X(glMultiTexCoord2iARB) \
  X(glMultiTexCoord2ivARB) \
  X(glMultiTexCoord2sARB) \
  X(glMultiTexCoord2svARB) \
  X(glMultiTexCoord3dARB) \
  X(glMultiTexCoord3dvARB) \
  X(glMultiTexCoord3fARB) \
  X(glMultiTexCoord3fvARB) \
  X(glMultiTexCoord3iARB) \
  X(glMultiTexCoord3ivARB) \
  X(glMultiTexCoord3sARB) \
  X(glMultiTexCoord3svARB) \
  X(glMultiTexCoord4dARB) \
  X(glMultiTexCoord4dvARB) \
  X(glMultiTexCoord4fARB) \
  X(glMultiTexCoord4fvARB) \
  X(glMultiTexCoord4iARB) \
  X(glMultiTexCoord4ivARB) \
  X(glMultiTexCoord4sARB) \
  X(glMultiTexCoord4svARB) \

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

// The GLU functions the game uses.
#define KGL_GLU_FUNCTIONS(X) \
  X(gluBuild2DMipmaps) \
  X(gluErrorString) \
  X(gluGetString) \
  X(gluPerspective) \
  X(gluLookAt) \
  X(gluOrtho2D) \
  X(gluProject) \
  X(gluUnProject) \
  X(gluScaleImage) \

// clang-format on

namespace kgl {

#define KGL_DECLARE_POINTER(name) extern decltype(&::name) name;
KGL_GL11_FUNCTIONS(KGL_DECLARE_POINTER)
KGL_ARB_MULTITEXTURE_FUNCTIONS(KGL_DECLARE_POINTER)
KGL_GLU_FUNCTIONS(KGL_DECLARE_POINTER)
#undef KGL_DECLARE_POINTER
#define KGL_DECLARE_TYPED_POINTER(name, type) extern type name;
KGL_BUFFER_OBJECT_FUNCTIONS(KGL_DECLARE_TYPED_POINTER)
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

// True when the current context's extension string names Extension exactly
// (a whole space-separated word).
bool HasExtension(const char *Extension);

}  // namespace kgl

#ifndef KGL_BINDING_IMPLEMENTATION
// clang-format off
#define glAccum kgl::glAccum
#define glAlphaFunc kgl::glAlphaFunc
#define glAreTexturesResident kgl::glAreTexturesResident
#define glArrayElement kgl::glArrayElement
#define glBegin kgl::glBegin
#define glBindTexture kgl::glBindTexture
#define glBitmap kgl::glBitmap
#define glBlendFunc kgl::glBlendFunc
#define glCallList kgl::glCallList
#define glCallLists kgl::glCallLists
#define glClear kgl::glClear
#define glClearAccum kgl::glClearAccum
#define glClearColor kgl::glClearColor
#define glClearDepth kgl::glClearDepth
#define glClearIndex kgl::glClearIndex
#define glClearStencil kgl::glClearStencil
#define glClipPlane kgl::glClipPlane
#define glColor3b kgl::glColor3b
#define glColor3bv kgl::glColor3bv
#define glColor3d kgl::glColor3d
#define glColor3dv kgl::glColor3dv
#define glColor3f kgl::glColor3f
#define glColor3fv kgl::glColor3fv
#define glColor3i kgl::glColor3i
#define glColor3iv kgl::glColor3iv
#define glColor3s kgl::glColor3s
#define glColor3sv kgl::glColor3sv
#define glColor3ub kgl::glColor3ub
#define glColor3ubv kgl::glColor3ubv
#define glColor3ui kgl::glColor3ui
#define glColor3uiv kgl::glColor3uiv
#define glColor3us kgl::glColor3us
#define glColor3usv kgl::glColor3usv
#define glColor4b kgl::glColor4b
#define glColor4bv kgl::glColor4bv
#define glColor4d kgl::glColor4d
#define glColor4dv kgl::glColor4dv
#define glColor4f kgl::glColor4f
#define glColor4fv kgl::glColor4fv
#define glColor4i kgl::glColor4i
#define glColor4iv kgl::glColor4iv
#define glColor4s kgl::glColor4s
#define glColor4sv kgl::glColor4sv
#define glColor4ub kgl::glColor4ub
#define glColor4ubv kgl::glColor4ubv
#define glColor4ui kgl::glColor4ui
#define glColor4uiv kgl::glColor4uiv
#define glColor4us kgl::glColor4us
#define glColor4usv kgl::glColor4usv
#define glColorMask kgl::glColorMask
#define glColorMaterial kgl::glColorMaterial
#define glColorPointer kgl::glColorPointer
#define glCopyPixels kgl::glCopyPixels
#define glCopyTexImage1D kgl::glCopyTexImage1D
#define glCopyTexImage2D kgl::glCopyTexImage2D
#define glCopyTexSubImage1D kgl::glCopyTexSubImage1D
#define glCopyTexSubImage2D kgl::glCopyTexSubImage2D
#define glCullFace kgl::glCullFace
#define glDeleteLists kgl::glDeleteLists
#define glDeleteTextures kgl::glDeleteTextures
#define glDepthFunc kgl::glDepthFunc
#define glDepthMask kgl::glDepthMask
#define glDepthRange kgl::glDepthRange
#define glDisable kgl::glDisable
#define glDisableClientState kgl::glDisableClientState
#define glDrawArrays kgl::glDrawArrays
#define glDrawBuffer kgl::glDrawBuffer
#define glDrawElements kgl::glDrawElements
#define glDrawPixels kgl::glDrawPixels
#define glEdgeFlag kgl::glEdgeFlag
#define glEdgeFlagPointer kgl::glEdgeFlagPointer
#define glEdgeFlagv kgl::glEdgeFlagv
#define glEnable kgl::glEnable
#define glEnableClientState kgl::glEnableClientState
#define glEnd kgl::glEnd
#define glEndList kgl::glEndList
#define glEvalCoord1d kgl::glEvalCoord1d
#define glEvalCoord1dv kgl::glEvalCoord1dv
#define glEvalCoord1f kgl::glEvalCoord1f
#define glEvalCoord1fv kgl::glEvalCoord1fv
#define glEvalCoord2d kgl::glEvalCoord2d
#define glEvalCoord2dv kgl::glEvalCoord2dv
#define glEvalCoord2f kgl::glEvalCoord2f
#define glEvalCoord2fv kgl::glEvalCoord2fv
#define glEvalMesh1 kgl::glEvalMesh1
#define glEvalMesh2 kgl::glEvalMesh2
#define glEvalPoint1 kgl::glEvalPoint1
#define glEvalPoint2 kgl::glEvalPoint2
#define glFeedbackBuffer kgl::glFeedbackBuffer
#define glFinish kgl::glFinish
#define glFlush kgl::glFlush
#define glFogf kgl::glFogf
#define glFogfv kgl::glFogfv
#define glFogi kgl::glFogi
#define glFogiv kgl::glFogiv
#define glFrontFace kgl::glFrontFace
#define glFrustum kgl::glFrustum
#define glGenLists kgl::glGenLists
#define glGenTextures kgl::glGenTextures
#define glGetBooleanv kgl::glGetBooleanv
#define glGetClipPlane kgl::glGetClipPlane
#define glGetDoublev kgl::glGetDoublev
#define glGetError kgl::glGetError
#define glGetFloatv kgl::glGetFloatv
#define glGetIntegerv kgl::glGetIntegerv
#define glGetLightfv kgl::glGetLightfv
#define glGetLightiv kgl::glGetLightiv
#define glGetMapdv kgl::glGetMapdv
#define glGetMapfv kgl::glGetMapfv
#define glGetMapiv kgl::glGetMapiv
#define glGetMaterialfv kgl::glGetMaterialfv
#define glGetMaterialiv kgl::glGetMaterialiv
#define glGetPixelMapfv kgl::glGetPixelMapfv
#define glGetPixelMapuiv kgl::glGetPixelMapuiv
#define glGetPixelMapusv kgl::glGetPixelMapusv
#define glGetPointerv kgl::glGetPointerv
#define glGetPolygonStipple kgl::glGetPolygonStipple
#define glGetString kgl::glGetString
#define glGetTexEnvfv kgl::glGetTexEnvfv
#define glGetTexEnviv kgl::glGetTexEnviv
#define glGetTexGendv kgl::glGetTexGendv
#define glGetTexGenfv kgl::glGetTexGenfv
#define glGetTexGeniv kgl::glGetTexGeniv
#define glGetTexImage kgl::glGetTexImage
#define glGetTexLevelParameterfv kgl::glGetTexLevelParameterfv
#define glGetTexLevelParameteriv kgl::glGetTexLevelParameteriv
#define glGetTexParameterfv kgl::glGetTexParameterfv
#define glGetTexParameteriv kgl::glGetTexParameteriv
#define glHint kgl::glHint
#define glIndexMask kgl::glIndexMask
#define glIndexPointer kgl::glIndexPointer
#define glIndexd kgl::glIndexd
#define glIndexdv kgl::glIndexdv
#define glIndexf kgl::glIndexf
#define glIndexfv kgl::glIndexfv
#define glIndexi kgl::glIndexi
#define glIndexiv kgl::glIndexiv
#define glIndexs kgl::glIndexs
#define glIndexsv kgl::glIndexsv
#define glIndexub kgl::glIndexub
#define glIndexubv kgl::glIndexubv
#define glInitNames kgl::glInitNames
#define glInterleavedArrays kgl::glInterleavedArrays
#define glIsEnabled kgl::glIsEnabled
#define glIsList kgl::glIsList
#define glIsTexture kgl::glIsTexture
#define glLightModelf kgl::glLightModelf
#define glLightModelfv kgl::glLightModelfv
#define glLightModeli kgl::glLightModeli
#define glLightModeliv kgl::glLightModeliv
#define glLightf kgl::glLightf
#define glLightfv kgl::glLightfv
#define glLighti kgl::glLighti
#define glLightiv kgl::glLightiv
#define glLineStipple kgl::glLineStipple
#define glLineWidth kgl::glLineWidth
#define glListBase kgl::glListBase
#define glLoadIdentity kgl::glLoadIdentity
#define glLoadMatrixd kgl::glLoadMatrixd
#define glLoadMatrixf kgl::glLoadMatrixf
#define glLoadName kgl::glLoadName
#define glLogicOp kgl::glLogicOp
#define glMap1d kgl::glMap1d
#define glMap1f kgl::glMap1f
#define glMap2d kgl::glMap2d
#define glMap2f kgl::glMap2f
#define glMapGrid1d kgl::glMapGrid1d
#define glMapGrid1f kgl::glMapGrid1f
#define glMapGrid2d kgl::glMapGrid2d
#define glMapGrid2f kgl::glMapGrid2f
#define glMaterialf kgl::glMaterialf
#define glMaterialfv kgl::glMaterialfv
#define glMateriali kgl::glMateriali
#define glMaterialiv kgl::glMaterialiv
#define glMatrixMode kgl::glMatrixMode
#define glMultMatrixd kgl::glMultMatrixd
#define glMultMatrixf kgl::glMultMatrixf
#define glNewList kgl::glNewList
#define glNormal3b kgl::glNormal3b
#define glNormal3bv kgl::glNormal3bv
#define glNormal3d kgl::glNormal3d
#define glNormal3dv kgl::glNormal3dv
#define glNormal3f kgl::glNormal3f
#define glNormal3fv kgl::glNormal3fv
#define glNormal3i kgl::glNormal3i
#define glNormal3iv kgl::glNormal3iv
#define glNormal3s kgl::glNormal3s
#define glNormal3sv kgl::glNormal3sv
#define glNormalPointer kgl::glNormalPointer
#define glOrtho kgl::glOrtho
#define glPassThrough kgl::glPassThrough
#define glPixelMapfv kgl::glPixelMapfv
#define glPixelMapuiv kgl::glPixelMapuiv
#define glPixelMapusv kgl::glPixelMapusv
#define glPixelStoref kgl::glPixelStoref
#define glPixelStorei kgl::glPixelStorei
#define glPixelTransferf kgl::glPixelTransferf
#define glPixelTransferi kgl::glPixelTransferi
#define glPixelZoom kgl::glPixelZoom
#define glPointSize kgl::glPointSize
#define glPolygonMode kgl::glPolygonMode
#define glPolygonOffset kgl::glPolygonOffset
#define glPolygonStipple kgl::glPolygonStipple
#define glPopAttrib kgl::glPopAttrib
#define glPopClientAttrib kgl::glPopClientAttrib
#define glPopMatrix kgl::glPopMatrix
#define glPopName kgl::glPopName
#define glPrioritizeTextures kgl::glPrioritizeTextures
#define glPushAttrib kgl::glPushAttrib
#define glPushClientAttrib kgl::glPushClientAttrib
#define glPushMatrix kgl::glPushMatrix
#define glPushName kgl::glPushName
#define glRasterPos2d kgl::glRasterPos2d
#define glRasterPos2dv kgl::glRasterPos2dv
#define glRasterPos2f kgl::glRasterPos2f
#define glRasterPos2fv kgl::glRasterPos2fv
#define glRasterPos2i kgl::glRasterPos2i
#define glRasterPos2iv kgl::glRasterPos2iv
#define glRasterPos2s kgl::glRasterPos2s
#define glRasterPos2sv kgl::glRasterPos2sv
#define glRasterPos3d kgl::glRasterPos3d
#define glRasterPos3dv kgl::glRasterPos3dv
#define glRasterPos3f kgl::glRasterPos3f
#define glRasterPos3fv kgl::glRasterPos3fv
#define glRasterPos3i kgl::glRasterPos3i
#define glRasterPos3iv kgl::glRasterPos3iv
#define glRasterPos3s kgl::glRasterPos3s
#define glRasterPos3sv kgl::glRasterPos3sv
#define glRasterPos4d kgl::glRasterPos4d
#define glRasterPos4dv kgl::glRasterPos4dv
#define glRasterPos4f kgl::glRasterPos4f
#define glRasterPos4fv kgl::glRasterPos4fv
#define glRasterPos4i kgl::glRasterPos4i
#define glRasterPos4iv kgl::glRasterPos4iv
#define glRasterPos4s kgl::glRasterPos4s
#define glRasterPos4sv kgl::glRasterPos4sv
#define glReadBuffer kgl::glReadBuffer
#define glReadPixels kgl::glReadPixels
#define glRectd kgl::glRectd
#define glRectdv kgl::glRectdv
#define glRectf kgl::glRectf
#define glRectfv kgl::glRectfv
#define glRecti kgl::glRecti
#define glRectiv kgl::glRectiv
#define glRects kgl::glRects
#define glRectsv kgl::glRectsv
#define glRenderMode kgl::glRenderMode
#define glRotated kgl::glRotated
#define glRotatef kgl::glRotatef
#define glScaled kgl::glScaled
#define glScalef kgl::glScalef
#define glScissor kgl::glScissor
#define glSelectBuffer kgl::glSelectBuffer
#define glShadeModel kgl::glShadeModel
#define glStencilFunc kgl::glStencilFunc
#define glStencilMask kgl::glStencilMask
#define glStencilOp kgl::glStencilOp
#define glTexCoord1d kgl::glTexCoord1d
#define glTexCoord1dv kgl::glTexCoord1dv
#define glTexCoord1f kgl::glTexCoord1f
#define glTexCoord1fv kgl::glTexCoord1fv
#define glTexCoord1i kgl::glTexCoord1i
#define glTexCoord1iv kgl::glTexCoord1iv
#define glTexCoord1s kgl::glTexCoord1s
#define glTexCoord1sv kgl::glTexCoord1sv
#define glTexCoord2d kgl::glTexCoord2d
#define glTexCoord2dv kgl::glTexCoord2dv
#define glTexCoord2f kgl::glTexCoord2f
#define glTexCoord2fv kgl::glTexCoord2fv
#define glTexCoord2i kgl::glTexCoord2i
#define glTexCoord2iv kgl::glTexCoord2iv
#define glTexCoord2s kgl::glTexCoord2s
#define glTexCoord2sv kgl::glTexCoord2sv
#define glTexCoord3d kgl::glTexCoord3d
#define glTexCoord3dv kgl::glTexCoord3dv
#define glTexCoord3f kgl::glTexCoord3f
#define glTexCoord3fv kgl::glTexCoord3fv
#define glTexCoord3i kgl::glTexCoord3i
#define glTexCoord3iv kgl::glTexCoord3iv
#define glTexCoord3s kgl::glTexCoord3s
#define glTexCoord3sv kgl::glTexCoord3sv
#define glTexCoord4d kgl::glTexCoord4d
#define glTexCoord4dv kgl::glTexCoord4dv
#define glTexCoord4f kgl::glTexCoord4f
#define glTexCoord4fv kgl::glTexCoord4fv
#define glTexCoord4i kgl::glTexCoord4i
#define glTexCoord4iv kgl::glTexCoord4iv
#define glTexCoord4s kgl::glTexCoord4s
#define glTexCoord4sv kgl::glTexCoord4sv
#define glTexCoordPointer kgl::glTexCoordPointer
#define glTexEnvf kgl::glTexEnvf
#define glTexEnvfv kgl::glTexEnvfv
#define glTexEnvi kgl::glTexEnvi
#define glTexEnviv kgl::glTexEnviv
#define glTexGend kgl::glTexGend
#define glTexGendv kgl::glTexGendv
#define glTexGenf kgl::glTexGenf
#define glTexGenfv kgl::glTexGenfv
#define glTexGeni kgl::glTexGeni
#define glTexGeniv kgl::glTexGeniv
#define glTexImage1D kgl::glTexImage1D
#define glTexImage2D kgl::glTexImage2D
#define glTexParameterf kgl::glTexParameterf
#define glTexParameterfv kgl::glTexParameterfv
#define glTexParameteri kgl::glTexParameteri
#define glTexParameteriv kgl::glTexParameteriv
#define glTexSubImage1D kgl::glTexSubImage1D
#define glTexSubImage2D kgl::glTexSubImage2D
#define glTranslated kgl::glTranslated
#define glTranslatef kgl::glTranslatef
#define glVertex2d kgl::glVertex2d
#define glVertex2dv kgl::glVertex2dv
#define glVertex2f kgl::glVertex2f
#define glVertex2fv kgl::glVertex2fv
#define glVertex2i kgl::glVertex2i
#define glVertex2iv kgl::glVertex2iv
#define glVertex2s kgl::glVertex2s
#define glVertex2sv kgl::glVertex2sv
#define glVertex3d kgl::glVertex3d
#define glVertex3dv kgl::glVertex3dv
#define glVertex3f kgl::glVertex3f
#define glVertex3fv kgl::glVertex3fv
#define glVertex3i kgl::glVertex3i
#define glVertex3iv kgl::glVertex3iv
#define glVertex3s kgl::glVertex3s
#define glVertex3sv kgl::glVertex3sv
#define glVertex4d kgl::glVertex4d
#define glVertex4dv kgl::glVertex4dv
#define glVertex4f kgl::glVertex4f
#define glVertex4fv kgl::glVertex4fv
#define glVertex4i kgl::glVertex4i
#define glVertex4iv kgl::glVertex4iv
#define glVertex4s kgl::glVertex4s
#define glVertex4sv kgl::glVertex4sv
#define glVertexPointer kgl::glVertexPointer
#define glViewport kgl::glViewport
#define glActiveTextureARB kgl::glActiveTextureARB
#define glClientActiveTextureARB kgl::glClientActiveTextureARB
#define glMultiTexCoord1dARB kgl::glMultiTexCoord1dARB
#define glMultiTexCoord1dvARB kgl::glMultiTexCoord1dvARB
#define glMultiTexCoord1fARB kgl::glMultiTexCoord1fARB
#define glMultiTexCoord1fvARB kgl::glMultiTexCoord1fvARB
#define glMultiTexCoord1iARB kgl::glMultiTexCoord1iARB
#define glMultiTexCoord1ivARB kgl::glMultiTexCoord1ivARB
#define glMultiTexCoord1sARB kgl::glMultiTexCoord1sARB
#define glMultiTexCoord1svARB kgl::glMultiTexCoord1svARB
#define glMultiTexCoord2dARB kgl::glMultiTexCoord2dARB
#define glMultiTexCoord2dvARB kgl::glMultiTexCoord2dvARB
#define glMultiTexCoord2fARB kgl::glMultiTexCoord2fARB
#define glMultiTexCoord2fvARB kgl::glMultiTexCoord2fvARB
#define glMultiTexCoord2iARB kgl::glMultiTexCoord2iARB
#define glMultiTexCoord2ivARB kgl::glMultiTexCoord2ivARB
#define glMultiTexCoord2sARB kgl::glMultiTexCoord2sARB
#define glMultiTexCoord2svARB kgl::glMultiTexCoord2svARB
#define glMultiTexCoord3dARB kgl::glMultiTexCoord3dARB
#define glMultiTexCoord3dvARB kgl::glMultiTexCoord3dvARB
#define glMultiTexCoord3fARB kgl::glMultiTexCoord3fARB
#define glMultiTexCoord3fvARB kgl::glMultiTexCoord3fvARB
#define glMultiTexCoord3iARB kgl::glMultiTexCoord3iARB
#define glMultiTexCoord3ivARB kgl::glMultiTexCoord3ivARB
#define glMultiTexCoord3sARB kgl::glMultiTexCoord3sARB
#define glMultiTexCoord3svARB kgl::glMultiTexCoord3svARB
#define glMultiTexCoord4dARB kgl::glMultiTexCoord4dARB
#define glMultiTexCoord4dvARB kgl::glMultiTexCoord4dvARB
#define glMultiTexCoord4fARB kgl::glMultiTexCoord4fARB
#define glMultiTexCoord4fvARB kgl::glMultiTexCoord4fvARB
#define glMultiTexCoord4iARB kgl::glMultiTexCoord4iARB
#define glMultiTexCoord4ivARB kgl::glMultiTexCoord4ivARB
#define glMultiTexCoord4sARB kgl::glMultiTexCoord4sARB
#define glMultiTexCoord4svARB kgl::glMultiTexCoord4svARB
#define glBindBuffer kgl::glBindBuffer
#define glBufferData kgl::glBufferData
#define glBufferSubData kgl::glBufferSubData
#define glDeleteBuffers kgl::glDeleteBuffers
#define glGenBuffers kgl::glGenBuffers
#define glIsBuffer kgl::glIsBuffer
#define gluBuild2DMipmaps kgl::gluBuild2DMipmaps
#define gluErrorString kgl::gluErrorString
#define gluGetString kgl::gluGetString
#define gluPerspective kgl::gluPerspective
#define gluLookAt kgl::gluLookAt
#define gluOrtho2D kgl::gluOrtho2D
#define gluProject kgl::gluProject
#define gluUnProject kgl::gluUnProject
#define gluScaleImage kgl::gluScaleImage
// clang-format on
#endif  // KGL_BINDING_IMPLEMENTATION
