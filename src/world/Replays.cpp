// Recording the points played and playing them again: the frame's input, the settings the
// world reads, the view, the checksum of every frame. What a replay file holds is in
// replay/ReplayFile.h. Main thread only.
#include <cmath>
#include <cstring>
#include <ctime>

#include "engine/NewGeometry.h"
#include "world/Ball.h"
#include "world/GameJournal.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/Paddle.h"
#include "world/ParticleSystems.h"

namespace {

static_assert(MaxReplayNewParticles == TKeltoExecutor::MaxNewParticles);
// Frames a replay in the window plays at most between two pictures (a huge playback speed).
constexpr int MaxReplayFramesAPicture = 1000;

std::array<float, 12> CameraArray(const TCamera &C) {
  return {C.Position.x, C.Position.y, C.Position.z, C.Back.x,  C.Back.y,  C.Back.z,
          C.Right.x,    C.Right.y,    C.Right.z,    C.Up.x,    C.Up.y,    C.Up.z};
}

}  // namespace

uint64_t TWorldState::Hash(uint64_t Hash) const {
  const TVector3 Vectors[] = {BallPosition,      BallVelocity,      BallSpin,          PaddlePosition[0],
                              PaddlePosition[1], PaddleVelocity[0], PaddleVelocity[1]};
  Hash = Fnv64(Hash, Vectors, sizeof Vectors);
  const int32_t Counts[] = {Level, Wins, Losses, RoundState};
  return Fnv64(Hash, Counts, sizeof Counts);
}

bool TWorldState::SameAs(const TWorldState &Other) const {
  const auto Same = [](const auto &A, const auto &B) { return std::memcmp(&A, &B, sizeof A) == 0; };
  return Same(BallPosition, Other.BallPosition) && Same(BallVelocity, Other.BallVelocity) &&
         Same(BallSpin, Other.BallSpin) && Same(PaddlePosition, Other.PaddlePosition) &&
         Same(PaddleVelocity, Other.PaddleVelocity) && Level == Other.Level && Wins == Other.Wins &&
         Losses == Other.Losses && RoundState == Other.RoundState;
}

TWorldSettings TSystem::CurrentSettings() const {
  TWorldSettings S;
  S.TimeFactor = TimeFactor;
  S.Level = Level;
  S.Wins = Wins;
  S.Losses = Losses;
  S.AutoMoveCamera = AutoMoveCamera;
  S.FadeTime = Executor->FadeTime();
  S.EnergyLoss = Particles ? Particles->EnergyLoss() : 0.2f;
  const TParticleTuning Tuning = Executor->ParticleTuning();
  S.NewParticles = Tuning.NewParticles;
  S.ParticleMeanVelocity = Tuning.ParticleMeanVelocity;
  S.ParticleVelocityStdDev = Tuning.ParticleVelocityStdDev;
  S.EnergyMean = Tuning.EnergyMean;
  S.EnergyStdDev = Tuning.EnergyStdDev;
  return S;
}

void TSystem::ApplySettings(const TWorldSettings &S) {
  TimeFactor = S.TimeFactor;
  if (S.Level != Level) SetLevel(S.Level);
  Wins = S.Wins;
  Losses = S.Losses;
  AutoMoveCamera = S.AutoMoveCamera;
  Executor->SetFadeTime(S.FadeTime);
  if (Particles) Particles->SetEnergyLoss(S.EnergyLoss);
  TParticleTuning Tuning;
  Tuning.NewParticles = S.NewParticles;
  Tuning.ParticleMeanVelocity = S.ParticleMeanVelocity;
  Tuning.ParticleVelocityStdDev = S.ParticleVelocityStdDev;
  Tuning.EnergyMean = S.EnergyMean;
  Tuning.EnergyStdDev = S.EnergyStdDev;
  Executor->SetParticleTuning(Tuning);
}

TViewState TSystem::CurrentView() const {
  TViewState V;
  V.Camera = CameraArray(*Camera);
  std::memcpy(V.Projection.data(), &ProjectionMatrix, sizeof V.Projection);
  return V;
}

void TSystem::ApplyView(const TViewState &V) {
  const auto &C = V.Camera;
  Camera->Position = Vec3Make(C[0], C[1], C[2]);
  Camera->Back = Vec3Make(C[3], C[4], C[5]);
  Camera->Right = Vec3Make(C[6], C[7], C[8]);
  Camera->Up = Vec3Make(C[9], C[10], C[11]);
  std::memcpy(&ProjectionMatrix, V.Projection.data(), sizeof V.Projection);
}

TWorldState TSystem::CurrentState() const {
  TWorldState W;
  W.BallPosition = Ball->FPosition;
  W.BallVelocity = Ball->FVelocity;
  W.BallSpin = Ball->FSpin;
  for (int i = 0; i < 2; ++i) {
    W.PaddlePosition[i] = Paddles[i]->FPosition;
    W.PaddleVelocity[i] = Paddles[i]->FVelocity;
  }
  W.Level = Level;
  W.Wins = Wins;
  W.Losses = Losses;
  W.RoundState = RoundState;
  return W;
}

void TSystem::ApplySteering(const TFrameInput &Input) {
  // Only player two steers the far paddle: a replay that does is a match's.
  if (Input.Paddles[1].Steered && Paddles[1] && !DemoMode) {
    TwoPlayers = true;
    Paddles[1]->ComputerControlled = false;
  }
  for (int i = 0; i < 2; ++i) {
    const TPaddleSteering &Steering = Input.Paddles[static_cast<size_t>(i)];
    if (Steering.Steered && Paddles[i]) Paddles[i]->FVelocity = Vec3Make(Steering.VelocityX, Steering.VelocityY, 0);
  }
}

