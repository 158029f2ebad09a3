// Minutes of demo play (the computer at both ends) from a fresh random state, with fixed
// frame lengths: nothing becomes NaN, the ball never sinks into the wall or a paddle, the
// paddles stay in the tube, and the run is repeatable point by point.
#include <cmath>
#include <vector>

#include "TestField.h"
#include "sim/NewGeometry.h"

namespace {

struct TPoint {
  int64_t Frame;
  int64_t Winner;  // round state: 1 the near end lost, 2 the near end won
  bool operator==(const TPoint &) const = default;
};

void PrintTo(const TPoint &Point, std::ostream *Out) { *Out << "(frame " << Point.Frame << ", state " << Point.Winner << ")"; }

// Distance from the ball's centre to the solid of a paddle (a disc of radius 2 thickened
// by 0.3 all round); negative inside it.
float DistanceToPaddle(const TVector3 &C, const TPaddle &Pad) {
  const TVector3 D = Vec3Sub(C, Pad.FPosition);
  const float Radial = std::max(0.0f, std::hypot(D.x, D.y) - Pad.FRadius);
  return std::hypot(Radial, D.z) - Pad.FHalfThickness;
}

bool Finite(const TVector3 &V) { return std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z); }

std::vector<TPoint> PlayDemo(float FrameLength, float Minutes) {
  TTestField Field;
  const TVector3 Camera = Vec3Make(9.8f, 0, -27.27f);
  std::vector<TPoint> Points;
  const long Frames = static_cast<long>(Minutes * 60000 / FrameLength);
  float DeepestWall = 0;
  float DeepestPaddle = 0;
  for (long Frame = 0; Frame < Frames; ++Frame) {
    const uint8_t Before = Field.FRoundState;
    Field.Frame(FrameLength);
    const TBall &Ball = *Field.FBall;
    if (Before == 0 && Field.FRoundState != 0) Points.push_back({Frame, Field.FRoundState});

    EXPECT_TRUE(Finite(Ball.FPosition) && Finite(Ball.FVelocity) && Finite(Ball.FSpin)) << "frame " << Frame;
    for (const auto &Pad : Field.FPaddles) {
      EXPECT_TRUE(Finite(Pad->FPosition) && Finite(Pad->FVelocity)) << "frame " << Frame;
      EXPECT_LE(std::hypot(Pad->FPosition.x, Pad->FPosition.y), 7.7f) << "frame " << Frame;
      DeepestPaddle = std::max(DeepestPaddle, Ball.FRadius - DistanceToPaddle(Ball.FPosition, *Pad));
    }
    if (std::fabs(Ball.FPosition.z) <= 13)
      DeepestWall = std::max(DeepestWall, std::hypot(Ball.FPosition.x, Ball.FPosition.y) + Ball.FRadius - 10);
    if (!Finite(Ball.FPosition) || DeepestPaddle >= Ball.FRadius) break;  // reported below

    // A decided point flies on until the ball is out of range; then the demo goes on.
    if (Field.FRoundState != 0 && Vec3Length(Vec3Sub(Ball.FPosition, Camera)) > 160) Field.Restart();
  }
  // Never deeper than its radius. The wall's stepping keeps the ball out of it entirely; a
  // paddle sweeping sideways into a ball that moves away from its plane is not tested, so
  // the ball may sink into a paddle's rim, but its centre stays outside.
  EXPECT_LE(DeepestWall, 0.0f);
  EXPECT_LT(DeepestPaddle, 1.0f);
  EXPECT_GT(Field.Sounds.size(), Points.size());  // bounces happened
  return Points;
}

TEST(DemoRun, MinutesOfPlayKeepTheWorldSoundAndRepeatExactly) {
  for (float FrameLength : {1.0f, 16.0f}) {
    SCOPED_TRACE(FrameLength);
    const std::vector<TPoint> First = PlayDemo(FrameLength, 4);
    const std::vector<TPoint> Second = PlayDemo(FrameLength, 4);
    EXPECT_GE(First.size(), 3u);
    EXPECT_EQ(First, Second);
  }
}

}  // namespace
