// Owners of OpenGL names: a texture, a range of display lists, or a buffer object. Each
// deletes its name when it is destroyed or given another one, provided OpenGL is still
// loaded; the context the name was made in must be current then. Move-only. Main thread
// only.
#pragma once

#include <utility>

#include "platform/GL.h"

class TGLTexture {
 public:
  TGLTexture() = default;
  explicit TGLTexture(GLuint Name) : FName(Name) {}
  ~TGLTexture() { Reset(); }
  TGLTexture(TGLTexture &&Other) noexcept : FName(Other.Release()) {}
  TGLTexture &operator=(TGLTexture &&Other) noexcept {
    if (this != &Other) Reset(Other.Release());
    return *this;
  }
  TGLTexture(const TGLTexture &) = delete;
  TGLTexture &operator=(const TGLTexture &) = delete;

  // Deletes the current texture (if any) and asks OpenGL for a new name. A name of 0
  // raises EInvalidOperation "Failed to create texture". Does not bind it.
  void Generate();
  // A new texture (as Generate) already bound to GL_TEXTURE_2D.
  static TGLTexture CreateBound();
  // Deletes the current texture (if any) and takes NewName.
  void Reset(GLuint NewName = 0) {
    if (FName != 0 && glDeleteTextures != nullptr) glDeleteTextures(1, &FName);
    FName = NewName;
  }
  // Gives the name up without deleting it.
  GLuint Release() { return std::exchange(FName, 0); }

  GLuint Name() const { return FName; }
  operator GLuint() const { return FName; }  // 0 while there is none

 private:
  GLuint FName = 0;
};

class TGLDisplayList {
 public:
  TGLDisplayList() = default;
  // Takes Range consecutive lists starting at Base.
  explicit TGLDisplayList(GLuint Base, GLsizei Range = 1) : FName(Base), FRange(Range) {}
  ~TGLDisplayList() { Reset(); }
  TGLDisplayList(TGLDisplayList &&Other) noexcept : FName(Other.FName), FRange(Other.FRange) { Other.FName = 0; }
  TGLDisplayList &operator=(TGLDisplayList &&Other) noexcept {
    if (this != &Other) {
      Reset(Other.FName, Other.FRange);
      Other.FName = 0;
    }
    return *this;
  }
  TGLDisplayList(const TGLDisplayList &) = delete;
  TGLDisplayList &operator=(const TGLDisplayList &) = delete;

  // Deletes the current lists (if any) and asks OpenGL for Range new ones; the result is
  // 0 when OpenGL gave none (no current context, or out of names).
  GLuint Generate(GLsizei Range = 1);
  void Reset(GLuint Base = 0, GLsizei Range = 1) {
    if (FName != 0 && glDeleteLists != nullptr) glDeleteLists(FName, FRange);
    FName = Base;
    FRange = Range;
  }
  GLuint Release() { return std::exchange(FName, 0); }

  GLuint Name() const { return FName; }
  GLsizei Range() const { return FRange; }
  operator GLuint() const { return FName; }  // the first list; 0 while there is none

 private:
  GLuint FName = 0;
  GLsizei FRange = 1;
};

// A buffer object (kgl::BufferObjects must be set to make one).
class TGLBuffer {
 public:
  TGLBuffer() = default;
  ~TGLBuffer() { Reset(); }
  TGLBuffer(TGLBuffer &&Other) noexcept : FName(Other.Release()) {}
  TGLBuffer &operator=(TGLBuffer &&Other) noexcept {
    if (this != &Other) Reset(Other.Release());
    return *this;
  }
  TGLBuffer(const TGLBuffer &) = delete;
  TGLBuffer &operator=(const TGLBuffer &) = delete;

  // Deletes the current buffer (if any) and asks OpenGL for a new name; 0 when OpenGL gave
  // none (no buffer objects, no current context).
  GLuint Generate();
  void Reset(GLuint NewName = 0) {
    if (FName != 0 && glDeleteBuffers != nullptr) glDeleteBuffers(1, &FName);
    FName = NewName;
  }
  GLuint Release() { return std::exchange(FName, 0); }

  GLuint Name() const { return FName; }
  operator GLuint() const { return FName; }  // 0 while there is none

 private:
  GLuint FName = 0;
};
