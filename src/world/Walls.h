// The arena as it is drawn: the inside of the world's tube (sim/Wall.h). TWallView owns the
// tube's and the near mouth's meshes, the wall, light-map and shadow textures, and draws the
// wall with its light map and the ball's flat shadows. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <utility>

#include "sim/Geometry.h"
#include "engine/KeltoEngine.h"
#include "engine/TriangleMeshes.h"
#include "options/KeltoOptions.h"
#include "platform/Component.h"
#include "sim/Wall.h"

class TBall;
class TLights;

// Segments per sixth of the circumference, and per third of the tube's length.
inline constexpr std::array<int, 4> WallSectorSegments = {4, 8, 16, 64};
inline constexpr std::array<int, 4> WallThirdSegments = {1, 2, 4, 32};

// The corners of a ball's flat shadow as (cos, sin) pairs; 0.707 is kept as written.
inline constexpr std::array<std::pair<float, float>, 8> ShadowOctagon = {{
    {1.0f, 0.0f},
    {0.707f, -0.707f},
    {0.0f, -1.0f},
    {-0.707f, -0.707f},
    {-1.0f, 0.0f},
    {-0.707f, 0.707f},
    {0.0f, 1.0f},
    {0.707f, 0.707f},
}};

class TWallView : public TObject {
 public:
  // For the arena Arena (its radius and length are kept): loads "Data\Wall.bmp",
  // "Data\BallShadow.bmp", "Data\WallLight.bmp" and builds and uploads the meshes
  // (BuildMeshes); needs a current OpenGL context. A texture name of 0 raises
  // EInvalidOperation "Failed to create texture"; a bad file raises the loader's error.
  explicit TWallView(const TWall &Arena);
  ~TWallView() override;

  // Tube, Ball's flat shadows from Lights (Shadows option), then the dark ring at the near
  // mouth. Expects the camera's modelview matrix, depth test and back-face culling on.
  void Render(const TBall &Ball, const TLights &Lights);

  // Fill the meshes for a detail level (no OpenGL involved; uploading is the caller's).
  // The tube has 36(A+1) vertices and 36A triangles (one row of quads per third along the
  // flat length), the ring 12(A+1) and 12A.
  static void FillTubeMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius, float HalfLength);
  static void FillRingMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius, float HalfLength);

  // Moves Q outward along the ray from the light L through Q onto the cylinder of radius
  // Radius (x and y only). A ray within one unit of running along the axis sends Q to
  // z = +50 or -50 instead. L must lie inside the cylinder.
  static TVector3 ProjectOntoWall(const TVector3 &Q, const TVector3 &L, float Radius);

  float FRadius = 10.0f;     // world units
  float FHalfLength = 13.0f; // the tube spans z in [-FHalfLength, FHalfLength]
  std::unique_ptr<TTriangleMesh> FTubeMesh;
  std::unique_ptr<TTriangleMesh> FRingMesh;
  TGLTexture FWallTexture;
  TGLTexture FShadowTexture;
  TGLTexture FLightTexture;

  // Fills and uploads both meshes for the stored model detail; they keep no arrays.
  void BuildMeshes();

 private:
  void RenderBallShadows(const TBall &Ball, const TLights &Lights);
};