void TSystem::Advance(const TFrameInput &Input) {
  if (FPlayback != nullptr) {
    if (!Paused) AdvanceReplay(Input.DeltaTime);
    return;
  }
  if (!Paused) {
    if (FRecording) RecordFrame(Input);
    ApplySteering(Input);
  }
  Advance(Input.DeltaTime);
}

void TSystem::RecordFrame(const TFrameInput &Input) {
  TPointRecording &R = *FRecording;
  // A point too long for a replay, or a frame no replay may hold (a suspended machine's).
  if (R.Replay.FrameCount >= MaxReplayFrames || !(Input.DeltaTime >= 0 && Input.DeltaTime <= MaxReplayFrameLength)) {
    FRecording.reset();
    return;
  }
  // What changed since the last frame left the world: the console, the free camera, the window.
  TReplayRecord Record;
  Record.Settings = CurrentSettings();
  Record.View = CurrentView();
  if (!Record.Settings.SameAs(R.LastSettings)) {
    Record.Kind = TReplayRecord::TKind::Settings;
    R.Replay.Records.push_back(Record);
  }
  if (!Record.View.SameAs(R.LastView)) {
    Record.Kind = TReplayRecord::TKind::View;
    R.Replay.Records.push_back(Record);
  }
  Record.Kind = TReplayRecord::TKind::Frame;
  Record.Input = Input;
  R.Replay.Records.push_back(Record);
  ++R.Replay.FrameCount;
}

void TSystem::FrameSimulated() {
  if (!FRecording && !FPlayback) return;
  FLastFrameState = CurrentState();
  FChecksum = FLastFrameState.Hash(FChecksum);
  if (FRecording) {
    // The frame's own changes (a decided level, the automatic camera) replay by themselves.
    FRecording->LastSettings = CurrentSettings();
    FRecording->LastView = CurrentView();
  }
}

void TSystem::EndPoint(bool Demo) {
  if (FPlayback != nullptr && !FStartingReplay) {
    // Anything but the replay itself restarting the world ends the replay.
    FPlayback.reset();
    if (Demo) MenuShown = true;
  }
  if (!FRecording) return;
  std::unique_ptr<TPointRecording> Done = std::move(FRecording);
  Done->Replay.Checksum = FChecksum;
  if (Done->Replay.FrameCount > 0 && OnPointRecorded) OnPointRecorded(std::move(Done->Replay));
}

void TSystem::BeginPoint(bool Demo, uint32_t Seed) {
  if (Demo || !RecordPoints || FPlayback != nullptr) return;
  FChecksum = Fnv64Start;
  FLastFrameState = CurrentState();
  FRecording = std::make_unique<TPointRecording>();
  TReplay &Replay = FRecording->Replay;
  Replay.GameVersion = KELTO_VERSION;
  Replay.RecordedAt = static_cast<uint64_t>(std::time(nullptr));
  Replay.Seed = Seed;
  Replay.Settings = CurrentSettings();
  Replay.View = CurrentView();
  FRecording->LastSettings = Replay.Settings;
  FRecording->LastView = Replay.View;
}

void TSystem::BeginReplay(const TReplay &Replay) {
  FRecording.reset();
  FPlayback = std::make_unique<TReplay>(Replay);
  FPlaybackAt = 0;
  FPlaybackClock = 0;
  MenuShown = false;
  ShowingCredits = false;
  TwoPlayers = false;  // until the replay steers the far paddle
  ShowingRecords = false;
  ApplySettings(Replay.Settings);
  RandSeed = Replay.Seed;
  FStartingReplay = true;
  Restart(false);
  FStartingReplay = false;
  ApplyView(Replay.View);
  FChecksum = Fnv64Start;
  FLastFrameState = CurrentState();
}

bool TSystem::ReplayNextFrame() {
  if (FPlayback == nullptr) return false;
  const std::vector<TReplayRecord> &Records = FPlayback->Records;
  while (FPlaybackAt < Records.size()) {
    const TReplayRecord &Record = Records[FPlaybackAt++];
    switch (Record.Kind) {
      case TReplayRecord::TKind::Settings:
        ApplySettings(Record.Settings);
        break;
      case TReplayRecord::TKind::View:
        ApplyView(Record.View);
        break;
      case TReplayRecord::TKind::Frame:
        ApplySteering(Record.Input);
        Update(Record.Input.DeltaTime);
        return true;
    }
  }
  return false;
}

void TSystem::AdvanceReplay(float DeltaTime) {
  const float Scaled = DeltaTime * PlaybackSpeed;
  if (Scaled > 0 && std::isfinite(Scaled)) FPlaybackClock += Scaled;
  for (int Played = 0; FPlayback != nullptr && Played < MaxReplayFramesAPicture; ++Played) {
    // The next frame's recorded length decides whether it is due.
    const std::vector<TReplayRecord> &Records = FPlayback->Records;
    size_t Next = FPlaybackAt;
    while (Next < Records.size() && Records[Next].Kind != TReplayRecord::TKind::Frame) ++Next;
    if (Next == Records.size()) {
      EndReplay();
      return;
    }
    const float Length = Records[Next].Input.DeltaTime;
    if (Length > FPlaybackClock) return;
    FPlaybackClock -= Length > 0 ? Length : 0;
    ReplayNextFrame();
  }
  if (FPlaybackClock > 1000) FPlaybackClock = 0;  // behind by more than a second: catch up no further
}

void TSystem::EndReplay() {
  if (FPlayback == nullptr) return;
  FPlayback.reset();
  Paused = false;
  TwoPlayers = false;
  Restart(true);
  MenuShown = true;
}
