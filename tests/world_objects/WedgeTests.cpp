// A ball caught between a paddle and the wall, or already inside a paddle: the frame still
// ends, the ball leaves the paddle along the tube, and one instant throws one burst of sparks.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TestField.h"
#include "sim/NewGeometry.h"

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
  TWedgeField() : TTestField(1, 1) {}  // the generator state the cases were recorded with
  float Elapsed = 0;         // ms of game time since the test started
  long StepsAtStart = 0;     // sub-steps that did not move the world from its starting instant
  size_t BurstsAtStart = 0;  // bursts of sparks thrown at that instant
  float Deepest = 0;         // deepest the ball reached into a paddle after any sub-step
  void CappedFrame(float DeltaTime) {
    long Steps = 0;
    TDetectionInfo Info;
    RunSubSteps(DeltaTime, Info, [&](TDetectionInfo &Step) {
      if (++Steps > SubStepLimit) throw std::runtime_error("the frame does not end");
      for (TMover Object : {TMover(FPaddles[0].get()), TMover(FPaddles[1].get()), TMover(FBall.get())})
        Object.DetectCollision(Step);
      for (TMover Object : {TMover(FPaddles[0].get()), TMover(FPaddles[1].get()), TMover(FBall.get())})
        Object.Move(Step.Time);
      if (Step.Time != 0) {
        FPaddles[0]->Control(Step.Time);
        FPaddles[1]->Control(Step.Time);
      }
      Step.ApplyResponse();
      if (Step.OnCollision) Step.OnCollision(Step);
      ++SubSteps;
      for (const auto &Pad : FPaddles)
        Deepest = std::max(Deepest, Overlap(Vec3Sub(FBall->FPosition, Pad->FPosition), *Pad));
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
    // answering at the same instant); each surface throws its sparks and asks for its
    // sound once there, however often it answers.
    EXPECT_LE(Field.StepsAtStart, 4);
    EXPECT_LE(Field.BurstsAtStart, 2u);
    EXPECT_EQ(Field.Sounds.size(), Field.Sparks.size());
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

struct TPinchCase {
  const char *Name;
  int32_t Level;
  int Paddle;  // the paddle whose rim pinches the ball against the wall
  TVector3 BallPosition, BallVelocity, BallSpin;
  TVector3 PaddlePosition[2], PaddleVelocity[2];
  float Frame;  // ms of game time a frame
};

// Seen in a long headless run: the ball a few hundredths clear of both the rim's reach and
// the wall's, crossing the gap between them faster than one millisecond's sample.
const TPinchCase PinchCases[] = {
    {"far paddle, level 4",
     4,
     1,
     {3.17025948f, -8.40699959f, 9.90190125f},
     {0.00530343596f, 0.131720588f, -0.0590505153f},
     {0.0407587923f, 0.0167693049f, 0.0342615806f},
     {{-1.80701351f, 7.47704315f, -10}, {1.70047987f, -5.42053938f, 10}},
     {{0.0146870427f, 0.0030480749f, 0}, {0.0044899052f, -0.0143122589f, 0}},
     9},
    {"near paddle, level 6",
     6,
     0,
     {-8.61823559f, -2.42246008f, -9.95744038f},
     {-0.175931647f, 0.0502109975f, 0.0510471091f},
     {-0.0155722527f, 0.0548745431f, -0.113478318f},
     {{-5.31077623f, -1.89372349f, -10}, {-7.55875206f, 1.42714632f, 10}},
     {{-0.0141286394f, -0.00503800856f, 0}, {0, 0, 0}},
     94},
    {"near paddle, level 3",
     3,
     0,
     {-3.59410501f, 8.22036839f, -9.72871685f},
     {-0.0266388431f, 0.0454900712f, 0.0635141432f},
     {0.0589766391f, 0.0444629602f, 0.0047865482f},
     {{-2.21850944f, 5.23766613f, -10}, {-2.02687955f, -7.40927267f, 10}},
     {{-0.00585035607f, 0.0138120726f, 0}, {0.0111337407f, 0.0100518558f, 0}},
     65},
};

// Puts the ball and both paddles where Case recorded them.
void Place(TWedgeField &Field, const TPinchCase &Case) {
  Field.FRandom.Seed = 1;
  Field.FLevel = Case.Level;
  Field.FBall->FPosition = Case.BallPosition;
  Field.FBall->FVelocity = Case.BallVelocity;
  Field.FBall->FSpin = Case.BallSpin;
  for (int i = 0; i < 2; ++i) {
    Field.FPaddles[i]->FPosition = Case.PaddlePosition[i];
    Field.FPaddles[i]->FVelocity = Case.PaddleVelocity[i];
  }
}

TEST(Wedge, ABallBetweenRimAndWallMovesOnAlongTheTube) {
  for (const TPinchCase &Case : PinchCases) {
    SCOPED_TRACE(Case.Name);
    TWedgeField Field;
    Place(Field, Case);
    TBall &Ball = *Field.FBall;
    TPaddle &Pad = *Field.FPaddles[Case.Paddle];
    const TVector3 RelP = Vec3Sub(Ball.FPosition, Pad.FPosition);
    ASSERT_LT(Overlap(RelP, Pad), 0) << "the case starts with the ball clear of the paddle";
    ASSERT_GT(Overlap(RelP, Pad), -Vec3Length(Vec3Sub(Ball.FVelocity, Pad.FVelocity))) << "and within a sample's travel of its rim";
    ASSERT_GT(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 8.95f) << "and of the wall";
    const float Side = RelP.z > 0 ? 1.0f : -1.0f;

    // Every step of every frame once found a contact at that instant: the frames ended, but
    // nothing ever moved again.
    ASSERT_NO_THROW(Field.CappedFrame(Case.Frame));
    EXPECT_LE(Field.StepsAtStart, 10);
    EXPECT_GT(Field.Elapsed, 0);

    float Clear = -1;
    for (int Frame = 0; Frame < 4000 / Case.Frame && Clear < 0.1f; ++Frame) {
      const float Before = Field.Elapsed;
      ASSERT_NO_THROW(Field.CappedFrame(Case.Frame)) << "frame " << Frame;
      ASSERT_GT(Field.Elapsed, Before) << "frame " << Frame << ": the world stands still";
      ASSERT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.01f) << "frame " << Frame;
      Clear = -Overlap(Vec3Sub(Ball.FPosition, Pad.FPosition), Pad);
    }
    // Out along the axis on the side it was on, not through the paddle.
    EXPECT_GT(Side * (Ball.FPosition.z - Pad.FPosition.z), Side * RelP.z);
    EXPECT_GE(Clear, 0.1f);
    // A ball leaving the paddle's plane is not tested against the rim: it may pass through
    // the rim's edge, but its centre never enters the paddle.
    EXPECT_LT(Field.Deepest, Ball.FRadius) << "the ball's centre went into the paddle";
  }
}

}  // namespace

namespace {


// Seen in long checks: a ball nearly in a paddle's plane, leaving it slowly along z and fast
// sideways towards the paddle's axis. The rim is not tested for a ball leaving the plane,
// but these balls' way out takes their centre into the paddle (over the disc, or through
// the rounded rim): they bounce off the rim instead of going through the paddle.
const TPinchCase SweptCases[] = {
    {"over the far paddle's disc, level 9",
     9,
     1,
     {-0.30442825f, -8.38469887f, 10.0788298f},
     {0.00466730958f, 0.0874518827f, 0.00511419168f},
     {-0.0941602811f, 0.0123926662f, -0.00426266436f},
     {{0, -7.57449436f, -10}, {-0.111386545f, -3.13027501f, 10}},
     {{0, -0.0149999997f, 0}, {-0.000533416809f, -0.0149905123f, 0}},
     40.17f},
    {"through the near paddle's rounded rim, level 10",
     10,
     0,
     {1.5995748f, -3.14147496f, -9.91833305f},
     {-0.0182346907f, 0.0934125409f, 0.00377813075f},
     {0.111356184f, 0.0456167012f, -0.0116591966f},
     {{-1.10101223f, 0.132452011f, -10}, {0.141064361f, 0.197697341f, 10}},
     {{0, 0, 0}, {0.0122403987f, 0.00867021549f, 0}},
     42.88f},
};

TEST(Wedge, ABallSweptIntoSidewaysBouncesOffTheRimRatherThanPassingThroughThePaddle) {
  for (const TPinchCase &Case : SweptCases) {
    SCOPED_TRACE(Case.Name);
    TWedgeField Field;
    Place(Field, Case);
    Field.FPaddles[0]->ComputerControlled = Case.Paddle != 0;  // a player's paddle keeps its velocity

    for (int Frame = 0; Frame < 10; ++Frame) ASSERT_NO_THROW(Field.CappedFrame(Case.Frame));
    EXPECT_LT(Field.Deepest, 0.05f) << "the ball went into the paddle";
    ASSERT_FALSE(Field.Sounds.empty());
    EXPECT_EQ(Field.Sounds.front(), "Data\\CollisionPaddle.mp3");
  }
}

}  // namespace

namespace {

// Seen in a long check at level 87 (the ball at 4.3 million units per ms): behind the far
// paddle and leaving the tube, the ball was taken for one on the paddle's face (a time just
// below 0 is tens of units at that speed) and bounced back and forth where it stood.
TEST(Wedge, AFastBallBehindAPaddleIsNotOnItsFace) {
  TTestField Field(87, 1);
  TBall &Ball = *Field.FBall;
  Ball.FPosition = Vec3Make(-3.12199766e-10f, 1.56099869e-10f, 11.3100004f);
  Ball.FVelocity = Vec3Make(-9.36768356e-06f, 4.68383996e-06f, 4318084);
  Ball.FSpin = Vec3Make(-1.06943662e-05f, -2.13887415e-05f, 0);
  Field.FPaddles[1]->FPosition = Vec3Make(0, 0, 10);
  TDetectionInfo Info;
  Info.Time = 0.001f;
  Ball.DetectCollision(Info);
  EXPECT_FALSE(Info.OnCollision);
  // A ball on the face still bounces, as at every ordinary speed.
  Ball.FPosition = Vec3Make(0, 0, 10 - Field.FPaddles[1]->FHalfThickness - Ball.FRadius);
  Ball.FVelocity = Vec3Make(0, 0, 0.02f);
  Info.Reset();
  Info.Time = 100;
  Ball.DetectCollision(Info);
  ASSERT_TRUE(Info.OnCollision);
  EXPECT_EQ(Info.Time, 0);
  EXPECT_LT(Info.NewVelocity.z, 0);
}

}  // namespace
