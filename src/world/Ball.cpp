#include "world/Ball.h"

#include <algorithm>
#include <cmath>

#include "engine/NewGeometry.h"
#include "engine/TriangleMeshes.h"
#include "options/KeltoOptions.h"
#include "platform/Exceptions.h"
#include "platform/GL.h"
#include "world/KeltoSystems.h"
#include "world/Paddle.h"
#include "world/Playfield.h"
#include "world/Walls.h"

namespace {

constexpr float Pi = 3.14159265358979f;

// How deep a ball may sit in a paddle before a contact found at once counts as a wedge
// rather than a touch (a ball resting on a face is in it by rounding only).
constexpr float WedgeTolerance = 0.001f;
// The rim and the wall are sampled once a millisecond. A ball in a gap between them that it
// crosses within one sample meets each at time 0 in turn, for good. In hours of play,
// contacts at one instant settle after at most 6 have been answered; 8 at the rim and the
// wall mean the ball is pinched there.
constexpr float SampleTime = 1;  // ms
constexpr int PinchedAfter = 8;
constexpr float DriftTolerance = 1e-6f;  // units per ms

// The way out of a paddle along the axis for a ball at RelP from its centre: +1 towards +z,
// -1 towards -z; the side the centre is on, or towards the middle of the tube from the plane.
float ExitSide(const TVector3 &RelP, const TPaddle &Pad) {
  if (RelP.z != 0) return std::copysign(1.0f, RelP.z);
  return Pad.FPosition.z < 0 ? 1.0f : -1.0f;
}

bool InsideRadius(const TVector3 &Q, float Radius) { return Radius * Radius > Q.x * Q.x + Q.y * Q.y; }

TModelDetail CurrentModelDetail() { return GlobalOptions ? GlobalOptions->ModelDetail() : mdNormal; }

// The point's position at whole millisecond s, rounded exactly as every test of it is.
TVector3 SampleAt(const TVector3 &P, const TVector3 &V, int64_t s) {
  return Vec3Add(P, Vec3Scale(V, static_cast<float>(s)));
}

// A crossing met at sample s, the point having been on side WasInside at s - 1: T := s - 1,
// N := the radial direction back to that side.
bool ReportCrossing(const TVector3 &Q, int64_t s, bool WasInside, float &T, TVector3 &N) {
  T = static_cast<float>(s - 1);
  N = Vec3Make(Q.x, Q.y, 0);
  Vec3Normalize(N);
  if (WasInside) N = Vec3Negate(N);
  return true;
}

// Roots of a s^2 + b s + c (a > 0) in increasing order; false when there are none.
bool QuadraticRoots(double a, double b, double c, double &Lo, double &Hi) {
  const double Disc = b * b - 4 * a * c;
  if (!(Disc >= 0)) return false;
  const double q = -0.5 * (b + std::copysign(std::sqrt(Disc), b));
  const double r1 = q / a;
  const double r2 = q != 0 ? c / q : r1;
  Lo = std::min(r1, r2);
  Hi = std::max(r1, r2);
  return true;
}

// floor(s) or ceil(s) as a whole number, kept within [Least, Most] (NaN gives Least).
int64_t WholeWithin(double s, bool Up, int64_t Least, int64_t Most) {
  if (!(s > static_cast<double>(Least))) return Least;
  if (s >= static_cast<double>(Most)) return Most;
  return static_cast<int64_t>(Up ? std::ceil(s) : std::floor(s));
}

// Up to this many samples the stepping loop is quicker than the shortcut below.
constexpr float SteppingIsCheaper = 4;

enum class TCylinderAnswer { NotApplicable, Missed, Crossed };

// The stepping loop's answer, bit for bit, without visiting every sample.
//
// Sample s (1 <= s <= Count) is inside when R2 > f(s), f(s) the float sum Qx*Qx + Qy*Qy of
// its rounded position. With the exact g(s) = (Px + s Vx)^2 + (Py + s Vy)^2 and
// M(s)^2 = (|Px| + s|Vx|)^2 + (|Py| + s|Vy|)^2, rounding keeps |f(s) - g(s)| below
// 6.01 u M(s)^2 plus three underflow steps (u = 2^-24; s up to 2^24 is exact in float; the
// bounds checked on entry keep s*V from underflowing and every square from overflowing).
// So with E(s) = 8 u M(s)^2 + 2^-100 a sample with g + E < R2 is surely inside and one with
// g - E > R2 surely outside. g + E and g - E are convex quadratics in s (s >= 0): the sure
// inside samples form one interval, the sure outside ones at most two. Their ends come from
// the roots in double and are then proved on the clipped run itself: a convex function is
// below a level on an interval when it is at both ends, and its least value there is at the
// vertex clamped into the interval. The double evaluations err by about 1e-15 M^2, far
// inside the 2 u M^2 held in reserve. Within a proved run only its first sample can cross;
// the samples between the runs (a few where the path meets the wall), and any run whose
// proof fails, are tested one by one with the very same float expressions as the loop.
TCylinderAnswer FastCylinderCrossing(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength,
                                     float Radius) {
  if (!(T > 0)) return TCylinderAnswer::Missed;  // not a single sample (NaN included)
  if (!(T <= 0x1p24f)) return TCylinderAnswer::NotApplicable;
  // Zero, or a magnitude within [Least, Most]; false for NaN and the infinities.
  auto Tame = [](float x, float Least, float Most) {
    const float a = std::fabs(x);
    return a == 0 || (a >= Least && a <= Most);
  };
  if (!Tame(P.x, 0, 0x1p40f) || !Tame(P.y, 0, 0x1p40f) || !Tame(V.x, 0x1p-100f, 0x1p15f) ||
      !Tame(V.y, 0x1p-100f, 0x1p15f) || !Tame(Radius, 0, 0x1p40f))
    return TCylinderAnswer::NotApplicable;
  // Not moving across the axis: every sample has P's own x and y (up to the sign of a zero).
  if (V.x == 0 && V.y == 0) return TCylinderAnswer::Missed;

  const int64_t Count = static_cast<int64_t>(std::ceil(static_cast<double>(T)));
  const double R2 = static_cast<double>(Radius * Radius);
  const double px = P.x, py = P.y, vx = V.x, vy = V.y;
  constexpr double k = 8 * 0x1p-24, Delta = 0x1p-100;
  // g(s) = A s^2 + B s + C and M(s)^2 = A s^2 + Bm s + C.
  const double A = vx * vx + vy * vy, B = 2 * (px * vx + py * vy), C = px * px + py * py;
  const double Bm = 2 * (std::fabs(px * vx) + std::fabs(py * vy));
  auto Bound = [&](double s, double Sign) {  // g(s) + Sign * E(s), from the coordinates
    const double x = px + s * vx, y = py + s * vy;
    const double mx = std::fabs(px) + s * std::fabs(vx), my = std::fabs(py) + s * std::fabs(vy);
    return x * x + y * y + Sign * (k * (mx * mx + my * my) + Delta);
  };
  const double LowestAt = -(B - k * Bm) / (2 * (1 - k) * A);  // vertex of g - E
  auto ProvedOutside = [&](int64_t First, int64_t Last) {  // g - E is least at the clamped vertex
    return Bound(std::clamp(LowestAt, static_cast<double>(First), static_cast<double>(Last)), -1) > R2;
  };
  auto ProvedInside = [&](int64_t First, int64_t Last) {
    return Bound(static_cast<double>(First), 1) < R2 && Bound(static_cast<double>(Last), 1) < R2;
  };

  // 1..Count split at E1 <= E2 <= E3 <= E4 into: outside (1..E1), tested (..E2), inside
  // (..E3), tested (..E4), outside (..Count); every sample in exactly one part.
  int64_t E1 = Count, E2 = Count, E3 = Count, E4 = Count;
  double l1, l2, h1, h2;
  if (QuadraticRoots((1 - k) * A, B - k * Bm, (1 - k) * C - Delta - R2, l1, l2)) {
    const int64_t Least = -4, Most = Count + 4;
    E1 = WholeWithin(l1, false, Least, Most) - 1;
    E4 = WholeWithin(l2, true, Least, Most);
    if (QuadraticRoots((1 + k) * A, B + k * Bm, (1 + k) * C + Delta - R2, h1, h2)) {
      E2 = WholeWithin(h1, false, Least, Most);
      E3 = WholeWithin(h2, true, Least, Most) - 1;
    } else {
      E2 = E3 = E1;
    }
    E1 = std::clamp<int64_t>(E1, 0, Count);
    E2 = std::clamp<int64_t>(E2, E1, Count);
    E3 = std::clamp<int64_t>(E3, E2, Count);
    E4 = std::clamp<int64_t>(E4, E3, Count);
  }
  enum TSide { Unknown, Outside, Inside };
  struct TRun {
    int64_t First, Last;
    TSide Side;  // what the run was chosen to be; proved only when the search gets there
  };
  const TRun Runs[5] = {
      {1, E1, Outside}, {E1 + 1, E2, Unknown}, {E2 + 1, E3, Inside}, {E3 + 1, E4, Unknown}, {E4 + 1, Count, Outside}};

  bool WasInside = InsideRadius(P, Radius);  // the side of the sample before the next one tested
  for (const TRun &Run : Runs) {
    if (Run.First > Run.Last) continue;
    const bool Proved = Run.Side == Outside  ? ProvedOutside(Run.First, Run.Last)
                        : Run.Side == Inside ? ProvedInside(Run.First, Run.Last)
                                             : false;
    for (int64_t s = Run.First; s <= Run.Last; ++s) {
      const TVector3 Q = SampleAt(P, V, s);
      const bool InsideQ = InsideRadius(Q, Radius);
      if (InsideQ != WasInside) {
        if (!(std::fabs(Q.z) > HalfLength)) return ReportCrossing(Q, s, WasInside, T, N), TCylinderAnswer::Crossed;
        WasInside = InsideQ;  // crossed beyond an end of the tube: not a contact
      }
      if (Proved) break;  // the rest of the run is on the same side as this sample
    }
  }
  return TCylinderAnswer::Missed;
}

}  // namespace

