// Hours of play through the game system's own frame update, at every level, with frame
// lengths from 1 to 200 ms and time factors from 0.1 to 20, the shared generator seeded
// differently for every run. The near paddle is played as people play it, run by run: the
// computer (the demo), a player holding it in a corner, one chasing the ball at the keys'
// speed, one pressing keys at random every few hundred milliseconds, a mouse that jerks and
// is caught up with, a follower reacting 150 to 300 ms late, left and right in turn every
// frame, and keys held towards the wall. After every sub-step (its straight path): the
// ball's centre did not cross a paddle's plane while in the paddle, nor leave the tube
// through its wall. After every frame: the update returned (a watchdog aborts the run when
// a frame has used a minute of processor time), nothing is NaN, the ball is in the tube with
// its centre outside both paddles, it has flown on, the frame's whole game time was
// simulated, and the sparks stay bounded.
//
// The suite runs a few simulated minutes at levels 1-30; `ctest -L long` runs
// world_physics_long_test, ten game hours at levels 1-99 with one spark a burst. A long run:
//   KELTO_PHYSICS_HOURS=100 nice -n 10 build/tests/world_physics_run_test
// (simulated hours of game time in all; a summary by level band and hand is printed at the
// end), with KELTO_PHYSICS_LEVELS=21-40 for other levels (default 1-30),
// KELTO_PHYSICS_FIRST_RUN=N to start at run N (two processes with first runs 0 and 100000
// share a check between two cores), and KELTO_PHYSICS_SPARKS=1 for one spark a burst
// (several times faster; 0 for none).
//
// Every point a person plays is recorded as the game records it and, once the run is over,
// played again from its replay file through the same frame update: the world after every
// frame must come out bit for bit the same (the replay's checksum). Anything the simulation
// read from outside its inputs (the clock, the frame rate, the sound thread) shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <pthread.h>

#include "GLTestWindow.h"
#include "Hands.h"
#include "engine/KeltoEngine.h"
#include "sim/NewGeometry.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "world/KeltoExecutor.h"
#include "sim/Paddle.h"
#include "sound/SoundSystem.h"
#include "world/ParticleSystems.h"
#include "world/Walls.h"
#include "replay/ReplayFile.h"

