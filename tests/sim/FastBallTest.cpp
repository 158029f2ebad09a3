// Fast balls through the world's own frame: a paddle in the ball's path answers it whatever
// the speed (states in which the once-a-millisecond samples stepped over the paddle), the
// fastest level's ball flies and its point ends, and the computer's aim returns from a ball
// skimming its face's plane. Linked against the simulation alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim/NewGeometry.h"
#include "sim/World.h"

namespace {

// Watches every sub-step's straight path: the largest overlap of the ball with a paddle where
// its centre crosses the paddle's plane (the paddle moving with the path).
class TCrossingWatch : public TWorldEvents {
 public:
  explicit TCrossingWatch(const TWorld &World) : FWorld(World) { Remember(); }
  void SubStepSimulated(float) override {
    const TBall &Ball = FWorld.Ball;
    for (int i = 0; i < 2; ++i) {
      const TPaddle &Pad = FWorld.Paddles[i];
      const TVector3 A = Vec3Sub(FBall, FPad[i]), B = Vec3Sub(Ball.FPosition, Pad.FPosition);
      if ((A.z < 0) != (B.z < 0) && A.z != B.z) {
        const float s = A.z / (A.z - B.z);
        const float x = A.x + (B.x - A.x) * s, y = A.y + (B.y - A.y) * s;
        Deepest = std::max(Deepest, Ball.FRadius + Pad.FHalfThickness - std::max(0.0f, std::hypot(x, y) - Pad.FRadius));
      }
    }
    ++SubSteps;
    Remember();
  }
  float Deepest = -1e9f;
  long SubSteps = 0;

 private:
  void Remember() {
    FBall = FWorld.Ball.FPosition;
    for (int i = 0; i < 2; ++i) FPad[i] = FWorld.Paddles[i].FPosition;
  }
  const TWorld &FWorld;
  TVector3 FBall{}, FPad[2]{};
};

// A point of the player's at Level, both paddles still and aiming without error.
void StartPoint(TWorld &World, int32_t Level) {
  World.SetLevel(Level);
  World.Restart(false);
  ASSERT_TRUE(World.PointRunning());
  for (TPaddle &Pad : World.Paddles) {
    Pad.FVelocity = Vec3Make(0, 0, 0);
    Pad.FVelocityError = Pad.FPositionError = Vec3Make(1, 1, 1);
  }
}

TFrameInput FrameOf(float Ms) {
  TFrameInput Input;
  Input.DeltaTime = Ms;
  return Input;
}

// Saved states in which the ball flew through a paddle between two samples of its path.
TEST(FastBall, APaddleInTheBallsPathAnswersItAtAnySpeed) {
  struct Case {
    const char *Name;
    int32_t Level;
    int Paddle;            // the one in the path
    TVector3 PadPosition;  // of that paddle
    TVector3 Position, Velocity;
    float FrameMs;  // the paddle is reached after 1 to 1.4 ms; then no point may end
  };
  const float Corner = 7.7f / std::sqrt(2.0f) - 0.001f;
  const float Inward = 2.003f / std::sqrt(2.0f);
  const Case Cases[] = {
      // Along the tube 2.003 from the paddle's centre: the face's plane is reached beside
      // the face, and the samples (4.2 units apart) fall either side of the rim.
      {"level 25, 2.003 from the centre", 25, 0, {0, 0, -10}, {2.003f, 0, -4.36f}, {0, 0, -4.2352f}, 3},
      {"level 30, paddle in a corner, 2.003 from its centre", 30, 0, {Corner, Corner, -10},
       {Corner - Inward, Corner - Inward, 4.275f}, {0, 0, -12.925f}, 1.5f},
      // Sideways faster than along the tube: the face's plane is reached 4 units off the
      // axis, a sample falls inside the disc where no sample of the rim looks, the next one
      // beyond; the centre crosses the plane 0.43 from the centre.
      {"level 25, far paddle, 0.43 from the centre", 25, 1, {0, 0, 10}, {8.43f, 0, 7.2f}, {-4.0f, 0, 1.4f}, 3},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    TWorld World;
    StartPoint(World, C.Level);
    World.Paddles[C.Paddle].FPosition = C.PadPosition;
    TBall &Ball = World.Ball;
    Ball.FPosition = C.Position;
    Ball.FVelocity = C.Velocity;
    Ball.FSpin = Vec3Make(0, 0, 0);
    const int64_t Rally = Ball.FRally;
    TCrossingWatch Watch(World);
    World.Events = &Watch;
    World.Frame(FrameOf(C.FrameMs));
    EXPECT_EQ(World.RoundState, 0) << "the point ended";
    EXPECT_EQ(Ball.FRally, Rally + 1) << "the paddle did not answer";
    EXPECT_LT(Watch.Deepest, 0.001f) << "the ball crossed the paddle's plane overlapping it";
    const float Away = C.Paddle == 0 ? Ball.FVelocity.z : -Ball.FVelocity.z;
    EXPECT_GT(Away, 0) << "the ball still heads past the paddle";
  }
}

// The fastest levels: the ball flies the whole frame (no game time dropped) and a point the
// player's paddle misses ends within a few frames.
TEST(FastBall, ABallAtLevel99FliesAndItsPointEnds) {
  TWorld World;
  StartPoint(World, 99);
  // Held in a corner, away from the ball's way along the axis.
  const float Corner = 7.7f / std::sqrt(2.0f) - 0.001f;
  World.Paddles[0].FPosition = Vec3Make(Corner, Corner, -10);
  TBall &Ball = World.Ball;
  EXPECT_GT(Vec3Length(Ball.FVelocity), 100) << "level 99 starts the ball as fast as the fastest level";
  EXPECT_LT(Vec3Length(Ball.FVelocity), 200) << "level 99 starts the ball no faster than level 40";
  int Frames = 0;
  while (World.PointRunning() && Frames < 10) {
    const double Flown = Ball.FDistanceTravelled;
    const float BallSpeed = Vec3Length(Ball.FVelocity);
    EXPECT_FLOAT_EQ(World.Frame(FrameOf(16)), 16) << "frame " << Frames << " was cut short";
    ++Frames;
    // Flying 16 ms at its speed, bounces or not (a bounce keeps the speed within friction's loss).
    EXPECT_GT(Ball.FDistanceTravelled - Flown, 0.5 * BallSpeed * 16) << "frame " << Frames;
  }
  EXPECT_FALSE(World.PointRunning()) << "the point is not over after " << Frames << " frames";
}

// A ball skimming the far face's plane so slowly along the tube that a wall bounce's step
// along z vanishes in the rounding: the aim gives up predicting instead of bouncing forever.
TEST(FastBall, TheAimReturnsFromABallSkimmingTheFacesPlane) {
  TWorld World;
  StartPoint(World, 1);
  TPaddle &Pad = World.Paddles[1];
  Pad.FPosition = Vec3Make(0, 0, 10);
  Pad.FVelocity = Vec3Make(0.01f, 0, 0);
  TBall &Ball = World.Ball;
  const float Plane = Pad.FPosition.z - Pad.FHalfThickness;
  Ball.FPosition = Vec3Make(0, 3, std::nextafter(Plane, 0.0f));
  Ball.FVelocity = Vec3Make(1, 0.2f, 1e-8f);
  Pad.Control(16);
  // Nothing predicted: the paddle stands at its own place.
  EXPECT_EQ(Pad.FVelocity.x, 0);
  EXPECT_EQ(Pad.FVelocity.y, 0);
}

}  // namespace