bool CylinderCrossingByStepping(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength,
                                float Radius) {
  bool Inside = InsideRadius(P, Radius);
  for (int64_t t = 0; static_cast<float>(t) < T; ++t) {
    const TVector3 Q = SampleAt(P, V, t + 1);
    const bool InsideQ = InsideRadius(Q, Radius);
    if (InsideQ == Inside) continue;
    if (std::fabs(Q.z) > HalfLength) {
      Inside = InsideQ;  // crossed beyond an end of the tube: not a contact
      continue;
    }
    return ReportCrossing(Q, t + 1, Inside, T, N);
  }
  return false;
}

bool CylinderCrossing(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength, float Radius) {
  // A few samples (a sub-step's own test) cost less than the roots.
  if (T <= SteppingIsCheaper) return CylinderCrossingByStepping(P, V, T, N, HalfLength, Radius);
  switch (FastCylinderCrossing(P, V, T, N, HalfLength, Radius)) {
    case TCylinderAnswer::Crossed:
      return true;
    case TCylinderAnswer::Missed:
      return false;
    case TCylinderAnswer::NotApplicable:
      break;
  }
  return CylinderCrossingByStepping(P, V, T, N, HalfLength, Radius);
}

namespace {

// RimTest's sampling, whatever the direction along z. RunningIn: a sample inside the torus
// counts only where V runs into the torus's surface (a point leaving it is passed over).
bool RimSamples(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius,
                bool RunningIn) {
  for (int64_t t = 0; static_cast<float>(t) < T; ++t) {
    const TVector3 Q = Vec3Add(Q0, Vec3Scale(V, static_cast<float>(t + 1)));
    const float d = std::sqrt(Q.x * Q.x + Q.y * Q.y) - RingRadius;
    if (TubeRadius * TubeRadius >= d * d + Q.z * Q.z) {
      // d < 0: inside the ring, where the direction to the nearest ring point is Q's own.
      const float k = d < 0 ? d / RingRadius : d / (RingRadius + d);
      TVector3 M = Vec3Make(Q.x * k, Q.y * k, Q.z);
      Vec3Normalize(M);
      if (RunningIn && !(Vec3Dot(M, V) < 0)) continue;
      T = static_cast<float>(t);
      N = M;
      return true;
    }
  }
  return false;
}

}  // namespace

