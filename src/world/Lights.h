// The six lights set into the tube wall, three beyond each paddle. They are never handed
// to OpenGL's lighting: their positions drive the flares drawn here, the light spots on
// the paddles, the ball's flat shadows on the wall and its stencil shadow volumes.
//
// Main thread only; the constructor needs a current rendering context.
#pragma once

#include "sim/Geometry.h"
#include "engine/GLNames.h"
#include "engine/KeltoEngine.h"
#include "engine/TriangleMeshes.h"

#include <array>
#include <cstdint>
#include <vector>

class TLights {
 public:
  // Loads "Data\Light.bmp"; raises "Failed to create texture" or the loader's error.
  TLights();
  virtual ~TLights() = default;
  TLights(const TLights &) = delete;
  TLights &operator=(const TLights &) = delete;

  static constexpr int LightCount() { return 6; }
  // No range check: I must be 0..5.
  void GetLight(int I, TVector4 &V) const { V = FLightPositions[I]; }
  void SetLight(int I, const TVector4 &V) { FLightPositions[I] = V; }
  // Light I's position (0..5; no range check).
  TVector3 Position(int I) const { return Vec3Make(FLightPositions[I].x, FLightPositions[I].y, FLightPositions[I].z); }
  // Places the lights for paddles at z0 (near) and z1 (far) in a tube of radius Radius: 0..2
  // one unit beyond the far paddle, 3..5 one unit beyond the near one, half a unit inside the wall.
  void PlaceLights(float Z0, float Z1, float Radius = 10.0f);
  // Camera-facing additive flares: group 0 draws lights 0..2, group 1 lights 3..5.
  void RenderFlares(uint8_t FlareGroup);

 protected:
  // For tests that need no texture.
  struct TNoTexture {};
  explicit TLights(TNoTexture) {}

 private:
  std::array<TVector4, 6> FLightPositions{};
  TGLTexture FTexture;
};

// Where light Index (0..5) is placed for paddles standing at NearZ (paddle 0) and FarZ
// (paddle 1): 9.5 units from the axis at Index * 30 degrees steps as listed below, one unit
// behind its paddle. Lights 0, 1, 2 at 30, 150, 270 degrees, z = FarZ + 1; lights 3, 4, 5 at
// 60, 180, 300 degrees, z = NearZ - 1. Angles use pi rounded to a float, as the lights do.
TVector3 PlacedLightPosition(int Index, float NearZ, float FarZ, float WallRadius);

// The two triangles of one shadow-volume quad (Q0, Q1 along the silhouette edge, Q2, Q3
// pushed away from the light).
inline constexpr uint32_t ShadowQuadIndices[6] = {1, 0, 2, 1, 2, 3};

// A triangle faces light L (strictly on the front side of its plane); V0..V2 in the ball's
// own frame, counter-clockwise from the front.
bool IsTriangleLit(const TVector3 &V0, const TVector3 &V1, const TVector3 &V2, const TVector3 &L);

// The silhouette of Mesh as seen from L (in the mesh's own frame): every edge with exactly
// one lit neighbour triangle, as vertex indices (Q0, Q1) ordered the way the lit triangle
// runs along it, in edge order. Silhouette is overwritten.
void FindSilhouette(const TTriangleMesh &Mesh, const TVector3 &L, std::vector<TEdgeIndices> &Silhouette);
