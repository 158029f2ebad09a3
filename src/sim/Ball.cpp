#include "sim/Ball.h"

#include <algorithm>
#include <cmath>

#include "sim/Exceptions.h"
#include "sim/Fnv.h"
#include "sim/NewGeometry.h"
#include "sim/Paddle.h"
#include "sim/SweptContacts.h"
#include "sim/Sweeps.h"
#include "sim/Wall.h"

namespace {

// How deep a ball may sit in a paddle before a contact found at once counts as a wedge
// rather than a touch (a ball resting on a face is in it by rounding only).
constexpr float WedgeTolerance = 0.001f;
// The wall and the rim are sampled once a millisecond.
constexpr float SampleTime = 1;  // ms
// Contacts are one instant while the ball moves less than this between them (a contact
// answering another without the ball going anywhere).
constexpr float SamePlace = 1e-5f;  // units
// Contacts answered at one instant before the ball is sent out of it. In hours of play an
// instant settles by itself after at most 6.
constexpr int StuckAfter = 8;
// How far a ball sent out of an instant moves before anything may answer it again.
constexpr float ClearDistance = 0.01f;  // units

// The way out of a paddle along the axis for a ball at RelP from its centre: +1 towards +z,
// -1 towards -z; the side the centre is on, or towards the middle of the tube from the plane.
float ExitSide(const TVector3 &RelP, const TPaddle &Pad) {
  if (RelP.z != 0) return std::copysign(1.0f, RelP.z);
  return Pad.FPosition.z < 0 ? 1.0f : -1.0f;
}

TBallSurface PaddleSurface(const TPaddle &Pad) {
  return Pad.FIndex == 0 ? TBallSurface::NearPaddle : TBallSurface::FarPaddle;
}

// A swept contact's time as a sub-step's length: the float nearest to it from below, so that
// the ball stops short of the surface rather than in it.
float TimeBefore(double Time) {
  float t = static_cast<float>(Time);
  if (static_cast<double>(t) > Time) t = std::nextafter(t, 0.0f);
  return std::max(t, 0.0f);
}

// How much earlier than a sampled contact an exact one must come to show that the samples
// stepped over the surface.
float SampleSlack(float SampledTime) { return 1e-5f + 1e-5f * SampledTime; }

}  // namespace

TBall::TBall(TPlayfield &Field) : FField(&Field) { Reset(); }

void TBall::Reset() {
  FRally = 0;
  FFastestReturn = 0;
  FRadius = 1.0f;
  FSpin = Vec3Make(0.0006f, 0.0012f, 0);
  const int32_t Level = FField->Level();
  // Levels 41 to 99 start the ball at level 40's speed (FastestLevel, Ball.h): faster, it
  // could not be simulated.
  FVelocity = Vec3Make(0, 0, -0.02f * std::pow(1.25f, static_cast<float>(std::min(Level, FastestLevel) - 1)));
  FPosition = Vec3Make(0, 0, 0);
  FOrientation = Mat4Identity();
  FInstant = TInstant{};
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
  const float Travel = Vec3Length(FVelocity) * DeltaTime;
  FInstant.SinceContact += Travel;
  FDistanceTravelled += Travel;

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

  TPlayfield &Field = *FField;
  if (Field.RoundState() == 0) {
    const float HalfLength = Field.Walls().FHalfLength;
    if (FPosition.z + FRadius > HalfLength)
      Field.RoundWon();
    else if (FPosition.z - FRadius < -HalfLength)
      Field.RoundLost();
  }
}

bool TBall::AtInstantOf(TBallSurface Surface) const {
  return FInstant.SinceContact < SamePlace && (FInstant.Answered & static_cast<uint8_t>(Surface)) != 0;
}

