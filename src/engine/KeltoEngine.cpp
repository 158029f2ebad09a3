#include "engine/KeltoEngine.h"

#include "engine/Textures.h"
#include "platform/Exceptions.h"

TMatrix4 TCamera::GetViewMatrix() const {
  // Rows Right, Up, Back, transposed: the columns are the axes, so V * R projects V on them.
  TMatrix3 R = {Right.x, Right.y, Right.z, Up.x, Up.y, Up.z, Back.x, Back.y, Back.z};
  Mat3Transpose(R);
  const TVector3 T = Vec3Negate(Vec3Transform3(Position, R));
  return Mat4FromMat3(R, T);
}

TBasicSystem::TBasicSystem(TKeltoCallback *ACallback) : Callback(ACallback) { Camera = std::make_unique<TCamera>(); }

TBasicSystem::~TBasicSystem() { Camera.reset(); }

const TClassInfo &TBasicSystem::StaticClassInfo() {
  static const TClassInfo Info{"TBasicSystem", &TObject::StaticClassInfo(), {}, {}};
  return Info;
}

void TBasicSystem::CreateTexture(GLuint &Texture, const std::string &FileName) {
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
  const TTextureFilter Filter = TextureFilter(CurrentTextureFiltering());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter.MagFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter.MinFilter);
  LoadTextureFile(FileName, Filter.BuildMipmaps);
}

void TDetectionInfo::Reset() {
  NewVelocity = {0, 0, 0};
  NewSpin = {0, 0, 0};
  VelocityTarget = nullptr;
  SpinTarget = nullptr;
  HeldVelocityTarget = nullptr;
  NewHeldVelocity = {0, 0, 0};
  OnCollision = nullptr;
  SetCollisionInfo(nullptr);
}

void TDetectionInfo::ApplyResponse() {
  if (VelocityTarget != nullptr) *VelocityTarget = NewVelocity;
  if (SpinTarget != nullptr) *SpinTarget = NewSpin;
  if (HeldVelocityTarget != nullptr) *HeldVelocityTarget = NewHeldVelocity;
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
