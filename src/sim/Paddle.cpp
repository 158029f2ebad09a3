#include "sim/Paddle.h"

#include <cmath>

#include "sim/Ball.h"
#include "sim/Fnv.h"
#include "sim/Sweeps.h"
#include "sim/Wall.h"

namespace {

// Wall bounces the aim follows at most: far more than a ball crossing the tube for the
// prediction's longest time (100 s) at the slowest sideways speed it meets.
constexpr int MaxPredictedBounces = 1 << 20;
// Bounces in a row that may leave the predicted z unchanged (the bounce's step along z lost
// in rounding) before the ball is taken for one that never gets there.
constexpr int MaxStuckBounces = 64;

}  // namespace

TPaddle::TPaddle(int Index, TPlayfield &Field) : FIndex(Index == 0 ? 0 : 1), FField(&Field) { Reset(); }

void TPaddle::Reset() {
  FRadius = 2.0f;
  FHalfThickness = 0.3f;
  FPosition = Vec3Make(0, 0, FIndex == 0 ? -10.0f : 10.0f);
  FVelocity = Vec3Make(0, 0, 0);
  FFriction = 0.5f;
  FAngularSpeed = 0.002f;
  TPlayfield &Field = *FField;
  const float A = Field.ErrorSpreadA();
  const float B = Field.ErrorSpreadB();
  for (int k = 0; k < 3; ++k) FVelocityError[k] = static_cast<float>(Field.Random().Gaussian(1, A));
  for (int k = 0; k < 3; ++k) FPositionError[k] = static_cast<float>(Field.Random().Gaussian(1, B));
}

float TPaddle::FreeRadius() const { return FField->Walls().FRadius - FRadius - FHalfThickness; }

void TPaddle::Move(float DeltaTime) {
  FPosition = Vec3Add(FPosition, Vec3Scale(FVelocity, DeltaTime));
  FAngle = FAngle + FAngularSpeed * DeltaTime;
}

void TPaddle::DetectCollision(TDetectionInfo &Info) {
  const float Rho = FreeRadius();
  float T = Info.Time;
  TVector3 N{};
  if (!CylinderCrossing(FPosition, FVelocity, T, N, FField->Walls().FHalfLength, Rho)) return;
  Info.Reset();
  Info.VelocityTarget = &FVelocity;
  // The velocity that carries the paddle in one ms from where it is to radius 0.999 * Rho in
  // the direction it was heading: pushed into the wall, it slides along it.
  const TVector3 A = Vec3Make(FPosition.x, FPosition.y, 0);
  const TVector3 B = Vec3Add(A, FVelocity);
  Info.NewVelocity = Vec3Sub(Vec3Scale(B, 0.999f * Rho / Vec3Length(B)), A);
  Info.Time = T;
}

void TPaddle::Control(float DeltaTime) {
  TPlayfield &Field = *FField;
  if (Field.RoundState() != 0) {
    FVelocity = Vec3Make(0, 0, 0);
    return;
  }
  if (!ComputerControlled) return;

  const TBall &Ball = Field.Ball();
  const TWall &Wall = Field.Walls();
  // The ball as the computer sees it.
  TVector3 Q = Vec3Make(Ball.FPosition.x * FPositionError.x, Ball.FPosition.y * FPositionError.y,
                        Ball.FPosition.z * FPositionError.z);
  TVector3 W = Vec3Make(Ball.FVelocity.x * FVelocityError.x, Ball.FVelocity.y * FVelocityError.y,
                        Ball.FVelocity.z * FVelocityError.z);
  const float h = FHalfThickness;

  TVector3 Delta = Vec3Make(FPosition.x, FPosition.y, 0);
  // Bounces at time 0 in a row: only a perceived speed of the order of the tube's width per
  // ms can keep bouncing without moving on; such a ball is not predicted.
  int ZeroTimeBounces = 0;
  int Stuck = 0;  // bounces in a row that left the predicted z where it was
  for (int Bounces = 0; Bounces < MaxPredictedBounces; ++Bounces) {
    const float t = Q.z > FPosition.z ? (FPosition.z + h - Q.z) / W.z : (FPosition.z - h - Q.z) / W.z;
    // Moving away, standing still along z or too far off: no prediction, and Delta stays the
    // paddle's own offset from the axis.
    if (t < 0.00001f || std::isnan(t) || t > 100000.0f) break;
    float T = t;
    TVector3 N{};
    if (CylinderCrossing(Q, W, T, N, Wall.FHalfLength, Wall.FRadius - Ball.FRadius)) {
      // Predicted bounce: a plain mirror, no friction or spin; predict again from there.
      ZeroTimeBounces = T == 0 ? ZeroTimeBounces + 1 : 0;
      if (ZeroTimeBounces > 2) break;
      // A ball skimming the plane, whose z moves less than rounding between bounces, never
      // gets there: not predicted either.
      const float LastZ = Q.z;
      Q = Vec3Add(Q, Vec3Scale(W, T));
      Stuck = T > 0 && Q.z == LastZ ? Stuck + 1 : 0;
      if (Stuck > MaxStuckBounces) break;
      W = Vec3Sub(W, Vec3Scale(N, 2 * Vec3Dot(W, N)));
      continue;
    }
    Delta = Vec3Make(Q.x + W.x * t - FPosition.x, Q.y + W.y * t - FPosition.y, 0);
    break;
  }

  const float d = Vec3Length(Delta);
  const float r = FRadius;
  if (d <= 0.3f * r)
    FVelocity = Vec3Make(0, 0, 0);
  else if (d > r)
    FVelocity = Vec3Scale(Delta, PaddleSpeed / d);
  else
    FVelocity = Vec3Scale(Delta, PaddleSpeed * (d - 0.3f * r) / (0.7f * r));
}

uint64_t TPaddle::Hash(uint64_t Hash) const {
  // FAngle, the puck's turn as it is drawn, is never reset and never read by play: a replay
  // starts it elsewhere.
  return FnvFold(Hash, FPosition, FFriction, FHalfThickness, FRadius, FVelocity, FIndex, ComputerControlled,
                 FAngularSpeed, FVelocityError, FPositionError);
}