void TBall::DetectCollision(TDetectionInfo &Info) {
  FVelocityAtDetection = FVelocity;
  FAnswerSwept = false;
  // Contacts answering each other where the ball stands, whatever the surfaces: it is sent
  // out along the tube, then moves clear before anything answers it again.
  if (FInstant.SinceContact < SamePlace && FInstant.Contacts >= StuckAfter) {
    if (!FInstant.Escaped)
      Escape(Info);
    else
      Info.Time = std::min(Info.Time, FInstant.ClearingTime);
    return;
  }

  TPlayfield &Field = *FField;
  const TWall &Wall = Field.Walls();
  const float Reach = Wall.FRadius - FRadius;
  float T = Info.Time;
  TVector3 N{};
  if (CylinderCrossing(FPosition, FVelocity, T, N, Wall.FHalfLength, Reach)) {
    // Met again at once after the wall answered here: the sample cannot see this wall (a
    // ball crossing the tube within a millisecond, or turned back to it by a paddle). The
    // crossing's own time instead, with the normal where it happens.
    float Exact = Info.Time;
    const bool Again = T == 0 && AtInstantOf(TBallSurface::Wall);
    if (!Again || !TimeToCylinder(FPosition, FVelocity, Reach, Exact)) {
      Answer(Info, T, TBallSurface::Wall, [&] { CollisionResponse(N, Vec3Make(0, 0, 0), Wall.FFriction, Info); });
    } else if (Exact < Info.Time) {
      const TVector3 At = Vec3Add(FPosition, Vec3Scale(FVelocity, Exact));
      N = Vec3Make(-At.x, -At.y, 0);
      Vec3Normalize(N);
      Answer(Info, Exact, TBallSurface::Wall, [&] { CollisionResponse(N, Vec3Make(0, 0, 0), Wall.FFriction, Info); });
    }
  } else {
    // The samples missed the wall (the sample after the crossing lay beyond the tube's end):
    // the exact crossing, stopped short of the wall.
    TSweptContact Exact;
    if (SweptSphereTube(FPosition, FVelocity, Info.Time, FRadius, Wall.FRadius, Wall.FHalfLength, Exact)) {
      float Time = TimeBefore(Exact.Time);
      if (!TimeToCylinder(FPosition, FVelocity, Reach, Time)) Time = 0;
      const TVector3 Normal = Exact.Normal;
      Answer(
          Info, Time, TBallSurface::Wall, [&] { CollisionResponse(Normal, Vec3Make(0, 0, 0), Wall.FFriction, Info); },
          true);
    }
  }
  DetectPaddleCollision(Field.Paddle(0), Info);
  DetectPaddleCollision(Field.Paddle(1), Info);
}

void TBall::DetectPaddleCollision(TPaddle &Pad, TDetectionInfo &Info) {
  const float R = FRadius;
  const float h = Pad.FHalfThickness;
  const float r = Pad.FRadius;
  const float w = Pad.FAngularSpeed;
  const TBallSurface Surface = PaddleSurface(Pad);
  const TVector3 RelV = Vec3Sub(FVelocity, Pad.FVelocity);
  const TVector3 RelP = Vec3Sub(FPosition, Pad.FPosition);
  // The ball relative to the paddle after t ms.
  auto D = [&](float t) { return Vec3Add(Vec3Scale(RelV, t), RelP); };
  auto SurfaceVelocity = [&](const TVector3 &Dt) { return Vec3Add(Pad.FVelocity, Vec3Make(-w * Dt.y, w * Dt.x, 0)); };

  // A ball already inside the paddle. Both tests below look ahead from a ball outside it;
  // but the paddle, steered without regard to the ball, can sweep its rim sideways into a
  // ball that moves away from the paddle's plane (the rim test skips those). From inside,
  // the tests find a contact at time 0 whatever the bounce, and nothing moves. Such a ball
  // leaves the paddle along the axis instead, on the side its centre is on, at least as
  // fast as a paddle moves; a ball already leaving that fast is left alone.
  if (PaddleOverlap(RelP, Pad) > WedgeTolerance) {
    const float Side = ExitSide(RelP, Pad);
    if (Side * RelV.z >= PaddleSpeed) return;
    const TVector3 Out = Vec3Make(0, 0, Side);
    TVector3 Velocity = FVelocity;
    Velocity.z = Pad.FVelocity.z + Side * std::max(std::fabs(RelV.z), PaddleSpeed);
    Answer(Info, 0, Surface, [&] { RecordContact(Info, Velocity, Vec3Sub(Out, SurfaceVelocity(RelP)), Out); });
    return;
  }

  // Face test, exact. A zero relative z velocity gives an infinite or NaN time, which
  // fails the range test. A time a little below 0 is a ball on the face by rounding; at the
  // speeds of the highest levels a hundred-thousandth of a ms is tens of units, so a ball
  // counts as on the face only within a thousandth of a unit behind it.
  const float Limit = Info.Time;
  float Sampled = std::numeric_limits<float>::infinity();  // the sampled tests' contact time
  const bool Descending = FVelocity.z < 0;
  const float FaceZ = Descending ? Pad.FPosition.z + h + R : Pad.FPosition.z - h - R;
  const float t = (FaceZ - FPosition.z) / RelV.z;
  const float Behind = std::min(0.00001f, WedgeTolerance / std::fabs(RelV.z));
  if (t > -Behind && t < Info.Time + 0.00001f) {
    const TVector3 Dt = D(t);
    if (Dt.x * Dt.x + Dt.y * Dt.y <= r * r) {
      const TVector3 N = Vec3Make(0, 0, Descending ? 1.0f : -1.0f);
      Sampled = t;
      Answer(Info, t, Surface, [&] { CollisionResponse(N, SurfaceVelocity(Dt), Pad.FFriction, Info); });
    }
  }

  // Rim test, stepping; replaces a face contact only when it comes at least a sample earlier.
  // A ball leaving the paddle's plane is not tested against the rim, unless its way out
  // would take its centre into the paddle (a ball nearly in the plane swept into by the
  // rim, or running into it sideways): it would go right through the paddle.
  float T = Info.Time;
  TVector3 N{};
  if (RimTest(RelP, RelV, T, N, R + h, r) || RimSweepTest(RelP, RelV, T, N, R + h, r, h)) {
    Sampled = T;
    Answer(Info, T, Surface, [&] { CollisionResponse(N, SurfaceVelocity(D(T)), Pad.FFriction, Info); });
  }

  // The whole path against the paddle as the solid it is. Its contact stands in only where
  // the samples missed: no sampled contact, or one later than the ball reached the paddle.
  TSweptContact Exact;
  if (SweptSpherePaddle(RelP, RelV, Limit, R, r, h, Exact)) {
    const float Time = TimeBefore(Exact.Time);
    const bool Missed = std::isinf(Sampled) || Exact.Time < Sampled - SampleSlack(Sampled);
    if (Missed && Time <= Info.Time) {
      const TVector3 Normal = Exact.Normal;
      Answer(
          Info, Time, Surface, [&] { CollisionResponse(Normal, SurfaceVelocity(D(Time)), Pad.FFriction, Info); }, true);
    }
  }
}

