// A whole game system as one side's world in a network match, for tests: the world the game
// window plays, without a window or sound, stepped by the game's own TWorldLockstep
// (src/shell/WorldLockstep.h), with the score and the ticks between points of the confirmed
// world counted. The hands play what the confirmed world shows (PointOver, BallPosition,
// PaddlePosition), as the tests step it directly too; the game system's own world is the
// present.
//
// The game system is reached through globals (GlobalSystem, the options in GlobalOptions);
// each simulation installs its own around everything it does and puts back what was there,
// so two game systems live side by side. Each world holds its own generator.
// Needs a current OpenGL context (a THiddenGLContext) for as long as it lives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/KeltoEngine.h"
#include "sim/NewGeometry.h"
#include "net/NetSession.h"
#include "options/KeltoOptions.h"
#include "world/KeltoExecutor.h"
#include "replay/FrameInput.h"
#include "replay/ReplayFile.h"
#include "shell/WorldLockstep.h"
#include "sound/SoundSystem.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "sim/Paddle.h"

class TSystemSimulation : public TLockstepSimulation {
 public:
  TSystemSimulation() {
    TInstalled In(*this);
    FSystem = std::make_unique<TSystem>(&FCallback);
    FOptions = GlobalOptions;  // the system's own, made by it
    FSystem->Sound = std::make_unique<TQuiet>(Sounds);
    FSystem->AttachJournal(nullptr);
  }
  ~TSystemSimulation() override {
    TInstalled In(*this);
    FSystem.reset();
  }
  TSystemSimulation(const TSystemSimulation &) = delete;
  TSystemSimulation &operator=(const TSystemSimulation &) = delete;

  void Begin(int32_t Level, uint32_t Seed) override {
    TInstalled In(*this);
    FWorld.Begin(Level, Seed);
  }
  void Step(const std::array<TTickInput, 2> &Inputs) override {
    TInstalled In(*this);
    const TWorld &W = FWorld.Confirmed();
    const bool Running = W.PointRunning();
    FWorld.Step(Inputs);
    if (KeepTickSums) {
      ConfirmedSums.push_back(W.Checksum());
      ConfirmedInputs.push_back(Inputs);
      // The present at this tick, as it was last stepped, against the confirmed world.
      if (PresentSums.size() > Ticks && PresentSums[Ticks] == ConfirmedSums.back()) {
        ++AgreedTicks;
      } else {
        ++DisagreedTicks;
        FMustCorrect = true;
      }
    }
    // A point of the match over: 2 the near player's (the host's), 1 the far player's.
    if (Running && W.RoundState == 2) ++Score[0];
    if (Running && W.RoundState == 1) ++Score[1];
    if (!W.PointRunning()) ++BetweenPoints;
    if (W.DemoMode && W.RoundState == 0) ++DemoTicks;
    ++Ticks;
    if (Ticks == ScoreTick) ScoreThen = {Score[0], Score[1]};
  }
  uint64_t Checksum() override {
    TInstalled In(*this);
    const uint64_t Sum = FWorld.Checksum();
    Sums.push_back(Sum);
    return Sum;
  }
  void StepPresent(const std::array<TTickInput, 2> &Inputs, bool Again) override {
    TInstalled In(*this);
    if (FMustCorrect) ++Uncorrected;
    FMustCorrect = false;
    FWorld.StepPresent(Inputs, Again);
    if (!Again) ++PresentTicks;
    ++FPresentTick;
    KeepPresentSum();
  }
  void RestorePresent() override {
    TInstalled In(*this);
    FWorld.RestorePresent();
    FMustCorrect = false;
    FPresentTick = Ticks;
    KeepPresentSum();
    ++Restores;
  }
  void PresentCorrected() override {
    TInstalled In(*this);
    FWorld.PresentCorrected();
  }
  // The match is over (records the confirmed point being played).
  void End() {
    TInstalled In(*this);
    FWorld.End();
  }
  const TWorldLockstep &Lockstep() const { return FWorld; }
  TSystem &MutableSystem() { return *FSystem; }

  // A serve is held until a tick takes it, as the game window holds Space (a lost one would
  // leave the demo playing between points until the next).
  static constexpr bool HoldsServe = true;
  // What a person at either end sees, a few ticks late.
  bool PointOver() const { return !FWorld.Confirmed().PointRunning(); }
  TVector3 BallPosition() const { return FWorld.Confirmed().Ball.FPosition; }
  TVector3 PaddlePosition(int Paddle) const { return FWorld.Confirmed().Paddles[Paddle == 0 ? 0 : 1].FPosition; }
  const TSystem &System() const { return *FSystem; }
  // A line typed at this side's console.
  void Console(const std::string &Line) {
    TInstalled In(*this);
    FSystem->Executor->ExecuteLine(Line);
  }

  // With KeepTickSums, the checksum of every confirmed tick's world, and of the present's at
  // each tick as it was last stepped (or restored): [0] is the world after tick 0. A tick
  // confirmed unlike the present's must be corrected (RestorePresent) before the present
  // steps on: AgreedTicks and DisagreedTicks count the confirmed ticks that were like and
  // unlike the present's, Uncorrected the present's steps on from a wrong world.
  bool KeepTickSums = false;
  uint32_t AgreedTicks = 0, DisagreedTicks = 0, Uncorrected = 0;
  std::vector<uint64_t> ConfirmedSums, PresentSums;
  std::vector<std::array<TTickInput, 2>> ConfirmedInputs;
  uint32_t Sounds = 0;        // sounds the game system played
  uint32_t Restores = 0;
  uint32_t Ticks = 0;         // confirmed ticks
  uint32_t PresentTicks = 0;  // ticks of the present first stepped
  int32_t Score[2] = {0, 0};  // points of the match won at the near and the far end
  uint32_t ScoreTick = 0;     // the tick whose score ScoreThen keeps (0: none)
  std::array<int32_t, 2> ScoreThen = {-1, -1};
  uint32_t BetweenPoints = 0;  // ticks with no point of the match running
  uint32_t DemoTicks = 0;      // of those, ticks the demo played (the last point had flown out of range)
  std::vector<uint64_t> Sums;  // the checksums after every NetTicksPerChecksum ticks

 private:
  class TQuiet : public TSoundSystem {
   public:
    explicit TQuiet(uint32_t &Count) : FCount(Count) {}
    void PlaySound(const std::string &) override { ++FCount; }

   private:
    uint32_t &FCount;
  };
  struct TInstalled {
    explicit TInstalled(TSystemSimulation &Sim)
        : FSystemBefore(GlobalSystem), FOptionsBefore(GlobalOptions) {
      GlobalSystem = Sim.FSystem.get();
      GlobalOptions = Sim.FOptions;
    }
    ~TInstalled() {
      GlobalSystem = FSystemBefore;
      GlobalOptions = FOptionsBefore;
    }
    TSystem *FSystemBefore;
    TKeltoOptions *FOptionsBefore;
  };
  void KeepPresentSum() {
    if (!KeepTickSums || FPresentTick == 0) return;
    if (PresentSums.size() < FPresentTick) PresentSums.resize(FPresentTick);
    PresentSums[FPresentTick - 1] = FSystem->World.Checksum();
  }
  uint32_t FPresentTick = 0;  // the present's ticks stepped
  bool FMustCorrect = false;
  TWorldLockstep FWorld;  // the game's own stepping, of whichever system is installed
  TKeltoCallback FCallback;
  std::unique_ptr<TSystem> FSystem;
  TKeltoOptions *FOptions = nullptr;
};
