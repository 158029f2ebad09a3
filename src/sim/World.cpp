// The world's frame, top to bottom: a serve, the steering, the free camera, the sub-steps
// (detection, movement, the automatic camera, steering, the contacts' answers), the frame's
// end, and the hand-over to the demo once a decided point has flown out of range. Then the
// rules of a point (scores, levels, matches), and the world as a value (copy, checksum).
#include "sim/World.h"

#include <cmath>
#include <tuple>

#include "sim/Fnv.h"

namespace {

constexpr float OutOfRange = 160;  // world units from the camera or the origin
constexpr float CameraStep = 0.1f;   // units a frame, the free camera
constexpr float CameraTurn = 0.01f;  // radians a frame, the free camera

// The projection the automatic camera frames the play with: 45 degrees of vertical view at
// the picture's design proportions of 3:2, planes at 0.1 and 300, laid out as OpenGL keeps
// it. Only its y and w rows take part, and the picture's shape never changes those.
TMatrix4 FramingProjection() {
  constexpr double Near = 0.1, Far = 300, Aspect = 1.5;
  const double Half = 45.0 / 2 * 3.14159265358979323846 / 180;
  const double Cot = std::cos(Half) / std::sin(Half);
  TMatrix4 M{};
  M[0] = static_cast<float>(Cot / Aspect);
  M[5] = static_cast<float>(Cot);
  M[10] = static_cast<float>(-(Far + Near) / (Far - Near));
  M[11] = -1;
  M[14] = static_cast<float>(-2 * Near * Far / (Far - Near));
  return M;
}

const TMatrix4 Projection = FramingProjection();

void TurnPair(const TVector3 &Axis, float Angle, TVector3 &A, TVector3 &B) {
  const TMatrix3 R = Mat3Rotation(Axis, Angle);
  A = Vec3Transform3(A, R);
  B = Vec3Transform3(B, R);
}

}  // namespace

float FrameGameTime(float DeltaTime, float TimeFactor) {
  const float Time = DeltaTime * TimeFactor;
  if (std::isnan(Time)) return 0;
  return Time > MaxFrameGameTime ? MaxFrameGameTime : Time;
}

TWorld::TWorld() {
  SetLevel(1);
  Restart(true);
}

TWorld::TWorld(const TWorld &Other) : Wall(Other.Wall), Ball(Other.Ball), Paddles(Other.Paddles) {
  *this = Other;
  Events = nullptr;
}

// Every field of the state, in one list: what a copy copies and what the checksum covers.
#define KELTO_WORLD_FIELDS(W)                                                                                  \
  W.Level, W.ErrorSpreadA, W.ErrorSpreadB, W.Wins, W.Losses, W.RoundState, W.DemoMode, W.TwoPlayers,           \
      W.PointFrames, W.TimeFactor, W.EnergyLoss, W.AutoMoveCamera, W.Random.Seed, W.Wall.FFriction, W.Wall.FRadius, \
      W.Wall.FHalfLength, W.Camera.Position, W.Camera.Back, W.Camera.Right, W.Camera.Up

TWorld &TWorld::operator=(const TWorld &Other) {
  if (this == &Other) return *this;
  std::tie(KELTO_WORLD_FIELDS((*this))) = std::tie(KELTO_WORLD_FIELDS(Other));
  Ball = Other.Ball;
  Paddles = Other.Paddles;
  Trail = Other.Trail;
  FFrameTimeLeft = Other.FFrameTimeLeft;
  Rebind();
  return *this;
}

uint64_t TWorld::Checksum() const {
  uint64_t Hash = FnvFold(Fnv64Start, KELTO_WORLD_FIELDS((*this)));
  Hash = Ball.Hash(Hash);
  return Paddles[1].Hash(Paddles[0].Hash(Hash));
}

#undef KELTO_WORLD_FIELDS

void TWorld::Rebind() {
  FField.FWorld = this;
  Ball.Rebind(FField);
  for (TPaddle &Paddle : Paddles) Paddle.Rebind(FField);
}

