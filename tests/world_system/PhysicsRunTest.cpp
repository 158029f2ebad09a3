// Hours of demo play through the game system's own frame update, at every level, with
// frame lengths from 1 to 200 ms and time factors from 0.1 to 20, the shared generator
// seeded differently for every run. After every frame: the update returned (a watchdog
// aborts the run when a frame takes more than a minute), nothing is NaN, the ball is in
// the tube and not inside a paddle, it has not stood still for long, and the sparks stay
// bounded.
//
// The suite runs a few simulated minutes. A long run:
//   KELTO_PHYSICS_HOURS=100 nice -n 10 build/tests/world_physics_run_test
// (simulated hours of game time in all; a summary is printed at the end), with
// KELTO_PHYSICS_TOP_LEVEL=99 for every level, and KELTO_PHYSICS_FIRST_RUN=N to start at run N
// (two processes with first runs 0 and 100000 share a check between two cores).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "GLTestWindow.h"
#include "engine/KeltoEngine.h"
#include "engine/NewGeometry.h"
#include "world/Ball.h"
#include "world/KeltoSystems.h"
#include "world/Paddle.h"
#include "world/ParticleSystems.h"
#include "world/Walls.h"

namespace {

// Depth a ball may reach into a paddle at the end of a frame: a paddle's rim sweeping into
// a ball in the middle of a sub-step is found at the start of the next one.
constexpr float PaddleTolerance = 0.05f;
constexpr float WallTolerance = 0.001f;
// The pool's own limit (20000, 200 bursts).
constexpr int32_t SparkLimit = MaxParticles;
// Frames in a row (with time passing) in which the ball may keep its position.
constexpr int StillFrames = 3;
// Above this level the ball crosses the arena within milliseconds or less: a frame's budget
// of sub-steps may end on the face where it began (an even number of bounces), or a whole
// point may be played and restarted within one frame, so a ball in the same place after
// a frame says nothing there. Such runs are counted, not failed.
constexpr int32_t StillCheckTopLevel = 25;

bool Finite(const TVector3 &V) { return std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z); }

float PaddleOverlap(const TBall &Ball, const TPaddle &Pad) {
  const TVector3 D = Vec3Sub(Ball.FPosition, Pad.FPosition);
  const float Radial = std::max(0.0f, std::hypot(D.x, D.y) - Pad.FRadius);
  return Ball.FRadius + Pad.FHalfThickness - std::hypot(Radial, D.z);
}

// What a report shows of the world.
struct TState {
  TVector3 Position, Velocity, Spin;
  TVector3 PaddlePosition[2], PaddleVelocity[2];
};

TState Snapshot(const TSystem &S) {
  const TBall &B = *S.Ball;
  return {B.FPosition,
          B.FVelocity,
          B.FSpin,
          {S.Paddles[0]->FPosition, S.Paddles[1]->FPosition},
          {S.Paddles[0]->FVelocity, S.Paddles[1]->FVelocity}};
}

std::string Describe(const TState &S) {
  char Text[512];
  std::snprintf(Text, sizeof Text,
                "ball P(%.9g %.9g %.9g) V(%.9g %.9g %.9g) W(%.9g %.9g %.9g); paddles (%.9g %.9g) V(%.9g %.9g), "
                "(%.9g %.9g) V(%.9g %.9g)",
                S.Position.x, S.Position.y, S.Position.z, S.Velocity.x, S.Velocity.y, S.Velocity.z, S.Spin.x, S.Spin.y,
                S.Spin.z, S.PaddlePosition[0].x, S.PaddlePosition[0].y, S.PaddleVelocity[0].x, S.PaddleVelocity[0].y,
                S.PaddlePosition[1].x, S.PaddlePosition[1].y, S.PaddleVelocity[1].x, S.PaddleVelocity[1].y);
  return Text;
}

