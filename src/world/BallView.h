// The ball as it is drawn: a textured latitude-longitude sphere at the world's ball, turned by
// the orientation its spin accumulated. Main thread only; needs a current OpenGL context.
#pragma once

#include <array>
#include <memory>

#include "engine/GLNames.h"
#include "engine/TriangleMeshes.h"
#include "options/KeltoOptions.h"
#include "sim/Ball.h"

inline constexpr std::array<int, 4> BallSlices = {8, 16, 32, 128};  // around the z axis
inline constexpr std::array<int, 4> BallStacks = {4, 8, 16, 64};    // pole to pole

class TBallView {
 public:
  // Loads "Data\Ball.bmp" and builds the sphere for the stored model detail. A texture name
  // of 0 raises EInvalidOperation "Failed to create texture".
  TBallView();

  // Draws Ball with the current modelview matrix (the camera's).
  void Render(const TBall &Ball);

  // Fills a latitude-longitude sphere: (K+1)(S+1) vertices, 2S(K-1) triangles.
  static void FillMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius);

  // The sphere, also searched for the ball's silhouette by the stencil shadows.
  std::unique_ptr<TTriangleMesh> FMesh;

 private:
  TGLTexture FTexture;
};
