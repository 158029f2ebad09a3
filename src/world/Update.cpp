// What a frame advances: a serve, the recording of a point, the world's frame and everything
// shown that moves with game time (sparks, the background, the console's blink, messages,
// the music's pitch); a held point advances only the credits' clock.
#include <cmath>
#include <ctime>

#include "sim/NewGeometry.h"
#include "sound/SoundSystem.h"
#include "world/Background.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/Lights.h"
#include "world/OutputMessages.h"
#include "world/ParticleSystems.h"

namespace {

constexpr float TwoPi = 6.2831855f;  // 2 pi as a Single

}  // namespace

float MusicPitch(float Speed) { return Max(0.8f, 1 - (0.02f - Speed) * 0.1f / 0.02f); }

bool TSystem::TogglePause() {
  if (FPlayback != nullptr && !Paused && !MenuShown && !ShowingCredits && !Executor->Active) {
    Paused = true;  // a replay holds at any moment, also after its point is decided
    return true;
  }
  if (Paused) {
    if (MenuShown || ShowingReplays || Executor->Active) return false;
    Paused = false;
    return true;
  }
  if (!PointRunning() || MenuShown || ShowingCredits || ShowingReplays || Executor->Active) return false;
  Paused = true;
  return true;
}

bool TSystem::PauseRunningPoint() {
  if (PointRunning()) Paused = true;
  return Paused;
}

bool TSystem::TakesPlayInput() const {
  return !Paused && !MenuShown && !Executor->Active && !EnteringAddress && !ShowingReplays;
}

bool TSystem::Still() const { return Paused && !ShowingCredits; }

void TSystem::Advance(float DeltaTime) {
  TFrameInput Input;
  Input.DeltaTime = DeltaTime;
  Advance(Input);
}

void TSystem::Advance(const TFrameInput &Input) {
  if (FPlayback != nullptr) {
    if (!Paused) AdvanceReplay(Input.DeltaTime);
    return;
  }
  TFrameInput Frame = Input;
  // A serve starts the next point here, so that the point's recording begins with it.
  if (Frame.Serve) {
    Frame.Serve = false;
    if (!Paused && (World.RoundState != 0 || World.DemoMode)) World.Restart(false);
  }
  if (!Paused) {
    if (FRecording) RecordFrame(Frame);
    Update(Frame);
  } else {
    CreditsTime += Input.DeltaTime;  // credits chosen over a held point still roll
  }
  if (ShowingCredits && CreditsTime >= CreditsLength) EndCredits();
}

void TSystem::Update(float DeltaTime) {
  TFrameInput Input;
  Input.DeltaTime = DeltaTime;
  Update(Input);
}

void TSystem::Update(const TFrameInput &Input) {
  CreditsTime += Input.DeltaTime;  // real time, before the time factor
  // The sparks alive move with the frame; those the frame throws are moved from their
  // contact on (EmitSparks).
  Particles->Move(FrameGameTime(Input.DeltaTime, World.TimeFactor), World.EnergyLoss);
  AdvanceShown(World.Frame(Input));

  if (World.RoundState == 0)
    Sound->SetMusicPitch(MusicPitch(Vec3Length(World.Ball.FVelocity)));
  else
    Sound->SetMusicPitch(1);
  // Music and sound files the audio thread could not play.
  std::vector<std::string> SoundMessages;
  Sound->TakeMessages(SoundMessages);
  for (const std::string &Text : SoundMessages) Messages->AddMessage(Text);
}

void TSystem::AdvanceShown(float Time) {
  FadePhase = CeilMod(FadePhase + Time * Executor->FadeTime(), TwoPi);
  Background->FPhase = CeilMod(Background->FPhase + Time * Background->FRate, TwoPi);
  Messages->Update(Time * 0.0005f);
}

void TSystem::SubStepSimulated(float Time) {
  if (OnSubStep) OnSubStep(Time);
}

void TSystem::FrameSimulated() {
  FLastFrameState = CurrentState();
  // The frame's own changes (a point's score, a decided level) replay by themselves.
  if (FRecording) FRecording->LastSettings = CurrentSettings();
}

void TSystem::PointEnding(bool Demo) {
  if (FPlayback != nullptr && !FStartingReplay) {
    // Anything but the replay itself restarting the world ends the replay, once this restart
    // is through (AdvanceReplay).
    FReplayOver = true;
    return;
  }
  if (!FRecording) return;
  std::unique_ptr<TPointRecording> Done = std::move(FRecording);
  Done->Replay.Checksum = World.Trail;
  if (Done->Replay.FrameCount > 0 && OnPointRecorded) OnPointRecorded(std::move(Done->Replay));
}

void TSystem::PointBegun(bool Demo, uint32_t Seed) {
  Paused = false;
  if (!Demo) {  // in the demo the texts and the tint of the last point stay
    MessageText.clear();
    SubText.clear();
    OverlayColour = {0, 0, 0, 0};
  }
  if (Particles) Particles->Clear();
  if (Lights) Lights->PlaceLights(World.Paddles[0].FPosition.z, World.Paddles[1].FPosition.z, World.Wall.FRadius);
  if (Demo || !RecordPoints || FPlayback != nullptr) return;
  World.Trail = Fnv64Start;
  FLastFrameState = CurrentState();
  FRecording = std::make_unique<TPointRecording>();
  TReplay &Replay = FRecording->Replay;
  Replay.GameVersion = KELTO_VERSION;
  Replay.RecordedAt = static_cast<uint64_t>(std::time(nullptr));
  Replay.Seed = Seed;
  Replay.Settings = CurrentSettings();
  FRecording->LastSettings = Replay.Settings;
}
