// A paddle as it is drawn: a translucent puck at the world's paddle, turned by its angle, lit
// by a spot under the nearest light of its end. Main thread only; needs a current OpenGL
// context.
#pragma once

#include <array>
#include <memory>

#include "engine/GLNames.h"
#include "engine/TriangleMeshes.h"
#include "options/KeltoOptions.h"
#include "sim/Paddle.h"

class TLights;

// Indexed by the paddle's index, then by the model detail.
inline constexpr std::array<std::array<int, 4>, 2> PaddleSlices = {{{16, 32, 64, 256}, {12, 24, 48, 192}}};
inline constexpr std::array<std::array<int, 4>, 2> PaddleRings = {{{2, 4, 8, 64}, {2, 3, 6, 48}}};
// The lights that may cast a paddle's light spot: the three behind its own end.
inline constexpr std::array<std::array<int, 2>, 2> PaddleLightRange = {{{3, 5}, {0, 2}}};

class TPaddleView {
 public:
  // Index 0 near end, 1 far end. Loads "Data\Paddle.bmp" and "Data\PaddleLight.tga" and
  // builds the puck for the stored model detail.
  explicit TPaddleView(int Index);

  // Draws Paddle with the current modelview matrix (the camera's), its light spot under the
  // nearest of Lights.
  void Render(const TPaddle &Paddle, const TLights &Lights);

  // Fills the puck for a paddle index: (K+1)S + 2 vertices, (2K+2)S triangles.
  static void FillMesh(TTriangleMesh &Mesh, int Index, TModelDetail Detail, float Radius, float HalfThickness);
  // The light of Paddle's range nearest to its centre (the first wins ties).
  static int NearestLight(const TPaddle &Paddle, const TLights &Lights);

  std::unique_ptr<TTriangleMesh> FMesh;

 private:
  TGLTexture FTexture;
  TGLTexture FLightTexture;
};
