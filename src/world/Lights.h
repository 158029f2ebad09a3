// The six lights set into the tube wall, three beyond each paddle. They are never handed
// to OpenGL's lighting: their positions drive the flares drawn here, the light spots on
// the paddles, the ball's flat shadows on the wall and its stencil shadow volumes.
//
// Main thread only; the constructor needs a current rendering context.
#pragma once

#include "engine/Geometry.h"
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
  // Places the lights from the paddles' current z: 0..2 one unit beyond the far paddle,
  // 3..5 one unit beyond the near one, 9.5 units from the axis.
  void PlaceLights();
  // Places the lights for paddles at z0 (near) and z1 (far).
  void PlaceLights(float Z0, float Z1);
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