namespace {

// How deep the ball may reach into the wall or a paddle where its path is checked: rounding.
constexpr float WallTolerance = 0.001f;
// The pool's own limit (20000, 200 bursts).
constexpr int32_t SparkLimit = MaxParticles;
// Frames in a row (with time passing) in which the ball may fly less than Progress.
constexpr int StillFrames = 3;
constexpr double Progress = 1e-6;  // units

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
  const TBall &B = S.World.Ball;
  return {B.FPosition,
          B.FVelocity,
          B.FSpin,
          {S.World.Paddles[0].FPosition, S.World.Paddles[1].FPosition},
          {S.World.Paddles[0].FVelocity, S.World.Paddles[1].FVelocity}};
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

// Aborts the process when the frame counter stands still while the watched thread (the one
// that makes the watchdog) uses a minute of processor time: a machine busy with other work
// slows the check down but does not set it off.
class TWatchdog {
 public:
  TWatchdog() {
    if (pthread_getcpuclockid(pthread_self(), &FClock) != 0) FClock = CLOCK_PROCESS_CPUTIME_ID;
    FThread = std::thread([this] { Watch(); });
  }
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
  double CpuSeconds() const {
    timespec Now{};
    clock_gettime(FClock, &Now);
    return static_cast<double>(Now.tv_sec) + 1e-9 * static_cast<double>(Now.tv_nsec);
  }
  void Watch() {
    std::unique_lock<std::mutex> Lock(FMutex);
    long Seen = -1;
    double SeenAt = CpuSeconds();
    while (!FWake.wait_for(Lock, std::chrono::seconds(5), [this] { return FStop; })) {
      if (FTicks != Seen) {
        Seen = FTicks;
        SeenAt = CpuSeconds();
      } else if (CpuSeconds() - SeenAt > 60) {
        std::fprintf(stderr, "A frame update has used a minute of processor time; before it: %s\n",
                     Describe(FState).c_str());
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }
  clockid_t FClock{};
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStop = false;
  long FTicks = 0;
  TState FState{};
  std::thread FThread;
};

// Processor time of the calling thread, ms.
double ThreadCpuMs() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return 1e3 * static_cast<double>(Now.tv_sec) + 1e-6 * static_cast<double>(Now.tv_nsec);
}

// Level bands of the summary.
constexpr int Bands = 3;
constexpr const char *BandNames[Bands] = {"1-20", "21-40", "41-99"};
int BandOf(int32_t Level) { return Level <= 20 ? 0 : Level <= 40 ? 1 : 2; }

// What the sub-step observer counts, by band and hand.
struct TTally {
  double PointMs = 0;      // game time with a point running
  long ThroughPaddle = 0;  // centre across a paddle's plane while in the paddle
  long ThroughWall = 0;    // centre beyond the wall's reach within the tube
  int64_t Contacts = 0, Swept = 0;
  double GameMs = 0, SimulatedMs = 0, CpuMs = 0;
};

// The ball's centre crossing a paddle's plane along the straight path A -> B (relative to
// the paddle at the sub-step's start and end): how deep the ball is in the paddle there.
float CrossingOverlap(const TVector3 &A, const TVector3 &B, const TPaddle &Pad, float BallRadius) {
  if ((A.z < 0) == (B.z < 0) || A.z == B.z) return -1e9f;
  const float s = A.z / (A.z - B.z);
  const float x = A.x + (B.x - A.x) * s, y = A.y + (B.y - A.y) * s;
  return BallRadius + Pad.FHalfThickness - std::max(0.0f, std::hypot(x, y) - Pad.FRadius);
}

// Whether the straight path A -> B takes the centre beyond Reach of the axis within the
// tube's length (|z| <= HalfLength).
bool LeavesThroughTheWall(const TVector3 &A, const TVector3 &B, float Reach, float HalfLength) {
  const double dx = B.x - A.x, dy = B.y - A.y;
  const double a = dx * dx + dy * dy, b = 2 * (A.x * dx + A.y * dy), c = A.x * A.x + A.y * A.y - double(Reach) * Reach;
  if (c > 0) return std::fabs(A.z) <= HalfLength && b > 0;  // out already, going further
  if (!(a > 0)) return false;
  const double Disc = b * b - 4 * a * c;
  const double s = (-b + std::sqrt(std::max(0.0, Disc))) / (2 * a);  // the way out
  if (!(s <= 1)) return false;
  return std::fabs(A.z + (B.z - A.z) * s) <= HalfLength;
}

// Counts the sounds asked for; plays none.
class TCountingSound : public TSoundSystem {
 public:
  void PlaySound(const std::string &) override { ++Requests; }
  long Requests = 0;
};

TEST(PhysicsRun, PlayAtEveryLevelFrameLengthTimeFactorAndHandStaysSound) {
  static std::string Config = std::filesystem::temp_directory_path() / "kelto-physics-run-config";
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);
  auto Counting = std::make_unique<TCountingSound>();
  TCountingSound &Sound = *Counting;
  S.Sound = std::move(Counting);
  // KELTO_PHYSICS_SPARKS=N throws N sparks a burst instead of the game's 100 (they touch
  // nothing, but moving thousands of them is most of a long check's time).
  if (const char *SparksText = std::getenv("KELTO_PHYSICS_SPARKS"))
    S.Executor->ExecuteLine("NewParticles " + std::to_string(std::clamp(std::atoi(SparksText), 0, 10000)));

  // The points recorded and not yet played again.
  std::vector<std::vector<uint8_t>> Recorded;
  S.RecordPoints = true;
  S.OnPointRecorded = [&](TReplay &&Replay) { Recorded.push_back(EncodeReplay(Replay)); };
  long Replayed = 0, ReplayFaults = 0;
  double ReplayedMs = 0;
  TWatchdog Watchdog;
  // Plays every recorded point again from its file; the world must end where it ended.
  const auto ReplayRecorded = [&] {
    for (const std::vector<uint8_t> &File : Recorded) {
      const TReplay Replay = DecodeReplay(File.data(), File.size(), KELTO_VERSION);
      S.BeginReplay(Replay);
      do Watchdog.Tick(Snapshot(S));
      while (S.ReplayNextFrame());
      ++Replayed;
      for (const TReplayRecord &Record : Replay.Records)
        if (Record.Kind == TReplayRecord::TKind::Frame)
          ReplayedMs += FrameGameTime(Record.Input.DeltaTime, Replay.Settings.TimeFactor);
      if (S.FrameChecksum() != Replay.Checksum && ++ReplayFaults <= 20)
        ADD_FAILURE() << "a replay of " << Replay.FrameCount << " frames at level " << Replay.Settings.Level
                      << " came out otherwise; it ends with " << Describe(Snapshot(S));
      S.EndReplay();
    }
    Recorded.clear();
  };