void TBall::Escape(TDetectionInfo &Info) {
  TPlayfield &Field = *FField;
  // The paddle that may hold the ball: the one it reaches deepest into, if within a sample.
  TPaddle *Holder = nullptr;
  float Deepest = 0;
  for (int i = 0; i < 2; ++i) {
    TPaddle &Pad = Field.Paddle(i);
    const TVector3 RelV = Vec3Sub(FVelocity, Pad.FVelocity);
    const float Overlap = PaddleOverlap(Vec3Sub(FPosition, Pad.FPosition), Pad);
    if (Overlap > -(Vec3Length(RelV) * SampleTime + WedgeTolerance) && (Holder == nullptr || Overlap > Deepest)) {
      Holder = &Pad;
      Deepest = Overlap;
    }
  }

  // Away from the holding paddle on the side of it the ball is on, going sideways with it
  // so that its rim does not meet the ball again; the paddle's push towards the wall, where
  // the ball is, is held back. Without a paddle, on along the tube the way the ball went.
  float Side;
  TVector3 Held{};
  if (Holder != nullptr) {
    Side = ExitSide(Vec3Sub(FPosition, Holder->FPosition), *Holder);
    const float Distance = std::hypot(FPosition.x, FPosition.y);
    const TVector3 Outward =
        Distance > 0 ? Vec3Make(FPosition.x / Distance, FPosition.y / Distance, 0) : Vec3Make(0, 0, 0);
    const float Push = Vec3Dot(Holder->FVelocity, Outward);
    Held = Push > 0 ? Vec3Sub(Holder->FVelocity, Vec3Scale(Outward, Push)) : Holder->FVelocity;
  } else {
    const float Vz = FInstant.VelocityBefore.z;
    Side = Vz != 0 ? std::copysign(1.0f, Vz) : (FPosition.z <= 0 ? 1.0f : -1.0f);
  }

  // No faster than the ball went before the instant (bounces at one instant may have pumped
  // it), and at least as fast as a paddle moves along the tube.
  const float Speed = std::max(Vec3Length(FInstant.VelocityBefore), PaddleSpeed);
  auto Velocity = [&](float Sx, float Sy) {
    const float Along = std::max(std::sqrt(std::max(Speed * Speed - (Sx * Sx + Sy * Sy), 0.0f)), PaddleSpeed);
    return Vec3Make(Sx, Sy, Held.z + Side * Along);
  };
  TVector3 NewVelocity = Velocity(Held.x, Held.y);
  FInstant.ClearingTime = std::min(SampleTime, ClearDistance / Vec3Length(NewVelocity));
  // Sideways only where that does not carry the ball into the wall before it is clear.
  float ToWall = FInstant.ClearingTime;
  if (Held.x != 0 || Held.y != 0) {
    const float Reach = Field.Walls().FRadius - FRadius;
    if (!TimeToCylinder(FPosition, NewVelocity, Reach, ToWall) || ToWall < FInstant.ClearingTime) {
      NewVelocity = Velocity(0, 0);
      FInstant.ClearingTime = std::min(SampleTime, ClearDistance / Vec3Length(NewVelocity));
    }
  }
  FInstant.Escaped = true;

  const TVector3 Out = Vec3Make(0, 0, Side);
  const TBallSurface Surface = Holder != nullptr ? PaddleSurface(*Holder) : TBallSurface::Wall;
  Answer(Info, 0, Surface, [&] {
    RecordContact(Info, NewVelocity, Vec3Sub(Out, Held), Out);
    if (Holder != nullptr) {
      Info.HeldVelocityTarget = &Holder->FVelocity;
      Info.NewHeldVelocity = Held;
    }
  });
}

