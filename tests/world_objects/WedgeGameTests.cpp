// The wedge through the game's own frame update: a ball caught inside the near paddle
// against the wall (seen in the demo at time factor 10) costs one frame a handful of
// sub-steps and one burst of sparks, and the ball leaves along the tube.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "../world_system/GLTestWindow.h"
#include "engine/NewGeometry.h"
#include "world/Ball.h"
#include "world/KeltoSystems.h"
#include "world/Paddle.h"
#include "world/ParticleSystems.h"

namespace {

TEST(Wedge, TheGameLetsAWedgedBallOutWithOneBurstOfSparks) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);
  S.Restart(true);  // the demo: the computer at both ends

  TBall &Ball = *S.Ball;
  TPaddle &Near = *S.Paddles[0];
  TPaddle &Far = *S.Paddles[1];
  Ball.FPosition = Vec3Make(-3.80940247f, 8.13794422f, -9.84932137f);
  Ball.FVelocity = Vec3Make(-0.00105458777f, -0.0213434212f, -0.0251276568f);
  Ball.FSpin = Vec3Make(0.0225912519f, 0.016313903f, -0.0103749624f);
  Near.FPosition = Vec3Make(-2.60342336f, 7.24269104f, -10);
  Near.FVelocity = Vec3Make(0.00138282776f, -0.00384712219f, 0);
  Near.FVelocityError = Vec3Make(1.0649035f, 0.604797244f, 1.31585562f);
  Near.FPositionError = Vec3Make(0.921863794f, 1.64306056f, 0.601528883f);
  Far.FPosition = Vec3Make(-3.72679138f, -4.02772951f, 10);
  Far.FVelocity = Vec3Make(-0.0121215563f, 0.00883560255f, 0);
  S.TimeFactor = 10;
  const TVector3 Errors = Far.FVelocityError;

  S.Update(7);
  // One contact (the ball sent out of the paddle): one burst, new aiming errors.
  EXPECT_EQ(S.Particles->Particles().Count, 100);  // slots ever handed out since the restart
  EXPECT_NE(Far.FVelocityError.x, Errors.x);
  // Out along the tube towards the middle, at the speed it came in with.
  EXPECT_NEAR(Ball.FVelocity.z, 0.0251276568f, 1e-6f);
  EXPECT_GT(Ball.FPosition.z, -9.84932137f + 1);
  EXPECT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.0f);

  // Clear of the paddle, it flies on as in any other frame.
  for (int Frame = 0; Frame < 100; ++Frame) {
    S.Update(7);
    const TVector3 D = Vec3Sub(Ball.FPosition, Near.FPosition);
    const float Radial = std::max(0.0f, std::hypot(D.x, D.y) - Near.FRadius);
    ASSERT_GE(std::hypot(Radial, D.z), Ball.FRadius + Near.FHalfThickness) << "frame " << Frame;
    if (std::fabs(Ball.FPosition.z) <= 13) {
      ASSERT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.0f) << "frame " << Frame;
    }
  }
  EXPECT_LE(S.Particles->Particles().LiveCount(), 1000);
}

// Seen in the long headless run at level 4: the ball a few hundredths clear of both the far
// paddle's rim and the wall, crossing that gap faster than one millisecond's sample.
TEST(Wedge, TheGameSqueezesABallPinchedBetweenRimAndWallOutWithOneBurstOfSparks) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);
  S.SetLevel(4);
  S.Restart(true);

  TBall &Ball = *S.Ball;
  TPaddle &Near = *S.Paddles[0];
  TPaddle &Far = *S.Paddles[1];
  Ball.FPosition = Vec3Make(3.17025948f, -8.40699959f, 9.90190125f);
  Ball.FVelocity = Vec3Make(0.00530343596f, 0.131720588f, -0.0590505153f);
  Ball.FSpin = Vec3Make(0.0407587923f, 0.0167693049f, 0.0342615806f);
  Near.FPosition = Vec3Make(-1.80701351f, 7.47704315f, -10);
  Near.FVelocity = Vec3Make(0.0146870427f, 0.0030480749f, 0);
  Far.FPosition = Vec3Make(1.70047987f, -5.42053938f, 10);
  Far.FVelocity = Vec3Make(0.0044899052f, -0.0143122589f, 0);
  S.TimeFactor = 1.94f;

  const TVector3 Start = Ball.FPosition;
  S.Update(4.5f);
  // The wall's contact throws the one burst; rim and wall answering it at the same instant,
  // and the squeeze that ends it, only bounce.
  EXPECT_EQ(S.Particles->Particles().Count, 100);
  // The world moves on: out along the tube, away from the far paddle, inside the wall.
  EXPECT_LT(Ball.FPosition.z, Start.z - 0.5f);
  EXPECT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.0f);
  for (int Frame = 0; Frame < 100; ++Frame) {
    const TVector3 Was = Ball.FPosition;
    S.Update(4.5f);
    ASSERT_FALSE(Ball.FPosition.x == Was.x && Ball.FPosition.y == Was.y && Ball.FPosition.z == Was.z)
        << "frame " << Frame << ": the ball stands still";
  }
}

}  // namespace
