// The frame update: collision-safe sub-steps, the automatic camera, the music pitch and
// the hand-over to the demo once a decided point has flown out of range.
#include <cmath>

#include "engine/Geometry.h"
#include "engine/NewGeometry.h"
#include "sound/SoundSystem.h"
#include "world/Background.h"
#include "world/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/Paddle.h"
#include "world/ParticleSystems.h"

namespace {

constexpr float MaxSubStep = 100;         // ms
constexpr float TwoPi = 6.2831855f;       // 2 pi as a Single
constexpr float OutOfRange = 160;         // world units from the camera or the origin
constexpr int MaxStalledSteps = 16;       // sub-steps in a row at one instant before the frame ends
constexpr int MaxSubSteps = 2000;         // sub-steps a frame

}  // namespace

void RunSubSteps(float Remaining, TDetectionInfo &Info, const std::function<void(TDetectionInfo &Info)> &Step) {
  int Stalled = 0;  // steps in a row that did not bring the end of the frame nearer
  for (int Steps = 1;; ++Steps) {
    Info.Reset();
    const float Full = Remaining > MaxSubStep ? MaxSubStep : Remaining;
    Info.Time = Full;
    Step(Info);
    const float Next = Remaining - Info.Time;
    if (!(Next < Remaining)) {
      // Beyond about 2^31 ms a whole 100 ms step vanishes in the rounding: stop rather than spin.
      if (Info.Time > 0 && Info.Time == Full) break;
      // A contact at this very instant (or too soon after it to count). The answer to it
      // may be another one at the same instant; a world that keeps answering itself ends
      // the frame here instead of never.
      if (++Stalled >= MaxStalledSteps) break;
    } else {
      Stalled = 0;
    }
    Remaining = Next;
    if (!(Remaining > 0)) break;
    // A ball crossing the arena in a fraction of a millisecond (the highest levels) bounces
    // thousands of times a frame: past the budget the rest of the frame is dropped.
    if (Steps >= MaxSubSteps) break;
  }
}

float FrameGameTime(float DeltaTime, float TimeFactor) {
  const float Time = DeltaTime * TimeFactor;
  if (std::isnan(Time)) return 0;
  return Time > MaxFrameGameTime ? MaxFrameGameTime : Time;
}

float MusicPitch(float Speed) { return Max(0.8f, 1 - (0.02f - Speed) * 0.1f / 0.02f); }

void TSystem::Update(float DeltaTime) {
  ++FPointFrames;
  CreditsTime += DeltaTime;  // real time, before the time factor

  TDetectionInfo Info;
  RunSubSteps(FrameGameTime(DeltaTime, TimeFactor), Info, [this](TDetectionInfo &Info) {
    // Detection, movement and steering: near paddle, far paddle, ball, particles.
    Paddles[0]->DetectCollision(Info);
    Paddles[1]->DetectCollision(Info);
    Ball->DetectCollision(Info);
    Particles->DetectCollision(Info);
    Paddles[0]->Move(Info.Time);
    Paddles[1]->Move(Info.Time);
    Ball->Move(Info.Time);
    Particles->Move(Info.Time);
    AutoMoveCameraStep(Info.Time);
    if (Info.Time != 0) {
      Paddles[0]->Control(Info.Time);
      Paddles[1]->Control(Info.Time);
      Ball->Control(Info.Time);
      Particles->Control(Info.Time);
    }

    Info.ApplyResponse();
    if (Info.OnCollision) Info.OnCollision(this, Info);

    FadePhase = CeilMod(FadePhase + Info.Time * Executor->FadeTime(), TwoPi);
    Background->FPhase = CeilMod(Background->FPhase + Info.Time * Background->FRate, TwoPi);
    Messages->Update(Info.Time * 0.0005f);
  });
  FrameSimulated();

  if (RoundState == 0)
    Sound->SetMusicPitch(MusicPitch(Vec3Length(Ball->FVelocity)));
  else
    Sound->SetMusicPitch(1);
  // Music and sound files the audio thread could not play.
  std::vector<std::string> SoundMessages;
  Sound->TakeMessages(SoundMessages);
  for (const std::string &Text : SoundMessages) Messages->AddMessage(Text);

  if (RoundState != 0) {
    if (Vec3Length(Vec3Sub(Ball->FPosition, Camera->Position)) > OutOfRange || Vec3Length(Camera->Position) > OutOfRange)
      Restart(true);
  }
}

void TSystem::AutoMoveCameraStep(float T) {
  if (!AutoMoveCamera) return;
  float MaxY = 0, MinY = 0;  // the screen's centre line always counts as covered
  for (int i = 0; i < ObjectCount(); ++i) {
    const T3DObject *Object = GetObject(i);
    if (Object == nullptr) continue;
    TMatrix4 View;
    Camera->GetViewMatrix(View);
    const TVector3 Eye = Vec3TransformAffine(Object->FPosition, View);
    const TVector4 Clip = Vec4Transform(Vec4FromVec3(Eye, 1), ProjectionMatrix);
    const float y = Clip.y / Clip.w;  // -1 at the bottom of the screen, +1 at the top
    if (y > MaxY) MaxY = y;
    if (y < MinY) MinY = y;
  }

  // Pitch until the objects' vertical extent is centred on the screen.
  const float Centre = MaxY + MinY + 1;
  const float Angle = (Centre * Centre * Centre - 1) * -0.0001f * T;
  const TMatrix3 R = Mat3Rotation(Camera->Right, Angle);
  Camera->Back = Vec3Transform3(Camera->Back, R);
  Camera->Up = Vec3Transform3(Camera->Up, R);

  // Move along the arena until the objects span half the screen height; while they span
  // less and the camera is nearer than z = -28, also drift back towards -28.
  const float S = MaxY - MinY;
  float &Z = Camera->Position.z;
  if (Z > -28 && S < 1)
    Z = Z - 0.002f * T * (S * S * S - 1) - 0.002f * T * (Z + 28);
  else
    Z = Z - 0.002f * T * (S * S * S - 1);
}