bool RimTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius) {
  if (Q0.z * V.z > 0) return false;
  return RimSamples(Q0, V, T, N, TubeRadius, RingRadius, false);
}

bool RimSweepTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius) {
  if (!(Q0.z * V.z > 0)) return false;
  return RimSamples(Q0, V, T, N, TubeRadius, RingRadius, true);
}

TBall::TBall() {
  FTexture.Generate();
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  GlobalSystem->LoadTexture("Data\\Ball.bmp");
  Reset();
  FillMesh(*FMesh, CurrentModelDetail(), FRadius);
  FMesh->Upload();
}

TBall::TBall(TPhysicsOnly) { Reset(); }

TBall::~TBall() = default;

void TBall::Reset() {
  FRadius = 1.0f;
  FSpin = Vec3Make(0.0006f, 0.0012f, 0);
  const int32_t Level = Playfield().Level();
  FVelocity = Vec3Make(0, 0, -0.02f * std::pow(1.25f, static_cast<float>(Level - 1)));
  FPosition = Vec3Make(0, 0, 0);
  FOrientation = Mat4Identity();
}

void TBall::Move(float DeltaTime) {
  // The ball turns by its angular speed |spin| / radius (radians per ms) over the step:
  // scaled by the step's length, so the visible roll does not depend on how many frames
  // and sub-steps a second holds. The turn is right-handed about the spin, the sense in
  // which a bounce reads the spin (the surface at offset -N moves by N x spin): Mat4Rotation
  // turns row vectors by minus its angle, hence the sign. A ball rolling along the wall so
  // keeps the texture point at its contact still against the wall.
  const float SpinSpeed = Vec3Length(FSpin);
  FOrientation = Mat4Multiply(FOrientation, Mat4Rotation(FSpin, -SpinSpeed / FRadius * DeltaTime));
  FPosition = Vec3Add(FPosition, Vec3Scale(FVelocity, DeltaTime));

  // Creep towards 0.02 units per ms along the tube (time constant about 10 s); a ball
  // standing still along z leaves towards +z, a faster one is never slowed.
  float &Vz = FVelocity.z;
  if (std::fabs(Vz) < 0.02f) {
    const float g = std::pow(1.001f, 0.1f * DeltaTime) - 1.0f;
    if (Vz < 0)
      Vz = Vz - g * (0.02f + Vz);
    else
      Vz = Vz + g * (0.02f - Vz);
  }

  TPlayfield &Field = Playfield();
  if (Field.RoundState() == 0) {
    const float HalfLength = Field.Walls().FHalfLength;
    if (FPosition.z + FRadius > HalfLength)
      Field.RoundWon();
    else if (FPosition.z - FRadius < -HalfLength)
      Field.RoundLost();
  }
}

