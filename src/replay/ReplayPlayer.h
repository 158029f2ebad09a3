// Playing a replay into a world: its settings and generator state, the restart into its
// point, then record by record, each frame simulated by the world. The same player serves the
// game's window, the check of a replay (--check) and the tests, so a replay is played one way.
// No window, clock, sound or file.
#pragma once

#include <cstddef>
#include <functional>

#include "replay/ReplayFile.h"
#include "sim/World.h"

// The settings the world holds, as a replay records them; the sparks' and the overlay's
// tuning stay at their defaults.
TWorldSettings WorldSettings(const TWorld &World);
// Puts the world's part of S into World (the level with its spreads as recorded).
void ApplyWorldSettings(TWorld &World, const TWorldSettings &S);

class TReplayPlayer {
 public:
  explicit TReplayPlayer(TReplay Replay) : FReplay(std::move(Replay)) {}

  // World at the replay's start: its settings and generator state, then the restart into
  // its point; the world's trail of frame checksums starts afresh.
  void Begin(TWorld &World);
  // Applies the records up to and including the next frame, which World simulates; false
  // (nothing done) when no frame is left or the point is over: the world restarted out of
  // it (its decided ball flew out of range and the demo took over).
  bool NextFrame(TWorld &World);
  // The real ms the next frame lasted, or a negative number when no frame is left.
  float NextFrameLength() const;
  bool Finished() const { return NextFrameLength() < 0; }

  const TReplay &Replay() const { return FReplay; }
  // Every settings record as it is applied (the sparks' and the overlay's part are the
  // caller's); may be empty.
  std::function<void(const TWorldSettings &Settings)> OnSettings;

 private:
  TReplay FReplay;
  size_t FAt = 0;         // the next record
  bool FPointOver = false;  // a frame ended the replay's point
};