  const char *HoursText = std::getenv("KELTO_PHYSICS_HOURS");
  const double Hours = HoursText ? std::atof(HoursText) : 0.05;
  int LowLevel = 1, TopLevel = 30;
  if (const char *Levels = std::getenv("KELTO_PHYSICS_LEVELS")) std::sscanf(Levels, "%d-%d", &LowLevel, &TopLevel);
  LowLevel = std::clamp(LowLevel, 1, 99);
  TopLevel = std::clamp(TopLevel, LowLevel, 99);
  // A run ends after 10 minutes of game time (less in a short check: at least 20 runs) or
  // 20000 frames. Runs follow each other until the hours are played.
  const double RunMs = std::min(600000.0, Hours * 3600000 / 20);

  double GameMs = 0, Frames = 0;
  double PlayerMs[PlayerKinds] = {};
  TTally Tally[Bands][PlayerKinds];
  TTally *Now = &Tally[0][0];  // the run's
  const auto PrintTally = [&] {
    // By level band and hand: point-hours, passes through a paddle and the wall (each per
    // point-hour), contacts, those the exact swept test answered where the samples missed,
    // processor time per game second of the frame update, and the share of game time simulated.
    std::printf("band   hand                point-h  through-paddle (/point-h)  through-wall  contacts  swept  "
                "cpu-ms/game-s  simulated\n");
    for (int b = 0; b < Bands; ++b) {
      TTally Sum;
      for (int h = 0; h <= PlayerKinds; ++h) {
        const TTally &T = h < PlayerKinds ? Tally[b][h] : Sum;
        if (T.GameMs <= 0) continue;
        std::printf("%-6s %-19s %7.2f  %6ld (%.3f)  %6ld  %10lld  %6lld  %8.1f  %7.3f %%\n", BandNames[b],
                    h < PlayerKinds ? PlayerNames[h] : "all", T.PointMs / 3600000, T.ThroughPaddle,
                    T.PointMs > 0 ? T.ThroughPaddle / (T.PointMs / 3600000) : 0.0, T.ThroughWall,
                    static_cast<long long>(T.Contacts), static_cast<long long>(T.Swept), 1000 * T.CpuMs / T.GameMs,
                    100 * T.SimulatedMs / T.GameMs);
        if (h < PlayerKinds) {
          Sum.PointMs += T.PointMs;
          Sum.ThroughPaddle += T.ThroughPaddle;
          Sum.ThroughWall += T.ThroughWall;
          Sum.Contacts += T.Contacts;
          Sum.Swept += T.Swept;
          Sum.GameMs += T.GameMs;
          Sum.SimulatedMs += T.SimulatedMs;
          Sum.CpuMs += T.CpuMs;
        }
      }
    }
    std::fflush(stdout);
  };
  // The sub-step observer: the ball's and the paddles' positions after the last sub-step.
  TVector3 LastBall{}, LastPad[2]{};
  std::string PathFault;
  auto Remember = [&] {
    LastBall = S.World.Ball.FPosition;
    for (int i = 0; i < 2; ++i) LastPad[i] = S.World.Paddles[i].FPosition;
  };
  bool Watching = false;  // only while a run is played, not while its points are replayed
  S.OnSubStep = [&](float StepTime) {
    if (!Watching) return;
    Now->SimulatedMs += StepTime;
    const TBall &B = S.World.Ball;
    for (int i = 0; i < 2; ++i) {
      const TPaddle &Pad = S.World.Paddles[i];
      const float Overlap =
          CrossingOverlap(Vec3Sub(LastBall, LastPad[i]), Vec3Sub(B.FPosition, Pad.FPosition), Pad, B.FRadius);
      if (Overlap > WallTolerance) {
        ++Now->ThroughPaddle;
        if (PathFault.empty())
          PathFault = "the ball's centre crossed paddle " + std::to_string(i) + "'s plane " + std::to_string(Overlap) +
                      " deep in it, from " + Describe(Snapshot(S));
      }
    }
    if (LeavesThroughTheWall(LastBall, B.FPosition, S.World.Wall.FRadius - B.FRadius + WallTolerance,
                             S.World.Wall.FHalfLength)) {
      ++Now->ThroughWall;
      if (PathFault.empty()) PathFault = "the ball's centre left through the wall, to " + Describe(Snapshot(S));
    }
    Remember();
  };
  long Points = 0;
  float DeepestPaddle = -1e9f, DeepestWall = -1e9f;
  int32_t MostSparks = 0, MostSlots = 0;
  int LongestStill = 0;
  int Faults = 0;
  double SlowMs = 0, FastMs = 0;  // game time at levels 1 to 25 and above
  int64_t Contacts = 0;
  long FastThroughPaddle = 0;
  long Sounds = 0;
  int64_t Bursts = 0;
  int Runs = 0;
  // KELTO_PHYSICS_FIRST_RUN starts at another run, so that several processes can share a long check.
  const char *FirstText = std::getenv("KELTO_PHYSICS_FIRST_RUN");
  const int FirstRun = FirstText ? std::max(0, std::atoi(FirstText)) : 0;
  for (int Run = FirstRun; GameMs < Hours * 3600000; ++Run, ++Runs) {
    // Everything of the run from one seed: level, hand, frame lengths, time factor, the game's own draws.
    std::mt19937 Choice(7919u * static_cast<unsigned>(Run) + 17u);
    const int32_t Level = LowLevel + static_cast<int32_t>(Choice() % static_cast<unsigned>(TopLevel - LowLevel + 1));
    const float TimeFactor = static_cast<float>(0.1 * std::pow(200.0, std::uniform_real_distribution<double>(0, 1)(Choice)));
    const float BaseFrame = static_cast<float>(std::pow(200.0, std::uniform_real_distribution<double>(0, 1)(Choice)));
    const auto Player = static_cast<TPlayer>(Choice() % PlayerKinds);
    THands Hands(Player, Choice);
    std::uniform_real_distribution<float> Jitter(0.5f, 1.5f);
    SCOPED_TRACE("run " + std::to_string(Run) + ", level " + std::to_string(Level) + ", time factor " +
                 std::to_string(TimeFactor) + ", frames about " + std::to_string(BaseFrame) + " ms, near paddle " +
                 PlayerNames[static_cast<int>(Player)]);
    const bool Demo = Player == TPlayer::Computer;
    // The last run's last point ends here; then its points are played again.
    S.Restart(true);
    ReplayRecorded();
    S.SetLevel(Level);
    S.World.TimeFactor = TimeFactor;
    S.World.Random.Seed = static_cast<uint32_t>(Choice());
    S.Restart(Demo);

    double RunElapsed = 0;
    int Still = 0;
    bool WasIn = false;  // the ball's centre inside a paddle after the last frame
    long Frame = 0;
    float Waited = 0;  // real ms since a person's point ended (they press space after a while)
    float Wait = 500;
    uint8_t LastState = S.World.RoundState;
    const long FrameLimit = 20000;
    Now = &Tally[BandOf(Level)][static_cast<int>(Player)];
    Watching = true;
    while (RunElapsed < RunMs && Frame < FrameLimit) {
      const float DeltaTime = std::clamp(BaseFrame * Jitter(Choice), 1.0f, 200.0f);
      const float GameTime = FrameGameTime(DeltaTime, TimeFactor);
      TFrameInput Input;
      Input.DeltaTime = DeltaTime;
      if (!Demo) {
        if (S.PointRunning()) {
          const TVector3 V = Hands.Steer(S, DeltaTime, GameTime);
          Input.Paddles[0] = {true, V.x, V.y};
        } else if ((Waited += DeltaTime) > Wait) {
          // Space: the next point, at the run's level whatever the last point decided.
          S.SetLevel(Level);
          S.Restart(false);
          Waited = 0;
          Wait = std::uniform_real_distribution<float>(200, 2000)(Choice);
        }
      }
      const TState Before = Snapshot(S);
      Watchdog.Tick(Before);
      const bool PointOn = S.World.RoundState == 0;
      Remember();
      PathFault.clear();
      const double SimulatedBefore = Now->SimulatedMs;
      const int64_t SweptBefore = S.World.Ball.FSweptContacts;
      const double CpuBefore = ThreadCpuMs();
      const double Flown = S.World.Ball.FDistanceTravelled;
      const int64_t ContactsBefore = S.World.Ball.FContacts;
      const long SoundsBefore = Sound.Requests;
      const int64_t BurstsBefore = S.Particles->Bursts();
      S.Advance(Input);
      Now->CpuMs += ThreadCpuMs() - CpuBefore;
      Now->GameMs += GameTime;
      if (PointOn) Now->PointMs += GameTime;
      Now->Contacts += S.World.Ball.FContacts - ContactsBefore;
      Now->Swept += S.World.Ball.FSweptContacts - SweptBefore;
      RunElapsed += GameTime;
      ++Frame;
      if (LastState == 0 && S.World.RoundState != 0) ++Points;
      LastState = S.World.RoundState;
      Contacts += S.World.Ball.FContacts - ContactsBefore;
      Sounds += Sound.Requests - SoundsBefore;
      Bursts += S.Particles->Bursts() - BurstsBefore;

      const TBall &B = S.World.Ball;
      std::string Fault = PathFault;
      // The frame's whole game time went through its sub-steps (bar the rounding it carries).
      if (GameTime > 0 && !(std::fabs(Now->SimulatedMs - SimulatedBefore - GameTime) <= 0.011 + 1e-6 * GameTime))
        Fault = "the frame simulated " + std::to_string(Now->SimulatedMs - SimulatedBefore) + " of " +
                std::to_string(GameTime) + " ms";
      if (!(Finite(B.FPosition) && Finite(B.FVelocity) && Finite(B.FSpin))) Fault = "NaN or infinite ball";
      bool CentreIn = false;
      for (const TPaddle &Pad : S.World.Paddles) {
        if (!(Finite(Pad.FPosition) && Finite(Pad.FVelocity))) Fault = "NaN or infinite paddle";
        if (std::hypot(Pad.FPosition.x, Pad.FPosition.y) > S.World.Wall.FRadius - Pad.FRadius - Pad.FHalfThickness)
          Fault = "paddle beyond its limit";
        const float Depth = PaddleOverlap(B, Pad);
        DeepestPaddle = std::max(DeepestPaddle, Depth);
        CentreIn = CentreIn || Depth >= B.FRadius;
      }
      // Whatever its speed, the ball's centre never gets into a paddle.
      if (CentreIn) Fault = "the ball's centre inside a paddle";
      if (CentreIn && !WasIn) ++FastThroughPaddle;
      WasIn = CentreIn;
      if (std::fabs(B.FPosition.z) + std::fabs(B.FVelocity.z) <= S.World.Wall.FHalfLength) {
        const float Depth = std::hypot(B.FPosition.x, B.FPosition.y) + B.FRadius - S.World.Wall.FRadius;
        DeepestWall = std::max(DeepestWall, Depth);
        if (Depth > WallTolerance) Fault = "ball in the wall";
      }
      if (GameTime > 0) {
        Still = B.FDistanceTravelled - Flown < Progress ? Still + 1 : 0;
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
    Watching = false;
    MostSparks = std::max(MostSparks, S.Particles->Particles().LiveCount());
    GameMs += RunElapsed;
    PlayerMs[static_cast<int>(Player)] += RunElapsed;
    if (HoursText && Run % 10 == 9) {
      std::fprintf(stderr, "%d runs, %.2f hours\n", Run + 1, GameMs / 3600000);
      PrintTally();
    }
    (Level > 25 ? FastMs : SlowMs) += RunElapsed;
    Frames += static_cast<double>(Frame);
  }
  S.Restart(true);
  ReplayRecorded();
  std::printf("%ld points replayed (%.2f game hours), %ld came out otherwise; ", Replayed, ReplayedMs / 3600000,
              ReplayFaults);
  std::printf("%d runs with a fault; levels %d-%d; ", Faults, LowLevel, TopLevel);
  std::printf("%.2f hours at levels 1-25, %.2f above; near paddle:", SlowMs / 3600000, FastMs / 3600000);
  for (int i = 0; i < PlayerKinds; ++i)
    std::printf(" %s %.2f h%s", PlayerNames[i], PlayerMs[i] / 3600000, i < PlayerKinds - 1 ? "," : ";\n");
  std::printf("%d runs, %.2f simulated hours, %.0f frames, %ld points; %lld contacts, %ld asked for a sound (%.1f %%), "
              "%lld bursts (%.1f %% of the sounds); deepest into a paddle %.4f, into the wall %.5f; "
              "live sparks at a run's end at most %d, pool at most %d slots; ball still for at most %d frames; "
              "faster than the rim is wide a ms, its centre flew into a paddle %ld times\n",
              Runs, GameMs / 3600000, Frames, Points, static_cast<long long>(Contacts), Sounds,
              Contacts > 0 ? 100.0 * static_cast<double>(Sounds) / static_cast<double>(Contacts) : 0.0,
              static_cast<long long>(Bursts),
              Sounds > 0 ? 100.0 * static_cast<double>(Bursts) / static_cast<double>(Sounds) : 0.0, DeepestPaddle,
              DeepestWall, MostSparks, MostSlots, LongestStill, FastThroughPaddle);
  PrintTally();
  std::fflush(stdout);
  S.OnSubStep = nullptr;
}

}  // namespace
