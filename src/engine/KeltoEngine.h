// The base objects of the game world: the base system (camera, the frame's projection and
// view matrices, texture creation), the free-flying camera, the moving-object base class
// and the collision record one simulation sub-step passes between the moving objects.
//
// Times are milliseconds of game time, distances world units. Main thread only; texture
// operations need a current OpenGL context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GLNames.h"
#include "sim/Camera.h"
#include "sim/Detection.h"
#include "sim/Geometry.h"
#include "engine/TriangleMeshes.h"
#include "platform/Component.h"

class TSystem;

// How the game window is handed to the game system (the window derives its own).
class TKeltoCallback : public TObject {
 public:
  virtual void Notify() {}
  // The options of the game system that the new one replaces when the window is rebuilt
  // (so that what the console changed survives); nullptr at start-up.
  virtual const std::vector<uint8_t> *CarriedOptions() const { return nullptr; }
};

// The base of the game system.
class TBasicSystem : public TObject {
 public:
  // Callback is kept, not owned.
  explicit TBasicSystem(TKeltoCallback *ACallback);
  ~TBasicSystem() override;
  TBasicSystem(const TBasicSystem &) = delete;
  TBasicSystem &operator=(const TBasicSystem &) = delete;
  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  // Sets the OpenGL state once per context; nothing here.
  virtual void InitGL() {}

  // Generates a texture name into Texture, binds it to GL_TEXTURE_2D and loads FileName
  // into it with LoadTexture. A name of 0 raises EInvalidOperation "Failed to create
  // texture"; a failed load leaves the new name in Texture and raises the loader's error.
  static void CreateTexture(GLuint &Texture, const std::string &FileName);
  static void CreateTexture(TGLTexture &Texture, const std::string &FileName);
  // Loads FileName into the texture bound to GL_TEXTURE_2D, filtered (and mipmapped) as
  // the TextureFiltering option says at this moment (the default without options).
  // A name ending in ".tga" in any letter case is read as TGA, anything else as BMP.
  static void LoadTexture(const std::string &FileName);

  std::unique_ptr<TCamera> Camera;
  TMatrix4 ProjectionMatrix{};  // OpenGL's projection after the last resize; zero before
  TMatrix4 ViewMatrix{};        // the camera's view matrix of the frame being drawn
  TKeltoCallback *Callback;     // not owned
};

// The moving objects (ball, paddles). The operations a descendant does not override
// raise EAbstractError.
class T3DObject : public TObject {
 public:
  T3DObject();
  ~T3DObject() override;
  T3DObject(const T3DObject &) = delete;
  T3DObject &operator=(const T3DObject &) = delete;

  // Called once per sub-step before anything moves: records a collision within
  // Info.Time, if any.
  virtual void DetectCollision(TDetectionInfo &Info);
  // Advances the object by DeltaTime ms.
  virtual void Move(float DeltaTime);
  // Steering after the move; only for a DeltaTime other than 0.
  virtual void Control(float DeltaTime);
  virtual void Render();
  // Back to the start state.
  virtual void Reset();

  std::unique_ptr<TTriangleMesh> FMesh;  // created empty
  TVector3 FPosition{};                  // the object's centre, world coordinates
};
