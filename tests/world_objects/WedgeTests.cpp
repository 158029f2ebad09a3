// A ball caught between a paddle and the wall, or already inside a paddle: the frame still
// ends, the ball leaves the paddle along the tube, and one instant throws one burst of sparks.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TestField.h"
#include "engine/NewGeometry.h"

namespace {

struct TWedgeCase {
  const char *Name;
  int Paddle;  // the paddle the ball is caught in
  TVector3 BallPosition, BallVelocity, BallSpin;
  TVector3 PaddlePosition, PaddleVelocity;
  float Frame;  // ms of game time a frame
};

// Seen in play: the demo left at time factor 10 (7 ms frames) and two headless searches.
const TWedgeCase Cases[] = {
    {"demo at time factor 10",
     0,
     {-3.80940247f, 8.13794422f, -9.84932137f},
     {-0.00105458777f, -0.0213434212f, -0.0251276568f},
     {0.0225912519f, 0.016313903f, -0.0103749624f},
     {-2.60342336f, 7.24269104f, -10},
     {0.00138282776f, -0.00384712219f, 0},
     70},
    {"the same, the ball a little deeper",
     0,
     {-3.75f, 8.08f, -9.9f},
     {-0.00105458777f, -0.0213434212f, -0.0251276568f},
     {0.0225912519f, 0.016313903f, -0.0103749624f},
     {-2.60342336f, 7.24269104f, -10},
     {0.00138282776f, -0.00384712219f, 0},
     16},
    {"behind the near paddle's plane, moving away from it",
     0,
     {-8.3158f, 3.4164f, -10.2721f},
     {-0.00663f, -0.00734f, -0.00065f},
     {0.0006f, 0.0012f, 0},
     {-6.4798f, 3.6156f, -10},
     {-0.01310f, 0.00731f, 0},
     70},
    {"far paddle at its limit",
     1,
     {-8.916f, -1.223f, 10.274f},
     {-0.004f, -0.002f, -0.0004f},
     {0.001f, -0.002f, 0.0005f},
     {-7.69f, 0.02f, 10},
     {-0.01f, 0.001f, 0},
     33},
};

// How deep the ball reaches into the paddle (a disc of radius 2 thickened by 0.3 all
// round); negative when clear.
float Overlap(const TVector3 &RelP, const TPaddle &Pad) {
  const float Radial = std::max(0.0f, std::hypot(RelP.x, RelP.y) - Pad.FRadius);
  return 1 + Pad.FHalfThickness - std::hypot(Radial, RelP.z);
}

// Sub-steps one frame may take before the test gives up on it (the frame would not end).
constexpr long SubStepLimit = 100000;

struct TWedgeField : TTestField {
  float Elapsed = 0;         // ms of game time since the test started
  long StepsAtStart = 0;     // sub-steps that did not move the world from its starting instant
  size_t BurstsAtStart = 0;  // bursts of sparks thrown at that instant
  void CappedFrame(float DeltaTime) {
    long Steps = 0;
    TDetectionInfo Info;
    RunSubSteps(DeltaTime, Info, [&](TDetectionInfo &Step) {
      if (++Steps > SubStepLimit) throw std::runtime_error("the frame does not end");
      for (T3DObject *Object : {static_cast<T3DObject *>(FPaddles[0].get()), static_cast<T3DObject *>(FPaddles[1].get()),
                                static_cast<T3DObject *>(FBall.get())})
        Object->DetectCollision(Step);
      for (T3DObject *Object : {static_cast<T3DObject *>(FPaddles[0].get()), static_cast<T3DObject *>(FPaddles[1].get()),
                                static_cast<T3DObject *>(FBall.get())})
        Object->Move(Step.Time);
      if (Step.Time != 0) {
        FPaddles[0]->Control(Step.Time);
        FPaddles[1]->Control(Step.Time);
      }
      if (Step.VelocityTarget) *Step.VelocityTarget = Step.NewVelocity;
      if (Step.SpinTarget) *Step.SpinTarget = Step.NewSpin;
      if (Step.OnCollision) Step.OnCollision(nullptr, Step);
      ++SubSteps;
      Elapsed += Step.Time;
      if (Elapsed == 0) {
        ++StepsAtStart;
        BurstsAtStart = Sparks.size();
      }
    });
  }
};

TEST(Wedge, ABallInsideAPaddleLeavesItAlongTheTubeAndTheFrameEnds) {
  for (const TWedgeCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    RandSeed = 1;
    TWedgeField Field;
    TBall &Ball = *Field.FBall;
    TPaddle &Pad = *Field.FPaddles[Case.Paddle];
    Ball.FPosition = Case.BallPosition;
    Ball.FVelocity = Case.BallVelocity;
    Ball.FSpin = Case.BallSpin;
    Pad.FPosition = Case.PaddlePosition;
    Pad.FVelocity = Case.PaddleVelocity;
    const TVector3 RelP = Vec3Sub(Ball.FPosition, Pad.FPosition);
    ASSERT_GT(Overlap(RelP, Pad), 0.1f) << "the case starts with the ball inside the paddle";
    const float Side = RelP.z > 0 ? 1.0f : -1.0f;

    ASSERT_NO_THROW(Field.CappedFrame(Case.Frame));
    // The instant is left after a few steps (the ball sent out, the paddle or the wall
    // answering at the same instant); the game itself throws sparks for the first only.
    EXPECT_LE(Field.StepsAtStart, 4);
    EXPECT_LE(Field.BurstsAtStart, static_cast<size_t>(Field.StepsAtStart));
    EXPECT_GT(Field.Elapsed, 0);

    // A few seconds: the ball comes clear of the paddle, out along the axis on the side it
    // was on, and stays in the tube.
    float Clear = -1;
    for (int Frame = 0; Frame < 4000 / Case.Frame && Clear < 0; ++Frame) {
      ASSERT_NO_THROW(Field.CappedFrame(Case.Frame)) << "frame " << Frame;
      if (std::fabs(Ball.FPosition.z) <= 13) {
        ASSERT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.0f);
      }
      Clear = -Overlap(Vec3Sub(Ball.FPosition, Pad.FPosition), Pad);
    }
    EXPECT_GT(Side * (Ball.FPosition.z - Pad.FPosition.z), Side * RelP.z);
    EXPECT_GE(Clear, 0);
  }
}

}  // namespace
