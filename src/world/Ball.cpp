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

bool InsideRadius(const TVector3 &Q, float Radius) { return Radius * Radius > Q.x * Q.x + Q.y * Q.y; }

TModelDetail CurrentModelDetail() { return GlobalOptions ? GlobalOptions->ModelDetail() : mdNormal; }

}  // namespace

bool CylinderCrossing(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength, float Radius) {
  bool Inside = InsideRadius(P, Radius);
  for (int64_t t = 0; static_cast<float>(t) < T; ++t) {
    const TVector3 Q = Vec3Add(P, Vec3Scale(V, static_cast<float>(t + 1)));
    const bool InsideQ = InsideRadius(Q, Radius);
    if (InsideQ == Inside) continue;
    if (std::fabs(Q.z) > HalfLength) {
      Inside = InsideQ;  // crossed beyond an end of the tube: not a contact
      continue;
    }
    T = static_cast<float>(t);
    N = Vec3Make(Q.x, Q.y, 0);
    Vec3Normalize(N);
    if (Inside) N = Vec3Negate(N);
    return true;
  }
  return false;
}

bool RimTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius) {
  if (Q0.z * V.z > 0) return false;
  for (int64_t t = 0; static_cast<float>(t) < T; ++t) {
    const TVector3 Q = Vec3Add(Q0, Vec3Scale(V, static_cast<float>(t + 1)));
    const float d = std::sqrt(Q.x * Q.x + Q.y * Q.y) - RingRadius;
    if (TubeRadius * TubeRadius >= d * d + Q.z * Q.z) {
      T = static_cast<float>(t);
      // d < 0: inside the ring, where the direction to the nearest ring point is Q's own.
      const float k = d < 0 ? d / RingRadius : d / (RingRadius + d);
      N = Vec3Make(Q.x * k, Q.y * k, Q.z);
      Vec3Normalize(N);
      return true;
    }
  }
  return false;
}

TBall::TBall() {
  FTexture.Generate();
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  GlobalSystem->LoadTexture("Data\\Ball.bmp");
  Reset();
  FillMesh(*FMesh, CurrentModelDetail(), FRadius);
  FMesh->BuildDisplayList();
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

void TBall::DetectPaddleCollision(const TPaddle &Pad, TDetectionInfo &Info) {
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
  if (PaddleOverlap(RelP, Pad) > WedgeTolerance) {
    const float Side = RelP.z != 0 ? std::copysign(1.0f, RelP.z) : (Pad.FPosition.z < 0 ? 1.0f : -1.0f);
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
  float T = Info.Time;
  TVector3 N{};
  if (RimTest(RelP, RelV, T, N, R + h, r)) {
    CollisionResponse(N, SurfaceVelocity(D(T)), Pad.FFriction, Info);
    Info.Time = T;
    Info.OnCollision = [this](TSystem *System, TDetectionInfo &Hit) { OnPaddleHit(System, Hit); };
  }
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
