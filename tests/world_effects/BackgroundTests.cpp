/*
 * Checks the background's wave grid through a subclass built without a texture. UpdateGrid fills
 * FGrid from FPhase, and the tests read grid points directly: two corners at phase zero, and one
 * point before and after a full cycle.
 */
#include "world/Background.h"

#include <gtest/gtest.h>

namespace {

class TBareBackground : public TBackground {
 public:
  TBareBackground() : TBackground(TNoTexture{}) {}
};

// At phase zero the first corner is exactly (-400, -200, 0), while the far corner [16][16] sits
// away from a flat grid, hence the looser tolerance.
TEST(BackgroundGrid, CornersAtPhaseZero) {
  TBareBackground Background;
  Background.UpdateGrid();
  const TVector3 &First = Background.FGrid[0][0];
  EXPECT_NEAR(First.x, -400, 1e-3f);
  EXPECT_NEAR(First.y, -200, 1e-3f);
  EXPECT_NEAR(First.z, 0, 1e-3f);
  const TVector3 &Last = Background.FGrid[16][16];
  EXPECT_NEAR(Last.x, 449.2f, 0.05f);
  EXPECT_NEAR(Last.y, 212.1f, 0.05f);
  EXPECT_NEAR(Last.z, 23.9f, 0.05f);
}

// Adding 2 * pi to FPhase reproduces the same point, so the grid shape is periodic in the phase.
TEST(BackgroundGrid, ShapeRepeatsAfterOneCycle) {
  TBareBackground Background;
  Background.FPhase = -1.0f;
  Background.UpdateGrid();
  const TVector3 Before = Background.FGrid[7][3];
  Background.FPhase = -1.0f + 2 * 3.1415927f;
  Background.UpdateGrid();
  EXPECT_NEAR(Background.FGrid[7][3].x, Before.x, 1e-3f);
  EXPECT_NEAR(Background.FGrid[7][3].y, Before.y, 1e-3f);
  EXPECT_NEAR(Background.FGrid[7][3].z, Before.z, 1e-3f);
}

}  // namespace
