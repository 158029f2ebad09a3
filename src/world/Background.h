// The picture seen through the far opening of the tube: a large textured sheet hung far
// behind the scene in eye space, slowly turning about the line of sight and rippling.
// Pure decoration. Main thread only; the constructor needs a current rendering context.
#pragma once

#include "engine/Geometry.h"
#include "engine/GLNames.h"
#include "engine/KeltoEngine.h"

#include <array>

class TBackground {
 public:
  static constexpr int GridSize = 17;  // vertices per side that are computed and drawn

  // Loads "Data\Background.bmp"; raises "Failed to create texture" or the loader's error.
  TBackground();
  virtual ~TBackground() = default;
  TBackground(const TBackground &) = delete;
  TBackground &operator=(const TBackground &) = delete;

  // Draws the sheet; nothing while the console's PaintBackground is off.
  void Render();
  // Recomputes the grid from the phase.
  void UpdateGrid();

  // Animation phase in radians, kept in (-2 pi, 0] by the frame update.
  float FPhase = 0;
  // Radians per millisecond of game time.
  float FRate = 0.00008f;
  // Only the GridSize x GridSize block at the start is used.
  std::array<std::array<TVector3, 37>, 37> FGrid{};

 protected:
  struct TNoTexture {};
  explicit TBackground(TNoTexture) {}

 private:
  TGLTexture FTexture;
};