void TBall::DetectCollision(TDetectionInfo &Info) {
  TPlayfield &Field = Playfield();
  const TWall &Wall = Field.Walls();
  float T = Info.Time;
  TVector3 N{};
  if (CylinderCrossing(FPosition, FVelocity, T, N, Wall.FHalfLength, Wall.FRadius - FRadius)) {
    CollisionResponse(N, Vec3Make(0, 0, 0), Wall.FFriction, Info);
    Info.OnCollision = [this](TSystem *System, TDetectionInfo &Hit) { OnWallHit(System, Hit); };
    Info.Time = T;
  }
  DetectPaddleCollision(Field.Paddle(0), Info);
  DetectPaddleCollision(Field.Paddle(1), Info);
}

void TBall::DetectPaddleCollision(TPaddle &Pad, TDetectionInfo &Info) {
  const float R = FRadius;
  const float h = Pad.FHalfThickness;
  const float r = Pad.FRadius;
  const float w = Pad.FAngularSpeed;
  const TVector3 RelV = Vec3Sub(FVelocity, Pad.FVelocity);
  const TVector3 RelP = Vec3Sub(FPosition, Pad.FPosition);
  // The ball relative to the paddle after t ms.
  auto D = [&](float t) { return Vec3Add(Vec3Scale(RelV, t), RelP); };
  auto SurfaceVelocity = [&](const TVector3 &Dt) { return Vec3Add(Pad.FVelocity, Vec3Make(-w * Dt.y, w * Dt.x, 0)); };

  // A ball already inside the paddle. Both tests below look ahead from a ball outside it;
  // but the paddle, steered without regard to the ball, can sweep its rim sideways into a
  // ball that moves away from the paddle's plane (the rim test skips those) and press it
  // against the wall, where the rim reaches. From inside, the tests find a contact at time
  // 0 whatever the bounce, nothing moves, and the frame never ends (the wedge). Such a
  // ball leaves the paddle along the axis instead, on the side its centre is on, at least
  // as fast as a paddle moves; a ball already leaving that fast is left alone.
  const float Overlap = PaddleOverlap(RelP, Pad);
  if (Info.StillSteps >= PinchedAfter && PinchedAgainstWall(RelP, RelV, Overlap)) {
    SqueezeOut(Pad, RelP, RelV, Info);
    return;
  }
  if (Overlap > WedgeTolerance) {
    const float Side = ExitSide(RelP, Pad);
    if (Side * RelV.z >= PaddleSpeed) return;
    const TVector3 Out = Vec3Make(0, 0, Side);
    Info.Reset();
    Info.VelocityTarget = &FVelocity;
    Info.NewVelocity = FVelocity;
    Info.NewVelocity.z = Pad.FVelocity.z + Side * std::max(std::fabs(RelV.z), PaddleSpeed);
    auto Contact = std::make_unique<TBallCollisionInfo>();
    Contact->Normal = Vec3Sub(Out, SurfaceVelocity(RelP));
    Contact->Position = Vec3Sub(FPosition, Vec3Scale(Out, FRadius));
    Info.SetCollisionInfo(std::move(Contact));
    Info.Time = 0;
    Info.OnCollision = [this](TSystem *System, TDetectionInfo &Hit) { OnPaddleHit(System, Hit); };
    return;
  }

  // Face test, exact. A zero relative z velocity gives an infinite or NaN time, which
  // fails the range test.
  const bool Descending = FVelocity.z < 0;
  const float FaceZ = Descending ? Pad.FPosition.z + h + R : Pad.FPosition.z - h - R;
  const float t = (FaceZ - FPosition.z) / RelV.z;
  if (t > -0.00001f && t < Info.Time + 0.00001f) {
    const TVector3 Dt = D(t);
    if (Dt.x * Dt.x + Dt.y * Dt.y <= r * r) {
      const TVector3 N = Vec3Make(0, 0, Descending ? 1.0f : -1.0f);
      CollisionResponse(N, SurfaceVelocity(Dt), Pad.FFriction, Info);
      Info.Time = t;
      Info.OnCollision = [this](TSystem *System, TDetectionInfo &Hit) { OnPaddleHit(System, Hit); };
    }
  }

  // Rim test, stepping; replaces a face contact only when it comes at least a sample earlier.
  // A ball moving away from the paddle's plane, which the rim test passes over, still meets
  // the rim where the paddle sweeps into it sideways or it passes close behind the paddle.
  float T = Info.Time;
  TVector3 N{};
  if (RimTest(RelP, RelV, T, N, R + h, r) || RimSweepTest(RelP, RelV, T, N, R + h, r)) {
    CollisionResponse(N, SurfaceVelocity(D(T)), Pad.FFriction, Info);
    Info.Time = T;
    Info.OnCollision = [this](TSystem *System, TDetectionInfo &Hit) { OnPaddleHit(System, Hit); };
  }
}

