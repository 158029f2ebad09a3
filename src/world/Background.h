// The picture seen through the far opening of the tube: a large textured sheet hung far
// behind the scene in eye space, slowly turning about the line of sight and rippling.
// Pure decoration. Main thread only; the constructor needs a current rendering context.
#pragma once

#include "sim/Geometry.h"
#include "engine/GLNames.h"
#include "engine/KeltoEngine.h"

#include <array>
#include <vector>

#include "platform/GL.h"

struct TWall;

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

using TWindowBox = std::array<GLint, 4>;  // x, y, width, height

// The window boxes through which the background can still show once the tube and its
// ring are drawn (current modelview, projection and viewport); false when they are not
// bounded here (draw it over the whole view). A box may be empty.
//
// The background lies 160 to 300 units in front of the eye; the tube and ring, all within
// 150 units of the eye, lie nearer, so wherever they are drawn the background fails the
// depth test. The tube is a convex prism open at both ends and seen
// from inside (its outside is culled); the ring closes the near end from the tube's
// polygon out to its own, facing away from the tube. So:
// - with the eye inside the tube, farther from its wall than the near plane reaches,
//   every ray meets the wall or leaves through one of the two ends;
// - with the eye before the near end, a ray that crosses the ring's plane within the
//   ring's outer polygon meets the ring, or enters the tube and meets the wall or leaves
//   through the far end; the background shows only through the far end and where the
//   view passes outside the ring.
// An end is bounded by a polygon around its circle, cut at the near plane as OpenGL clips
// it, and projected; the ring by the 24 corners every detail's outer edge has. Each box
// has a pixel to spare.
bool BackgroundBoxes(const TWall &Walls, const TCamera &Camera, std::vector<TWindowBox> &Boxes);
