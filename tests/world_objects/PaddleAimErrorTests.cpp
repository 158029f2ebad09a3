// The computer's aim sees the ball through its six error factors: the ball's position and
// velocity each multiplied component by component.
#include "TestField.h"

namespace {

// Six different factors, so that each one matters on its own: the perceived ball starts at
// (1.1, 1.8, -4.2) with velocity (0.0032, -0.0024, 0.019), reaches the far paddle's face
// (z = 9.7) after 13.9 / 0.019 ms without touching the wall, at (3.4410526, 0.0442105), and
// the paddle at (2.5, 0.5) is 1.0456 units from there: it moves towards that point at
// 0.015 * (d - 0.6) / 1.4 times the offset. Swapping any two of the factors, or reading a
// position factor for a velocity, moves the predicted point and changes the velocity by
// at least 1.5e-4 units per ms.
TEST(PaddleAim, SeesTheBallThroughEachOfItsSixErrorFactors) {
  TTestField Field;
  TPaddle &Pad = *Field.FPaddles[1];
  Pad.FPosition = Vec3Make(2.5f, 0.5f, 10);
  Pad.FPositionError = Vec3Make(1.1f, 0.9f, 1.05f);
  Pad.FVelocityError = Vec3Make(0.8f, 1.2f, 0.95f);
  Field.FBall->FPosition = Vec3Make(1, 2, -4);
  Field.FBall->FVelocity = Vec3Make(0.004f, -0.002f, 0.02f);
  Pad.Control(1);
  ExpectNear3(Pad.FVelocity, Vec3Make(0.00449307f, -0.00217617f, 0), 1e-7f);
}

}  // namespace