bool TBall::PinchedAgainstWall(const TVector3 &RelP, const TVector3 &RelV, float Overlap) const {
  // Within one sample of the wall ...
  const float Distance = std::hypot(FPosition.x, FPosition.y);
  const float Reach = Playfield().Walls().FRadius - FRadius;
  if (!(Distance > Reach - (Vec3Length(FVelocity) * SampleTime + WedgeTolerance))) return false;
  // ... and of the paddle's reach, or inside it ...
  if (!(Overlap > -(Vec3Length(RelV) * SampleTime + WedgeTolerance))) return false;
  // ... with the paddle's axis on the tube's side of the ball, so that the rim presses it
  // towards the wall.
  return RelP.x * FPosition.x + RelP.y * FPosition.y > 0;
}

void TBall::SqueezeOut(TPaddle &Pad, const TVector3 &RelP, const TVector3 &RelV, TDetectionInfo &Info) {
  const float Side = ExitSide(RelP, Pad);
  // The ball holds the paddle back from the wall, and goes sideways with it, so that it
  // meets neither; along the tube it keeps its speed relative to the paddle.
  const float Distance = std::hypot(FPosition.x, FPosition.y);
  const TVector3 Outward = Distance > 0 ? Vec3Make(FPosition.x / Distance, FPosition.y / Distance, 0) : Vec3Make(0, 0, 0);
  const float Push = Vec3Dot(Pad.FVelocity, Outward);
  TVector3 Held = Pad.FVelocity;
  if (Push > 0) Held = Vec3Sub(Held, Vec3Scale(Outward, Push));
  // Already squeezed out: nothing to record (the rim, held back, no longer meets the ball).
  const TVector3 Sideways = Vec3Make(FVelocity.x - Held.x, FVelocity.y - Held.y, 0);
  if (!(Push > DriftTolerance) && !(Vec3Length(Sideways) > DriftTolerance) && Side * RelV.z >= PaddleSpeed) return;

  const TVector3 Out = Vec3Make(0, 0, Side);
  Info.Reset();
  Info.VelocityTarget = &FVelocity;
  Info.NewVelocity = Vec3Make(Held.x, Held.y, Held.z + Side * std::max(Vec3Length(RelV), PaddleSpeed));
  Info.HeldVelocityTarget = &Pad.FVelocity;
  Info.NewHeldVelocity = Held;
  auto Contact = std::make_unique<TBallCollisionInfo>();
  Contact->Normal = Vec3Sub(Out, Held);
  Contact->Position = Vec3Sub(FPosition, Vec3Scale(Out, FRadius));
  Info.SetCollisionInfo(std::move(Contact));
  Info.Time = 0;
  Info.OnCollision = [this](TSystem *System, TDetectionInfo &Hit) { OnPaddleHit(System, Hit); };
}

