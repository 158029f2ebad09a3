/*
 * Implements the base system's texture creation and the abstract moving-object base. Both
 * CreateTexture overloads get a name, bind it to GL_TEXTURE_2D, then call LoadTexture, which sets
 * the bound texture's filters from the option in force and only then reads and uploads the file.
 * Every T3DObject operation throws EAbstractError until a descendant overrides it.
 */
#include "engine/KeltoEngine.h"

#include "engine/Textures.h"
#include "sim/Exceptions.h"

TBasicSystem::TBasicSystem(TKeltoCallback *ACallback) : Callback(ACallback) { Camera = std::make_unique<TCamera>(); }

TBasicSystem::~TBasicSystem() { Camera.reset(); }

const TClassInfo &TBasicSystem::StaticClassInfo() {
  static const TClassInfo Info{"TBasicSystem", &TObject::StaticClassInfo(), {}, {}};
  return Info;
}

void TBasicSystem::CreateTexture(GLuint &Texture, const std::string &FileName) {
  // Cleared first so that a missing glGenTextures leaves 0 here and the check below throws.
  Texture = 0;
  if (glGenTextures != nullptr) glGenTextures(1, &Texture);
  if (Texture == 0) throw EInvalidOperation("Failed to create texture");
  glBindTexture(GL_TEXTURE_2D, Texture);
  LoadTexture(FileName);
}

void TBasicSystem::CreateTexture(TGLTexture &Texture, const std::string &FileName) {
  Texture.Generate();
  glBindTexture(GL_TEXTURE_2D, Texture.Name());
  LoadTexture(FileName);
}

void TBasicSystem::LoadTexture(const std::string &FileName) {
  // The option is read at each call, so a changed TextureFiltering affects only textures loaded
  // afterwards; already loaded ones keep their filters.
  const TTextureFilter Filter = TextureFilter(CurrentTextureFiltering());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter.MagFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter.MinFilter);
  LoadTextureFile(FileName, Filter.BuildMipmaps);
}

T3DObject::T3DObject() { FMesh = std::make_unique<TTriangleMesh>(); }

T3DObject::~T3DObject() { FMesh.reset(); }

namespace {
[[noreturn]] void AbstractError() { throw EAbstractError("Abstract Error"); }
}  // namespace

void T3DObject::DetectCollision(TDetectionInfo &Info) { AbstractError(); }
void T3DObject::Move(float DeltaTime) { AbstractError(); }
void T3DObject::Control(float DeltaTime) { AbstractError(); }
void T3DObject::Render() { AbstractError(); }
void T3DObject::Reset() { AbstractError(); }
