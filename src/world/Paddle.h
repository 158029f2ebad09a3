// A paddle: a spinning translucent puck that moves across the tube in its plane. Paddle 0
// guards the near end (z = -10) and follows the cursor keys unless the computer plays it;
// paddle 1 guards the far end (z = +10) and is always the computer's. The computer predicts
// where the ball will cross the paddle's plane, bouncing its prediction off the wall, but
// sees the ball through error factors redrawn at every bounce.
//
// Units: world units, milliseconds, units per ms, radians. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "engine/Geometry.h"
#include "engine/KeltoEngine.h"
#include "options/KeltoOptions.h"

// Indexed by the paddle's index, then by the model detail.
inline constexpr std::array<std::array<int, 4>, 2> PaddleSlices = {{{16, 32, 64, 256}, {12, 24, 48, 192}}};
inline constexpr std::array<std::array<int, 4>, 2> PaddleRings = {{{2, 4, 8, 64}, {2, 3, 6, 48}}};
// The lights that may cast a paddle's light spot: the three behind its own end.
inline constexpr std::array<std::array<int, 2>, 2> PaddleLightRange = {{{3, 5}, {0, 2}}};

// Full speed of a paddle, keys and computer alike, units per ms.
inline constexpr float PaddleSpeed = 0.015f;

class TPaddle : public T3DObject {
 public:
  // Index 0 near end, 1 far end. Loads "Data\Paddle.bmp" and "Data\PaddleLight.tga" and
  // builds the puck; needs a current OpenGL context.
  explicit TPaddle(int Index);
  // Physics only: no textures, no mesh, no OpenGL.
  struct TPhysicsOnly {};
  TPaddle(int Index, TPhysicsOnly);
  ~TPaddle() override;

  // Back in the middle of its end, standing still, with fresh error factors.
  void Reset() override;
  // Keeps the centre within 7.7 units of the axis (wall radius - radius - half thickness):
  // a paddle about to cross that circle is given the velocity that slides it along it.
  void DetectCollision(TDetectionInfo &Info) override;
  void Move(float DeltaTime) override;
  // The computer's aim; stops both paddles once the point is over.
  void Control(float DeltaTime) override;
  void Render() override;

  // Fills the puck for a paddle index: (K+1)S + 2 vertices, (2K+2)S triangles.
  static void FillMesh(TTriangleMesh &Mesh, int Index, TModelDetail Detail, float Radius, float HalfThickness);
  // The light of this paddle's range nearest to its centre (the first wins ties).
  int NearestLight() const;

  float FFriction = 0.5f;
  float FHalfThickness = 0.3f;
  float FRadius = 2.0f;  // of the flat faces; the rounded rim reaches 2.3
  TVector3 FVelocity{};  // units per ms; z stays 0
  uint8_t FIndex = 0;
  bool ComputerControlled = false;
  float FAngularSpeed = 0.002f;  // radians per ms about +z
  float FAngle = 0;              // radians, never reset
  TGLTexture FTexture;
  TVector3 FVelocityError{1, 1, 1};  // factors on the ball's perceived velocity
  TVector3 FPositionError{1, 1, 1};  // factors on the ball's perceived position
  TGLTexture FLightTexture;

 private:
  // Radius within which the centre stays: 7.7 in the standard arena.
  float FreeRadius() const;
};