void TWorld::TField::PlaySound(const std::string &FileName) {
  if (FWorld->Events != nullptr) FWorld->Events->PlaySound(FileName);
}

void TWorld::TField::EmitParticles(const TVector3 &Normal, const TVector3 &Position) {
  if (FWorld->Events != nullptr) FWorld->Events->EmitSparks(Normal, Position, FWorld->FFrameTimeLeft);
}

float TWorld::Frame(const TFrameInput &Input) {
  if (Input.Serve && (RoundState != 0 || DemoMode)) Restart(false);
  ApplySteering(Input);
  if (!AutoMoveCamera && Input.CameraMoves != 0) {
    TCamera &C = Camera;
    const uint8_t M = Input.CameraMoves;
    if (M & CameraMoveForward) C.Position = Vec3Sub(C.Position, Vec3Scale(C.Back, CameraStep));
    if (M & CameraMoveBack) C.Position = Vec3Add(C.Position, Vec3Scale(C.Back, CameraStep));
    if (M & CameraMovePitchUp) TurnPair(C.Right, -CameraTurn, C.Back, C.Up);
    if (M & CameraMovePitchDown) TurnPair(C.Right, CameraTurn, C.Back, C.Up);
    if (M & CameraMoveYawLeft) TurnPair(C.Up, -CameraTurn, C.Back, C.Right);
    if (M & CameraMoveYawRight) TurnPair(C.Up, CameraTurn, C.Back, C.Right);
  }
  ++PointFrames;

  TDetectionInfo Info;
  FFrameTimeLeft = FrameGameTime(Input.DeltaTime, TimeFactor);
  const float Simulated = RunSubSteps(FFrameTimeLeft, Info, [this](TDetectionInfo &Step) {
    // Detection, movement and steering: near paddle, far paddle, ball.
    Paddles[0].DetectCollision(Step);
    Paddles[1].DetectCollision(Step);
    Ball.DetectCollision(Step);
    Paddles[0].Move(Step.Time);
    Paddles[1].Move(Step.Time);
    Ball.Move(Step.Time);
    AutoMoveCameraStep(Step.Time);
    if (Step.Time != 0) {
      Paddles[0].Control(Step.Time);
      Paddles[1].Control(Step.Time);
      Ball.Control(Step.Time);
    }
    FFrameTimeLeft -= Step.Time;
    Step.ApplyResponse();
    if (Step.OnCollision) Step.OnCollision(Step);
    if (Events != nullptr) Events->SubStepSimulated(Step.Time);
  });
  FFrameTimeLeft = 0;
  Trail = FnvFold(Trail, Checksum());
  if (Events != nullptr) Events->FrameSimulated();

  if (RoundState != 0 &&
      (Vec3Length(Vec3Sub(Ball.FPosition, Camera.Position)) > OutOfRange || Vec3Length(Camera.Position) > OutOfRange))
    Restart(true);
  return Simulated;
}

void TWorld::ApplySteering(const TFrameInput &Input) {
  // Only player two steers the far paddle: a world where it is steered is a match's.
  if (Input.Paddles[1].Steered && !DemoMode) {
    TwoPlayers = true;
    Paddles[1].ComputerControlled = false;
  }
  for (size_t i = 0; i < 2; ++i) {
    const TPaddleSteering &Steering = Input.Paddles[i];
    if (Steering.Steered) Paddles[i].FVelocity = Vec3Make(Steering.VelocityX, Steering.VelocityY, 0);
  }
}