float TBall::PaddleOverlap(const TVector3 &RelP, const TPaddle &Pad) const {
  const float Radial = std::max(0.0f, std::hypot(RelP.x, RelP.y) - Pad.FRadius);
  return FRadius + Pad.FHalfThickness - std::hypot(Radial, RelP.z);
}

void TBall::CollisionResponse(const TVector3 &N, const TVector3 &S, float F, TDetectionInfo &Info) {
  const TVector3 Vrel = Vec3Sub(FVelocity, S);
  const TVector3 Vn = Vec3Scale(N, Vec3Dot(N, Vrel));
  const TVector3 Vt = Vec3Sub(Vrel, Vn);
  // How the ball's surface slides over the contact.
  const TVector3 U = Vec3Add(Vt, Vec3Cross(N, FSpin));
  const TVector3 J = Vec3Scale(U, -F);
  const TVector3 NewVelocity = Vec3Add(Vec3Add(Vec3Sub(S, Vn), Vt), J);
  // 2.5 = 1 / (2/5), a solid sphere's moment of inertia factor.
  const TVector3 NewSpin = Vec3Sub(FSpin, Vec3Scale(Vec3Cross(N, J), 2.5f));

  Info.Reset();
  Info.VelocityTarget = &FVelocity;
  Info.NewVelocity = NewVelocity;
  Info.SpinTarget = &FSpin;
  Info.NewSpin = NewSpin;
  auto Contact = std::make_unique<TBallCollisionInfo>();
  Contact->Normal = Vec3Sub(N, S);
  Contact->Position = Vec3Sub(FPosition, Vec3Scale(N, FRadius));
  Info.SetCollisionInfo(std::move(Contact));
}

