/*
 * Plays a recorded point back into a world: Begin sets the start settings and generator and
 * restarts, then each NextFrame applies settings records until it reaches a frame and simulates
 * it, while NextFrameLength peeks at that same frame's time.
 */
#include "replay/ReplayPlayer.h"

TWorldSettings WorldSettings(const TWorld &World) {
  TWorldSettings S;
  S.TimeFactor = World.TimeFactor;
  S.Level = World.Level;
  S.ErrorSpreadA = World.ErrorSpreadA;
  S.ErrorSpreadB = World.ErrorSpreadB;
  S.Wins = World.Wins;
  S.Losses = World.Losses;
  S.AutoMoveCamera = World.AutoMoveCamera;
  S.EnergyLoss = World.EnergyLoss;
  return S;
}

void ApplyWorldSettings(TWorld &World, const TWorldSettings &S) {
  World.TimeFactor = S.TimeFactor;
  World.Level = S.Level;
  World.ErrorSpreadA = S.ErrorSpreadA;
  World.ErrorSpreadB = S.ErrorSpreadB;
  World.Wins = S.Wins;
  World.Losses = S.Losses;
  World.AutoMoveCamera = S.AutoMoveCamera;
  World.EnergyLoss = S.EnergyLoss;
}

void TReplayPlayer::Begin(TWorld &World) {
  FAt = 0;
  FPointOver = false;
  ApplyWorldSettings(World, FReplay.Settings);
  if (OnSettings) OnSettings(FReplay.Settings);
  World.TwoPlayers = false;  // until the replay steers the far paddle
  // The seed goes in before Restart, so the restart draws from the generator as the recording did.
  World.Random.Seed = FReplay.Seed;
  World.Restart(false);
  // Reset after Restart, so only the replayed frames fold into the trail.
  World.Trail = Fnv64Start;
}

bool TReplayPlayer::NextFrame(TWorld &World) {
  if (FPointOver) return false;
  const std::vector<TReplayRecord> &Records = FReplay.Records;
  // Settings records are applied and passed on without ending the call; only a frame returns.
  while (FAt < Records.size()) {
    const TReplayRecord &Record = Records[FAt++];
    switch (Record.Kind) {
      case TReplayRecord::TKind::Settings:
        ApplyWorldSettings(World, Record.Settings);
        if (OnSettings) OnSettings(Record.Settings);
        break;
      case TReplayRecord::TKind::Frame:
        World.Frame(Record.Input);
        // A replay is of a point played, never the demo's: the demo now means it is over.
        FPointOver = World.DemoMode;
        return true;
    }
  }
  return false;
}

float TReplayPlayer::NextFrameLength() const {
  if (FPointOver) return -1;
  // Scans past settings records without applying them, so FAt stays where it is.
  for (size_t At = FAt; At < FReplay.Records.size(); ++At)
    if (FReplay.Records[At].Kind == TReplayRecord::TKind::Frame) return FReplay.Records[At].Input.DeltaTime;
  return -1;
}