float TBall::PaddleOverlap(const TVector3 &RelP, const TPaddle &Pad) const {
  const float Radial = std::max(0.0f, std::hypot(RelP.x, RelP.y) - Pad.FRadius);
  return FRadius + Pad.FHalfThickness - std::hypot(Radial, RelP.z);
}

void TBall::RecordContact(TDetectionInfo &Info, const TVector3 &NewVelocity, const TVector3 &Normal,
                          const TVector3 &Towards) {
  Info.Reset();
  Info.VelocityTarget = &FVelocity;
  Info.NewVelocity = NewVelocity;
  auto Contact = std::make_unique<TBallCollisionInfo>();
  Contact->Normal = Normal;
  Contact->Position = Vec3Sub(FPosition, Vec3Scale(Towards, FRadius));
  Info.SetCollisionInfo(std::move(Contact));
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

  RecordContact(Info, NewVelocity, Vec3Sub(N, S), N);
  Info.SpinTarget = &FSpin;
  Info.NewSpin = NewSpin;
}

template <class TRecord>
void TBall::Answer(TDetectionInfo &Info, float Time, TBallSurface Surface, const TRecord &Record, bool Swept) {
  Record();
  Info.Time = Time;
  FAnswerSwept = Swept;
  if (Surface == TBallSurface::Wall)
    Info.OnCollision = [this](TDetectionInfo &Hit) { OnHit(TBallSurface::Wall, "Data\\CollisionWall.mp3", Hit); };
  else
    Info.OnCollision = [this, Surface](TDetectionInfo &Hit) {
      OnHit(Surface, "Data\\CollisionPaddle.mp3", Hit);
    };
}

void TBall::OnHit(TBallSurface Surface, const char *SoundFile, TDetectionInfo &Info) {
  if (!(FInstant.SinceContact < SamePlace)) {
    FInstant = TInstant{};
    FInstant.VelocityBefore = FVelocityAtDetection;
  }
  FInstant.SinceContact = 0;
  ++FInstant.Contacts;
  ++FContacts;
  if (FAnswerSwept) ++FSweptContacts;
  // A surface answering again at the same instant only bounces.
  const auto Bit = static_cast<uint8_t>(Surface);
  if ((FInstant.Answered & Bit) != 0) return;
  FInstant.Answered |= Bit;
  if (Surface != TBallSurface::Wall) ++FRally;
  if (Surface == TBallSurface::NearPaddle) FFastestReturn = std::max(FFastestReturn, Vec3Length(FVelocity));

  TPlayfield &Field = *FField;
  Field.PlaySound(SoundFile);
  RandomizePaddleErrors();
  const TBallCollisionInfo *Contact = Info.CollisionInfo.get();
  if (Contact == nullptr) throw EInvalidCast("Invalid class typecast");
  Field.EmitParticles(Contact->Normal, Contact->Position);
}

void TBall::OnPaddleHit(TDetectionInfo &Info) {
  // The paddle at the end of the tube where the contact is.
  const TBallCollisionInfo *Contact = Info.CollisionInfo.get();
  const bool Near = Contact == nullptr || Contact->Position.z < 0;
  OnHit(Near ? TBallSurface::NearPaddle : TBallSurface::FarPaddle, "Data\\CollisionPaddle.mp3", Info);
}

void TBall::OnWallHit(TDetectionInfo &Info) { OnHit(TBallSurface::Wall, "Data\\CollisionWall.mp3", Info); }

void TBall::RandomizePaddleErrors() {
  TPlayfield &Field = *FField;
  const float A = Field.ErrorSpreadA();
  const float B = Field.ErrorSpreadB();
  for (int i = 0; i < 2; ++i) {
    TPaddle &Pad = Field.Paddle(i);
    for (int k = 0; k < 3; ++k) Pad.FVelocityError[k] = static_cast<float>(Field.Random().Gaussian(1, A));
    for (int k = 0; k < 3; ++k) Pad.FPositionError[k] = static_cast<float>(Field.Random().Gaussian(1, B));
  }
}

uint64_t TBall::Hash(uint64_t Hash) const {
  // FDistanceTravelled, FContacts and FSweptContacts count since the ball was made, across
  // points: they are the long checks' observations, never read by play, and a replay starts
  // them elsewhere.
  Hash = FnvFold(Hash, FPosition, FRadius, FVelocity, FSpin, FOrientation, FRally, FFastestReturn,
                 FVelocityAtDetection, FAnswerSwept);
  return FnvFold(Hash, FInstant.SinceContact, FInstant.Contacts, FInstant.Answered, FInstant.VelocityBefore,
                 FInstant.Escaped, FInstant.ClearingTime);
}
