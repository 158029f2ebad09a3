/*
 * Each Generate deletes the held name through Reset before asking OpenGL for another, and checks
 * that the entry point is loaded before calling it.
 */
#include "engine/GLNames.h"

#include "sim/Exceptions.h"

void TGLTexture::Generate() {
  Reset();
  GLuint Name = 0;
  if (glGenTextures != nullptr) glGenTextures(1, &Name);
  // Name stays 0 both when glGenTextures is not loaded and when it gives nothing, so either case
  // throws.
  if (Name == 0) throw EInvalidOperation("Failed to create texture");
  FName = Name;
}

TGLTexture TGLTexture::CreateBound() {
  TGLTexture Texture;
  Texture.Generate();
  glBindTexture(GL_TEXTURE_2D, Texture.Name());
  return Texture;
}

GLuint TGLDisplayList::Generate(GLsizei Range) {
  Reset();
  const GLuint Base = glGenLists != nullptr ? glGenLists(Range) : 0;
  FName = Base;
  FRange = Range;
  return Base;
}

GLuint TGLBuffer::Generate() {
  Reset();
  GLuint Name = 0;
  if (kgl::BufferObjects && glGenBuffers != nullptr) glGenBuffers(1, &Name);
  FName = Name;
  return Name;
}