void TBall::OnHit(const char *SoundFile, TDetectionInfo &Info) {
  TPlayfield &Field = Playfield();
  Field.PlaySound(SoundFile);
  RandomizePaddleErrors();
  const TBallCollisionInfo *Contact = Info.CollisionInfo.get();
  if (Contact == nullptr) throw EInvalidCast("Invalid class typecast");
  Field.EmitParticles(Contact->Normal, Contact->Position);
}

void TBall::OnPaddleHit(TSystem *, TDetectionInfo &Info) { OnHit("Data\\CollisionPaddle.mp3", Info); }

void TBall::OnWallHit(TSystem *, TDetectionInfo &Info) { OnHit("Data\\CollisionWall.mp3", Info); }

void TBall::RandomizePaddleErrors() {
  TPlayfield &Field = Playfield();
  const float A = Field.ErrorSpreadA();
  const float B = Field.ErrorSpreadB();
  for (int i = 0; i < 2; ++i) {
    TPaddle &Pad = Field.Paddle(i);
    for (int k = 0; k < 3; ++k) Pad.FVelocityError[k] = static_cast<float>(RandomGaussian(1, A));
    for (int k = 0; k < 3; ++k) Pad.FPositionError[k] = static_cast<float>(RandomGaussian(1, B));
  }
}

void TBall::FillMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius) {
  const int S = BallSlices[Detail];
  const int K = BallStacks[Detail];
  Mesh.Clear();
  Mesh.FVertices.SetCount((K + 1) * (S + 1));
  for (int j = 0; j <= K; ++j) {
    const float Phi = static_cast<float>(j) * Pi / static_cast<float>(K);
    for (int b = 0; b <= S; ++b) {
      const float Theta = static_cast<float>(b) * 2 * Pi / static_cast<float>(S);
      const TVector3 Normal = Vec3Make(std::sin(Phi) * std::cos(Theta), std::sin(Phi) * std::sin(Theta), std::cos(Phi));
      TMeshVertex &V = Mesh.FVertices.Vertices[(S + 1) * j + b];
      V.Normal = Normal;
      V.Position = Vec3Scale(Normal, Radius);
      V.TexCoord = Vec2Make(static_cast<float>(b) / S, 1.0f - static_cast<float>(j) / K);
      Mesh.FVertices.Flags[(S + 1) * j + b] = 1;
    }
  }
  auto v = [S](int j, int b) { return (S + 1) * j + b; };
  Mesh.FTriangles.SetCapacity(2 * S * (K - 1));
  for (int b = 0; b < S; ++b) {
    Mesh.AddTriangle(v(0, b), v(1, b), v(1, b + 1));
    Mesh.AddTriangle(v(K, b), v(K - 1, b + 1), v(K - 1, b));
  }
  for (int j = 1; j <= K - 2; ++j)
    for (int b = 0; b < S; ++b) {
      Mesh.AddTriangle(v(j, b), v(j + 1, b + 1), v(j, b + 1));
      Mesh.AddTriangle(v(j, b), v(j + 1, b), v(j + 1, b + 1));
    }
}

void TBall::Render() {
  glColor3f(1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  glPushMatrix();
  glTranslatef(FPosition.x, FPosition.y, FPosition.z);
  glMultMatrixf(FOrientation.data());
  FMesh->Render();
  glPopMatrix();
}
