// Hours of demo play through the game system's own frame update, at every level, with
// frame lengths from 1 to 200 ms and time factors from 0.1 to 20, the shared generator
// seeded differently for every run. After every frame: the update returned (a watchdog
// aborts the run when a frame takes more than a minute), nothing is NaN, the ball is in
// the tube and not inside a paddle, it has not stood still for long, and the sparks stay
// bounded.
//
// The suite runs a few simulated minutes. Runs beyond level 40 end after 3000 frames. A long run:
//   KELTO_PHYSICS_HOURS=100 nice -n 10 build/tests/world_physics_run_test
// (simulated hours of game time in all; a summary is printed at the end).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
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
// A burst is 100 sparks living at most about half a second of game time.
constexpr int32_t SparkLimit = 5000;
// Frames in a row (with time passing) in which the ball may keep its position.
constexpr int StillFrames = 3;

bool Finite(const TVector3 &V) { return std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z); }

float PaddleOverlap(const TBall &Ball, const TPaddle &Pad) {
  const TVector3 D = Vec3Sub(Ball.FPosition, Pad.FPosition);
  const float Radial = std::max(0.0f, std::hypot(D.x, D.y) - Pad.FRadius);
  return Ball.FRadius + Pad.FHalfThickness - std::hypot(Radial, D.z);
}

int32_t LiveSparks(const TParticleSystem &Particles) {
  const TParticleList &List = Particles.Particles();
  int32_t Live = 0;
  for (int32_t I = 0; I < List.Count; ++I) Live += List.Items[I].Next == -1;
  return Live;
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
  void Tick(const std::string &State) {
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
        std::fprintf(stderr, "A frame update has not returned for a minute; before it: %s\n", FState.c_str());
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
  std::string FState;
  std::thread FThread;
};

std::string Describe(const TSystem &S) {
  char Text[512];
  const TBall &B = *S.Ball;
  std::snprintf(Text, sizeof Text,
                "ball P(%.6g %.6g %.6g) V(%.6g %.6g %.6g) W(%.6g %.6g %.6g); paddles (%.6g %.6g) V(%.6g %.6g), "
                "(%.6g %.6g) V(%.6g %.6g)",
                B.FPosition.x, B.FPosition.y, B.FPosition.z, B.FVelocity.x, B.FVelocity.y, B.FVelocity.z, B.FSpin.x,
                B.FSpin.y, B.FSpin.z, S.Paddles[0]->FPosition.x, S.Paddles[0]->FPosition.y, S.Paddles[0]->FVelocity.x,
                S.Paddles[0]->FVelocity.y, S.Paddles[1]->FPosition.x, S.Paddles[1]->FPosition.y,
                S.Paddles[1]->FVelocity.x, S.Paddles[1]->FVelocity.y);
  return Text;
}

TEST(PhysicsRun, DemoAtEveryLevelFrameLengthAndTimeFactorStaysSound) {
  static std::string Config = std::filesystem::temp_directory_path() / "kelto-physics-run-config";
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);

  const char *HoursText = std::getenv("KELTO_PHYSICS_HOURS");
  const double Hours = HoursText ? std::atof(HoursText) : 0.1;
  const double RunMinutes = 10;  // game time a run
  const int Runs = std::max(1, static_cast<int>(std::lround(Hours * 60 / RunMinutes)));
  const double RunMs = Hours * 3600000.0 / Runs;

  TWatchdog Watchdog;
  double GameMs = 0, Frames = 0;
  long Points = 0;
  float DeepestPaddle = -1e9f, DeepestWall = -1e9f;
  int32_t MostSparks = 0, MostSlots = 0;
  int LongestStill = 0;
  int Faults = 0;
  double SlowMs = 0, FastMs = 0;  // game time at levels 1 to 40 and above
  for (int Run = 0; Run < Runs; ++Run) {
    // Everything of the run from one seed: level, frame lengths, time factor, the game's own draws.
    std::mt19937 Choice(7919u * static_cast<unsigned>(Run) + 17u);
    const int32_t Level = 1 + static_cast<int32_t>(Choice() % 99);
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
    // Beyond level 40 the ball crosses the arena in well under a millisecond and every frame
    // spends its whole budget of sub-steps: such runs are kept to a few thousand frames.
    const long FrameLimit = Level > 40 ? 3000 : std::numeric_limits<long>::max();
    while (RunElapsed < RunMs && Frame < FrameLimit) {
      const float DeltaTime = std::clamp(BaseFrame * Jitter(Choice), 1.0f, 200.0f);
      const std::string Before = Describe(S);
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
      LongestStill = std::max(LongestStill, Still);
      if (Still > StillFrames) Fault = "ball standing still";
      const int32_t Sparks = LiveSparks(*S.Particles);
      MostSparks = std::max(MostSparks, Sparks);
      MostSlots = std::max(MostSlots, S.Particles->Particles().Count);
      if (Sparks > SparkLimit) Fault = "too many sparks";
      if (!Fault.empty()) {
        // One report a run; the next run starts afresh.
        ++Faults;
        if (Faults <= 20)
          ADD_FAILURE() << Fault << " in frame " << Frame << " of " << DeltaTime << " ms\n before: " << Before
                        << "\n after:  " << Describe(S) << "\n sparks " << Sparks;
        break;
      }
    }
    GameMs += RunElapsed;
    (Level > 40 ? FastMs : SlowMs) += RunElapsed;
    Frames += static_cast<double>(Frame);
  }
  std::printf("%d runs with a fault; ", Faults);
  std::printf("%.2f hours at levels 1-40, %.2f above; ", SlowMs / 3600000, FastMs / 3600000);
  std::printf("%d runs, %.2f simulated hours, %.0f frames, %ld points; deepest into a paddle %.4f, into the wall %.5f; "
              "most live sparks %d (pool %d slots); ball still for at most %d frames\n",
              Runs, GameMs / 3600000, Frames, Points, DeepestPaddle, DeepestWall, MostSparks, MostSlots, LongestStill);
}

}  // namespace
