// Recording the points played and playing them again: the frame's input, the settings the
// world and the console read, the checksum of every frame. What a replay file holds is in
// replay/ReplayFile.h, how one is played into a world in replay/ReplayPlayer.h. Main thread only.
#include <cmath>
#include <cstring>

#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/Lights.h"
#include "world/ParticleSystems.h"

namespace {

static_assert(MaxReplayNewParticles == TKeltoExecutor::MaxNewParticles);
// Frames a replay in the window plays at most between two pictures (a huge playback speed).
constexpr int MaxReplayFramesAPicture = 1000;

}  // namespace

TWorldState TWorldState::Of(const TWorld &World) {
  TWorldState W;
  W.BallPosition = World.Ball.FPosition;
  W.BallVelocity = World.Ball.FVelocity;
  W.BallSpin = World.Ball.FSpin;
  for (size_t i = 0; i < 2; ++i) {
    W.PaddlePosition[i] = World.Paddles[i].FPosition;
    W.PaddleVelocity[i] = World.Paddles[i].FVelocity;
  }
  W.Level = World.Level;
  W.Wins = World.Wins;
  W.Losses = World.Losses;
  W.RoundState = World.RoundState;
  W.WorldChecksum = World.Checksum();
  return W;
}

bool TWorldState::SameAs(const TWorldState &Other) const {
  const auto Same = [](const auto &A, const auto &B) { return std::memcmp(&A, &B, sizeof A) == 0; };
  return Same(BallPosition, Other.BallPosition) && Same(BallVelocity, Other.BallVelocity) &&
         Same(BallSpin, Other.BallSpin) && Same(PaddlePosition, Other.PaddlePosition) &&
         Same(PaddleVelocity, Other.PaddleVelocity) && Level == Other.Level && Wins == Other.Wins &&
         Losses == Other.Losses && RoundState == Other.RoundState && WorldChecksum == Other.WorldChecksum;
}

TWorldSettings TSystem::CurrentSettings() const {
  TWorldSettings S = WorldSettings(World);
  S.FadeTime = Executor->FadeTime();
  const TParticleTuning Tuning = Executor->ParticleTuning();
  S.NewParticles = Tuning.NewParticles;
  S.ParticleMeanVelocity = Tuning.ParticleMeanVelocity;
  S.ParticleVelocityStdDev = Tuning.ParticleVelocityStdDev;
  S.EnergyMean = Tuning.EnergyMean;
  S.EnergyStdDev = Tuning.EnergyStdDev;
  return S;
}

void TSystem::ApplySettings(const TWorldSettings &S) {
  ApplyWorldSettings(World, S);
  Executor->SetFadeTime(S.FadeTime);
  TParticleTuning Tuning;
  Tuning.NewParticles = S.NewParticles;
  Tuning.ParticleMeanVelocity = S.ParticleMeanVelocity;
  Tuning.ParticleVelocityStdDev = S.ParticleVelocityStdDev;
  Tuning.EnergyMean = S.EnergyMean;
  Tuning.EnergyStdDev = S.EnergyStdDev;
  Executor->SetParticleTuning(Tuning);
}

void TSystem::RecordFrame(const TFrameInput &Input) {
  TPointRecording &R = *FRecording;
  // A point too long for a replay, or a frame no replay may hold (a suspended machine's).
  if (R.Replay.FrameCount >= MaxReplayFrames || !(Input.DeltaTime >= 0 && Input.DeltaTime <= MaxReplayFrameLength)) {
    FRecording.reset();
    return;
  }
  // What the console changed since the last frame left the world.
  TReplayRecord Record;
  Record.Settings = CurrentSettings();
  if (!Record.Settings.SameAs(R.LastSettings)) {
    Record.Kind = TReplayRecord::TKind::Settings;
    R.Replay.Records.push_back(Record);
    R.LastSettings = Record.Settings;
  }
  Record.Kind = TReplayRecord::TKind::Frame;
  Record.Input = Input;
  R.Replay.Records.push_back(Record);
  ++R.Replay.FrameCount;
}

void TSystem::BeginReplay(const TReplay &Replay) {
  if (FPlayback == nullptr) {
    FLiveWorld = std::make_unique<TWorld>(World);
    FLiveSettings = CurrentSettings();
    FLiveMessageText = MessageText;
    FLiveSubText = SubText;
    FLiveOverlayColour = OverlayColour;
    FLivePaused = Paused;
    FLiveRecording = std::move(FRecording);
  }
  FRecording.reset();
  FPlayback = std::make_unique<TReplayPlayer>(Replay);
  FPlayback->OnSettings = [this](const TWorldSettings &S) { ApplySettings(S); };
  FPlaybackClock = 0;
  FReplayOver = false;
  MenuShown = false;
  ShowingCredits = false;
  ShowingRecords = false;
  ShowingReplays = false;
  AskingRemove = false;
  Paused = false;
  FStartingReplay = true;
  FPlayback->Begin(World);
  FStartingReplay = false;
  FLastFrameState = CurrentState();
}

bool TSystem::ReplayNextFrame() {
  if (FPlayback == nullptr || FReplayOver) return false;
  // The world's frame and what is shown with it, as a frame of play runs them.
  TFrameInput Input;
  Input.DeltaTime = FPlayback->NextFrameLength();
  if (Input.DeltaTime < 0) return false;
  const float Time = FrameGameTime(Input.DeltaTime, World.TimeFactor);
  Particles->Move(Time, World.EnergyLoss);
  if (!FPlayback->NextFrame(World)) return false;
  AdvanceShown(Time);
  return true;
}

void TSystem::AdvanceReplay(float DeltaTime) {
  const float Scaled = DeltaTime * PlaybackSpeed;
  if (Scaled > 0 && std::isfinite(Scaled)) FPlaybackClock += Scaled;
  for (int Played = 0; FPlayback != nullptr && Played < MaxReplayFramesAPicture; ++Played) {
    // The next frame's recorded length decides whether it is due.
    const float Length = FPlayback->NextFrameLength();
    if (FReplayOver || (Length < 0 && Played == 0)) {
      EndReplay();
      return;
    }
    // The replay's last frame is shown once, however many frames this picture played: the
    // menu returns with the next one.
    if (Length < 0) return;
    if (Length > FPlaybackClock) return;
    FPlaybackClock -= Length > 0 ? Length : 0;
    ReplayNextFrame();
  }
  if (FPlaybackClock > 1000) FPlaybackClock = 0;  // behind by more than a second: catch up no further
}

void TSystem::EndReplay() {
  if (FPlayback == nullptr) return;
  FPlayback.reset();
  FReplayOver = false;
  Paused = false;
  // The live game as the replay found it: its world, the console's settings, what the
  // overlay showed of it, and the recording of its point, which goes on with it.
  if (FLiveWorld) {
    World = *FLiveWorld;
    FLiveWorld.reset();
    ApplySettings(FLiveSettings);
    MessageText = FLiveMessageText;
    SubText = FLiveSubText;
    OverlayColour = FLiveOverlayColour;
    Paused = FLivePaused;
    FRecording = std::move(FLiveRecording);
  }
  if (Particles) Particles->Clear();
  if (Lights) Lights->PlaceLights(World.Paddles[0].FPosition.z, World.Paddles[1].FPosition.z, World.Wall.FRadius);
  MenuShown = true;
}
