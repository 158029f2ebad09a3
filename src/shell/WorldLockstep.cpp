#include "shell/WorldLockstep.h"

#include <ctime>

#include "net/NetPackets.h"
#include "replay/ReplayPlayer.h"
#include "sim/Fnv.h"
#include "sim/Geometry.h"
#include "sim/NewGeometry.h"
#include "world/KeltoSystems.h"

namespace {

// The frame a tick is: its steering while a point of the match runs, a serve starting the
// next point (done before the frame, as the game system does, so that a point's recording
// begins with it).
TFrameInput TickFrame(TWorld &World, const std::array<TTickInput, 2> &Inputs) {
  TFrameInput Input;
  Input.DeltaTime = NetTickMs;
  const bool Serve = ((Inputs[0].Flags | Inputs[1].Flags) & NetInputServe) != 0;
  if (Serve && (World.RoundState != 0 || World.DemoMode)) World.Restart(false);
  if (Serve || World.PointRunning())
    for (size_t i = 0; i < 2; ++i) Input.Paddles[i] = {true, Inputs[i].X, Inputs[i].Y};
  return Input;
}

}  // namespace

TWorldLockstep::TWorldLockstep() { FConfirmed.Events = &FConfirmedEvents; }

TWorldLockstep::~TWorldLockstep() = default;

void TWorldLockstep::Begin(int32_t Level, uint32_t Seed) {
  TSystem &S = *GlobalSystem;
  // Both sides start from the same world, made afresh from the match's setup: nothing either
  // player did before (the console's time factor, camera mode or sparks, a level's spreads
  // kept by a new game) reaches the match.
  TWorld Fresh;
  Fresh.SetLevel(Level);
  Fresh.Random.Seed = Seed;
  S.World = Fresh;
  // The match's points are recorded from the confirmed world; the present's frames are
  // not the match's.
  if (!FBegun) FRecordPoints = S.RecordPoints;
  FBegun = true;
  S.RecordPoints = false;
  const uint32_t Before = S.World.Random.Seed;
  S.NewMatch();
  FConfirmed = S.World;
  FTitle.reset();
  FRecording.reset();
  BeginRecording(Before);
  S.PaddleShownOffset = {};
}

void TWorldLockstep::Step(const std::array<TTickInput, 2> &Inputs) {
  const TFrameInput Input = TickFrame(FConfirmed, Inputs);
  if (FRecording) {
    TRecording &R = *FRecording;
    if (R.Replay.FrameCount >= MaxReplayFrames) {
      FRecording.reset();
    } else {
      TReplayRecord Record;
      Record.Settings = Settings();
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
  }
  FConfirmed.Frame(Input);
}

uint64_t TWorldLockstep::Checksum() { return FConfirmed.Checksum(); }

void TWorldLockstep::StepPresent(const std::array<TTickInput, 2> &Inputs, bool Again) {
  TSystem &S = *GlobalSystem;
  if (Again) {
    FQuiet.Inner = S.World.Events;
    S.World.Events = &FQuiet;
    const TFrameInput Input = TickFrame(S.World, Inputs);
    S.World.Frame(Input);
    S.World.Events = FQuiet.Inner;
    return;
  }
  // A first step: the frame as the game shows it, sounds, sparks and all.
  const TFrameInput Input = TickFrame(S.World, Inputs);
  S.Update(Input);
  for (TVector3 &Offset : S.PaddleShownOffset) {
    Offset = Vec3Scale(Offset, OffsetKept);
    if (Vec3Length(Offset) < 0.001f) Offset = {};
  }
}

void TWorldLockstep::RestorePresent() {
  TSystem &S = *GlobalSystem;
  for (size_t i = 0; i < 2; ++i) FBefore[i] = Vec3Add(S.World.Paddles[i].FPosition, S.PaddleShownOffset[i]);
  FBeforePointFrames = S.World.PointFrames;
  S.World = FConfirmed;  // keeps the system as the present's receiver of events
  // The title the confirmed world shows.
  if (FTitle) {
    S.World.Events->PointDecided(*FTitle);
  } else {
    S.MessageText.clear();
    S.SubText.clear();
    S.OverlayColour = {0, 0, 0, 0};
  }
}

void TWorldLockstep::PresentCorrected() {
  TSystem &S = *GlobalSystem;
  // A correction that started or ended a point (a serve that came, one that was predicted)
  // puts the paddles where a new point puts them: that is no glide.
  if (S.World.PointFrames != FBeforePointFrames) {
    S.PaddleShownOffset = {};
    return;
  }
  for (size_t i = 0; i < 2; ++i) S.PaddleShownOffset[i] = Vec3Sub(FBefore[i], S.World.Paddles[i].FPosition);
}

void TWorldLockstep::End() {
  TSystem &S = *GlobalSystem;
  EndRecording();
  if (FBegun) S.RecordPoints = FRecordPoints;
  FBegun = false;
  S.PaddleShownOffset = {};
}

TWorldSettings TWorldLockstep::Settings() const {
  // The console's part as the game system has it (the console changes nothing during a
  // match), the world's from the confirmed world.
  TWorldSettings Result = GlobalSystem->CurrentSettings();
  const TWorldSettings World = WorldSettings(FConfirmed);
  Result.TimeFactor = World.TimeFactor;
  Result.Level = World.Level;
  Result.ErrorSpreadA = World.ErrorSpreadA;
  Result.ErrorSpreadB = World.ErrorSpreadB;
  Result.Wins = World.Wins;
  Result.Losses = World.Losses;
  Result.AutoMoveCamera = World.AutoMoveCamera;
  Result.EnergyLoss = World.EnergyLoss;
  return Result;
}

void TWorldLockstep::BeginRecording(uint32_t Seed) {
  if (!FRecordPoints) return;
  FConfirmed.Trail = Fnv64Start;
  FRecording = std::make_unique<TRecording>();
  TReplay &Replay = FRecording->Replay;
  Replay.GameVersion = KELTO_VERSION;
  Replay.RecordedAt = static_cast<uint64_t>(std::time(nullptr));
  Replay.Seed = Seed;
  Replay.Settings = Settings();
  FRecording->LastSettings = Replay.Settings;
}

void TWorldLockstep::EndRecording() {
  if (!FRecording) return;
  std::unique_ptr<TRecording> Done = std::move(FRecording);
  Done->Replay.Checksum = FConfirmed.Trail;
  TSystem &S = *GlobalSystem;
  if (Done->Replay.FrameCount > 0 && S.OnPointRecorded) S.OnPointRecorded(std::move(Done->Replay));
}

void TWorldLockstep::TConfirmedEvents::PointDecided(const TPointDecided &Point) { FOwner.FTitle = Point; }

void TWorldLockstep::TConfirmedEvents::FrameSimulated() {
  if (FOwner.FRecording) FOwner.FRecording->LastSettings = FOwner.Settings();
}

void TWorldLockstep::TConfirmedEvents::PointEnding(bool Demo) { FOwner.EndRecording(); }

void TWorldLockstep::TConfirmedEvents::PointBegun(bool Demo, uint32_t Seed) {
  if (Demo) return;  // in the demo the last point's title stays
  FOwner.FTitle.reset();
  FOwner.BeginRecording(Seed);
}