// Aborts the process when the frame counter stands still for a minute of wall time.
class TWatchdog {
 public:
  TWatchdog() : FThread([this] { Watch(); }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FStop = true;
    }
    FWake.notify_one();
    FThread.join();
  }
  void Tick(const TState &State) {
    std::lock_guard<std::mutex> Lock(FMutex);
    ++FTicks;
    FState = State;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> Lock(FMutex);
    long Seen = -1;
    while (!FWake.wait_for(Lock, std::chrono::seconds(60), [this] { return FStop; })) {
      if (FTicks == Seen) {
        std::fprintf(stderr, "A frame update has not returned for a minute; before it: %s\n", Describe(FState).c_str());
        std::fflush(stderr);
        std::_Exit(3);
      }
      Seen = FTicks;
    }
  }
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  long FTicks = 0;
  TState FState{};
  std::thread FThread;
};

TEST(PhysicsRun, DemoAtEveryLevelFrameLengthAndTimeFactorStaysSound) {
  static std::string Config = std::filesystem::temp_directory_path() / "kelto-physics-run-config";
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);

  const char *HoursText = std::getenv("KELTO_PHYSICS_HOURS");
  const double Hours = HoursText ? std::atof(HoursText) : 0.05;
  // Levels 1 to KELTO_PHYSICS_TOP_LEVEL (default 25, where a frame costs what it costs in
  // play; above it the ball crosses the arena within milliseconds or less).
  const char *TopText = std::getenv("KELTO_PHYSICS_TOP_LEVEL");
  const int TopLevel = std::clamp(TopText ? std::atoi(TopText) : 25, 1, 99);
  // A run ends after 10 minutes of game time (less in a short check: at least 20 runs) or
  // 20000 frames; beyond level 25, where the ball bounces every few milliseconds or faster
  // and a long frame spends its whole budget of sub-steps, after 100 frames. Runs follow
  // each other until the hours are played.
  const double RunMs = std::min(600000.0, Hours * 3600000 / 20);

  TWatchdog Watchdog;
  double GameMs = 0, Frames = 0;
  long Points = 0;
  float DeepestPaddle = -1e9f, DeepestWall = -1e9f;
  int32_t MostSparks = 0, MostSlots = 0;
  int LongestStill = 0;
  int FastStillRuns = 0;  // runs above StillCheckTopLevel with the ball in place for StillFrames
  int Faults = 0;
  double SlowMs = 0, FastMs = 0;  // game time at levels 1 to 25 and above
  int Runs = 0;
  // KELTO_PHYSICS_FIRST_RUN starts at another run, so that several processes can share a long check.
  const char *FirstText = std::getenv("KELTO_PHYSICS_FIRST_RUN");
  const int FirstRun = FirstText ? std::max(0, std::atoi(FirstText)) : 0;
  for (int Run = FirstRun; GameMs < Hours * 3600000; ++Run, ++Runs) {
    // Everything of the run from one seed: level, frame lengths, time factor, the game's own draws.
    std::mt19937 Choice(7919u * static_cast<unsigned>(Run) + 17u);
    const int32_t Level = 1 + static_cast<int32_t>(Choice() % static_cast<unsigned>(TopLevel));
    const float TimeFactor = static_cast<float>(0.1 * std::pow(200.0, std::uniform_real_distribution<double>(0, 1)(Choice)));
    const float BaseFrame = static_cast<float>(std::pow(200.0, std::uniform_real_distribution<double>(0, 1)(Choice)));
    std::uniform_real_distribution<float> Jitter(0.5f, 1.5f);
    SCOPED_TRACE("run " + std::to_string(Run) + ", level " + std::to_string(Level) + ", time factor " +
                 std::to_string(TimeFactor) + ", frames about " + std::to_string(BaseFrame) + " ms");
    S.SetLevel(Level);
    S.TimeFactor = TimeFactor;
    RandSeed = static_cast<uint32_t>(Choice());
    S.Restart(true);

    double RunElapsed = 0;
    int Still = 0;
    long Frame = 0;
    uint8_t LastState = S.RoundState;
    const long FrameLimit = Level > 25 ? 100 : 20000;
    while (RunElapsed < RunMs && Frame < FrameLimit) {
      const float DeltaTime = std::clamp(BaseFrame * Jitter(Choice), 1.0f, 200.0f);
      const TState Before = Snapshot(S);
      Watchdog.Tick(Before);
      const TVector3 Was = S.Ball->FPosition;
      S.Update(DeltaTime);
      RunElapsed += DeltaTime * TimeFactor;
      ++Frame;
      if (LastState == 0 && S.RoundState != 0) ++Points;
      LastState = S.RoundState;

      const TBall &B = *S.Ball;
      std::string Fault;
      if (!(Finite(B.FPosition) && Finite(B.FVelocity) && Finite(B.FSpin))) Fault = "NaN or infinite ball";
      for (const auto &Pad : S.Paddles) {
        if (!(Finite(Pad->FPosition) && Finite(Pad->FVelocity))) Fault = "NaN or infinite paddle";
        if (std::hypot(Pad->FPosition.x, Pad->FPosition.y) > S.Walls->FRadius - Pad->FRadius - Pad->FHalfThickness)
          Fault = "paddle beyond its limit";
        const float Depth = PaddleOverlap(B, *Pad);
        DeepestPaddle = std::max(DeepestPaddle, Depth);
        if (Depth > PaddleTolerance) Fault = "ball inside a paddle";
      }
      if (std::fabs(B.FPosition.z) <= S.Walls->FHalfLength) {
        const float Depth = std::hypot(B.FPosition.x, B.FPosition.y) + B.FRadius - S.Walls->FRadius;
        DeepestWall = std::max(DeepestWall, Depth);
        if (Depth > WallTolerance) Fault = "ball in the wall";
      }
      Still = B.FPosition.x == Was.x && B.FPosition.y == Was.y && B.FPosition.z == Was.z ? Still + 1 : 0;
      if (Level > StillCheckTopLevel) {
        if (Still == StillFrames + 1) ++FastStillRuns;
      } else {
        LongestStill = std::max(LongestStill, Still);
        if (Still > StillFrames) Fault = "ball standing still";
      }
      // Slots handed out bound the live sparks from above.
      const int32_t Sparks = S.Particles->Particles().Count;
      MostSlots = std::max(MostSlots, Sparks);
      if (Sparks > SparkLimit) Fault = "too many sparks";
      if (!Fault.empty()) {
        // One report a run; the next run starts afresh.
        ++Faults;
        if (Faults <= 20)
          ADD_FAILURE() << Fault << " in frame " << Frame << " of " << DeltaTime << " ms\n before: " << Describe(Before)
                        << "\n after:  " << Describe(Snapshot(S)) << "\n sparks " << Sparks;
        break;
      }
    }
    MostSparks = std::max(MostSparks, S.Particles->Particles().LiveCount());
    GameMs += RunElapsed;
    if (HoursText && Run % 50 == 49) std::fprintf(stderr, "%d runs, %.2f hours\n", Run + 1, GameMs / 3600000);
    (Level > 25 ? FastMs : SlowMs) += RunElapsed;
    Frames += static_cast<double>(Frame);
  }
  std::printf("%d runs with a fault; ", Faults);
  std::printf("%.2f hours at levels 1-25, %.2f above; ", SlowMs / 3600000, FastMs / 3600000);
  std::printf("%d runs, %.2f simulated hours, %.0f frames, %ld points; deepest into a paddle %.4f, into the wall %.5f; "
              "live sparks at a run's end at most %d, pool at most %d slots; ball still for at most %d frames "
              "(levels 1-%d; above, %d runs had frames ending where they began)\n",
              Runs, GameMs / 3600000, Frames, Points, DeepestPaddle, DeepestWall, MostSparks, MostSlots, LongestStill,
              StillCheckTopLevel, FastStillRuns);
}

}  // namespace
