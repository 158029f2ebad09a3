// The game system as one side's world in a network match (net/NetSession.h): a tick is one
// frame of NetTickMs game time with both paddles' steering while a point of the match runs;
// either player's serve flag starts the next point once one is over, also when the demo has
// taken over between points. Each match starts from a fresh world made from its setup alone.
//
// Two worlds: the confirmed one, kept here and stepped only with both players' real inputs
// (its checksum is compared, its points are the match's recordings), and the present, the
// game system's own world that the window shows, stepped at once with the other player's
// input predicted. A correction makes the present the confirmed world again and steps it
// forward quietly: a tick stepped again plays no sound and throws no sparks a second time
// (what a first step heard stays heard), while the titles follow the corrected world. The
// paddles' drawn places glide to their corrected ones (TSystem::PaddleShownOffset) over a few
// ticks instead of jumping (unless the correction started or ended a point, which puts the
// paddles where a point starts).
//
// The game system is GlobalSystem at every call, so whoever installs another system (a
// rebuilt window, a test with two worlds) steps that one. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "net/NetSession.h"
#include "replay/ReplayFile.h"
#include "sim/World.h"

class TWorldLockstep : public TLockstepSimulation {
 public:
  TWorldLockstep();
  ~TWorldLockstep() override;
  TWorldLockstep(const TWorldLockstep &) = delete;
  TWorldLockstep &operator=(const TWorldLockstep &) = delete;

  void Begin(int32_t Level, uint32_t Seed) override;
  void Step(const std::array<TTickInput, 2> &Inputs) override;
  uint64_t Checksum() override;
  void StepPresent(const std::array<TTickInput, 2> &Inputs, bool Again) override;
  void RestorePresent() override;
  void PresentCorrected() override;
  // The match is over: the confirmed point being recorded is handed to the game system's
  // OnPointRecorded (when it records points), the system records its own points again and
  // the paddles are drawn where they are.
  void End();

  // The world every confirmed tick has stepped.
  const TWorld &Confirmed() const { return FConfirmed; }

  // Each tick a correction's offset shrinks to this part of itself (a few ticks to vanish).
  static constexpr float OffsetKept = 0.75f;

 private:
  // Hears the confirmed world: records its points as the game system records a point, and
  // keeps the title its last decided point left.
  class TConfirmedEvents : public TWorldEvents {
   public:
    explicit TConfirmedEvents(TWorldLockstep &Owner) : FOwner(Owner) {}
    void PointDecided(const TPointDecided &Point) override;
    void FrameSimulated() override;
    void PointEnding(bool Demo) override;
    void PointBegun(bool Demo, uint32_t Seed) override;

   private:
    TWorldLockstep &FOwner;
  };
  // Passes the present's events on to the game system, without sounds and sparks.
  class TQuietEvents : public TWorldEvents {
   public:
    TWorldEvents *Inner = nullptr;
    void PointDecided(const TPointDecided &Point) override { Inner->PointDecided(Point); }
    void FrameSimulated() override { Inner->FrameSimulated(); }
    void PointEnding(bool Demo) override { Inner->PointEnding(Demo); }
    void PointBegun(bool Demo, uint32_t Seed) override { Inner->PointBegun(Demo, Seed); }
  };
  struct TRecording {
    TReplay Replay;
    TWorldSettings LastSettings;
  };
  TWorldSettings Settings() const;
  void BeginRecording(uint32_t Seed);
  void EndRecording();

  TWorld FConfirmed;
  TConfirmedEvents FConfirmedEvents{*this};
  TQuietEvents FQuiet;
  bool FRecordPoints = false;  // the game system recorded points before the match
  bool FBegun = false;
  std::unique_ptr<TRecording> FRecording;
  std::optional<TPointDecided> FTitle;  // the confirmed world's decided point, until the next begins
  std::array<TVector3, 2> FBefore{};   // the paddles as shown before a correction
  int64_t FBeforePointFrames = 0;      // and the frames of the point shown then
};