void TWorld::AutoMoveCameraStep(float T) {
  if (!AutoMoveCamera) return;
  float MaxY = 0, MinY = 0;  // the screen's centre line always counts as covered
  const TMatrix4 View = Camera.GetViewMatrix();
  for (const TVector3 &Position : {Ball.FPosition, Paddles[0].FPosition, Paddles[1].FPosition}) {
    const TVector3 Eye = Vec3TransformAffine(Position, View);
    const TVector4 Clip = Vec4Transform(Vec4FromVec3(Eye, 1), Projection);
    const float y = Clip.y / Clip.w;  // -1 at the bottom of the screen, +1 at the top
    if (y > MaxY) MaxY = y;
    if (y < MinY) MinY = y;
  }

  // Pitch until the objects' vertical extent is centred on the screen.
  const float Centre = MaxY + MinY + 1;
  const float Angle = (Centre * Centre * Centre - 1) * -0.0001f * T;
  const TMatrix3 R = Mat3Rotation(Camera.Right, Angle);
  Camera.Back = Vec3Transform3(Camera.Back, R);
  Camera.Up = Vec3Transform3(Camera.Up, R);

  // Move along the arena until the objects span half the screen height; while they span
  // less and the camera is nearer than z = -28, also drift back towards -28.
  const float S = MaxY - MinY;
  float &Z = Camera.Position.z;
  if (Z > -28 && S < 1)
    Z = Z - 0.002f * T * (S * S * S - 1) - 0.002f * T * (Z + 28);
  else
    Z = Z - 0.002f * T * (S * S * S - 1);
}

void TWorld::Restart(bool Demo) {
  const uint32_t Seed = Random.Seed;
  if (Events != nullptr) Events->PointEnding(Demo);
  PointFrames = 0;
  SetDemoMode(Demo);
  RoundState = 0;
  Ball.Reset();
  Paddles[0].Reset();
  Paddles[1].Reset();
  // The camera stands behind the near end and looks down the arena; screen up is mostly -x.
  Camera.Position = Vec3Make(9.8f, 0, -27.27f);
  Camera.Right = Vec3Make(0, -1, 0);
  Camera.Up = Vec3Make(-0.9378986f, 0, -0.3469202f);
  Camera.Back = Vec3Make(0.3469202f, 0, -0.9378986f);
  if (Events != nullptr) Events->PointBegun(Demo, Seed);
}

void TWorld::SetDemoMode(bool Demo) {
  DemoMode = Demo;
  Paddles[0].ComputerControlled = Demo;
  Paddles[1].ComputerControlled = Demo || !TwoPlayers;
}

void TWorld::SetLevel(int32_t NewLevel) {
  if (NewLevel <= 0 || NewLevel >= 100) return;
  Level = NewLevel;
  // In double and rounded once, so each spread is the float nearest to 0.6 (0.4) * 0.8^(Level - 1).
  const double Factor = std::pow(0.8, Level - 1);
  ErrorSpreadA = static_cast<float>(0.6 * Factor);
  ErrorSpreadB = static_cast<float>(0.4 * Factor);
}

void TWorld::RoundLost() {
  if (RoundState != 0) return;
  RoundState = 1;
  if (!DemoMode) PointOver(false);
}

void TWorld::RoundWon() {
  if (RoundState != 0) return;
  RoundState = 2;
  if (!DemoMode) PointOver(true);
}

void TWorld::PointOver(bool NearEndWon) {
  TPointDecided Point;
  Point.NearEndWon = NearEndWon;
  Point.Level = Level;
  Point.WinsBefore = Wins;
  Point.LossesBefore = Losses;
  Point.Rally = Ball.FRally;
  Point.FastestReturn = Ball.FFastestReturn;
  Point.Played = PointFrames > 0;
  int32_t &Scorer = NearEndWon ? Wins : Losses;
  const int32_t Other = NearEndWon ? Losses : Wins;
  ++Scorer;
  // A level (or a match) is decided at five points or more with a lead of two.
  if (Scorer >= 5 && Scorer - Other >= 2) {
    if (TwoPlayers) {
      Point.Outcome = TPointDecided::TOutcome::MatchWon;
    } else if (NearEndWon) {
      Point.Outcome = TPointDecided::TOutcome::LevelWon;
      SetLevel(Level + 1);  // 99 stays 99
    } else {
      Point.Outcome = TPointDecided::TOutcome::GameOver;
      SetLevel(1);
    }
    Wins = 0;
    Losses = 0;
  } else {
    Point.Outcome = TwoPlayers ? TPointDecided::TOutcome::MatchPoint : TPointDecided::TOutcome::Point;
  }
  if (Events != nullptr) Events->PointDecided(Point);
}
