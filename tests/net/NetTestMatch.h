// Two sides of a network match in one process, for tests: each side a lockstep session on
// ENet over loopback, its own physics-only playfield as the simulation, and a person's
// hands on its paddle.
//
// Each side's playfield holds its own generator, so two worlds live side by side.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../world_objects/TestField.h"
#include "sim/NewGeometry.h"
#include "net/NetChecksum.h"
#include "net/NetSession.h"
#include "sim/Paddle.h"

static_assert(NetSteeringBound == PaddleSpeed, "the packets' steering bound is the paddle's full speed");

// A millisecond clock for the sessions, wrapping like SDL_GetTicks.
inline uint32_t NetTestNow() {
  using namespace std::chrono;
  static const auto Start = steady_clock::now();
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - Start).count());
}

// The playfield with both paddles steered from the ticks' inputs; the inputs' serve flag
// starts the next point once one is over.
class TFieldSimulation : public TLockstepSimulation {
 public:
  TFieldSimulation() {
    Field.FPaddles[0]->ComputerControlled = false;
    Field.FPaddles[1]->ComputerControlled = false;
  }
  void Begin(int32_t Level, uint32_t Seed) override {
    Field.FRandom.Seed = Seed;
    Field.FLevel = Level;
    Field.Restart();
  }
  void Step(const std::array<TTickInput, 2> &Inputs) override {
    if (Field.FRoundState != 0 && ((Inputs[0].Flags | Inputs[1].Flags) & NetInputServe)) Field.Restart();
    if (Field.FRoundState == 0)
      for (int i = 0; i < 2; ++i) Field.FPaddles[i]->FVelocity = Vec3Make(Inputs[i].X, Inputs[i].Y, 0);
    const uint8_t Before = Field.FRoundState;
    Field.Frame(NetTickMs);
    if (Before == 0 && Field.FRoundState == 2) ++Score[0];  // out at the far end: the near player's point
    if (Before == 0 && Field.FRoundState == 1) ++Score[1];
    Field.Sounds.clear();
    Field.Sparks.clear();
    ++Ticks;
    if (Ticks == ScoreTick) ScoreThen = {Score[0], Score[1]};
  }
  uint64_t Checksum() override {
    TNetChecksumBuilder B;
    B.Add(Ticks);
    B.Add(Field.FRandom.Seed);
    B.Add(Field.FRoundState);
    B.Add(Score[0]);
    B.Add(Score[1]);
    const TBall &Ball = *Field.FBall;
    for (const TVector3 *V : {&Ball.FPosition, &Ball.FVelocity, &Ball.FSpin})
      for (float C : {V->x, V->y, V->z}) B.Add(C);
    for (const auto &Pad : Field.FPaddles)
      for (float C : {Pad->FPosition.x, Pad->FPosition.y, Pad->FVelocity.x, Pad->FVelocity.y}) B.Add(C);
    for (const auto &Pad : Field.FPaddles)
      for (float C : {Pad->FVelocityError.x, Pad->FPositionError.y}) B.Add(C);
    Sums.push_back(B.Sum());
    return B.Sum();
  }
  // The physics-only sides take a serve only in a frame that steps a tick (the matches and
  // measurements made with them rely on that).
  static constexpr bool HoldsServe = false;
  // What a person at either end sees.
  bool PointOver() const { return Field.FRoundState != 0; }
  TVector3 BallPosition() const { return Field.FBall->FPosition; }
  TVector3 PaddlePosition(int Paddle) const { return Field.FPaddles[Paddle]->FPosition; }

  TTestField Field;
  uint32_t Ticks = 0;
  int32_t Score[2] = {0, 0};
  uint32_t ScoreTick = 0;  // the tick whose score ScoreThen keeps (0: none)
  std::array<int32_t, 2> ScoreThen = {-1, -1};
  std::vector<uint64_t> Sums;  // the checksums after every NetTicksPerChecksum ticks

};

// How a person plays a paddle for a while.
enum class THand { Corner, Chase, RandomKeys, Mouse };

// A person's hands on one paddle, deciding from what their own world shows: they change how
// they play every 5 to 30 s of game time, and serve a new point 0.2 to 2 s after one ends.
class THands {
 public:
  THands(int Paddle, uint32_t Seed) : FPaddle(Paddle), FRandom(Seed) { NewHand(0); }

  // From a simulation with Ticks, PointOver(), BallPosition() and PaddlePosition(i).
  template <class TSim>
  TTickInput Steer(const TSim &Sim) {
    return Steer(Sim.Ticks, Sim.PointOver(), Sim.BallPosition(), Sim.PaddlePosition(FPaddle));
  }
  TTickInput Steer(uint32_t Ticks, bool PointOver, const TVector3 &Ball, const TVector3 &Pad) {
    const float Now = static_cast<float>(Ticks) * NetTickMs;
    const float Since = std::max(0.0f, Now - FLast);
    FLast = Now;
    if (Now >= FHandUntil) NewHand(Now);
    TTickInput In;
    if (PointOver) {
      FServeWait -= Since;
      if (FServeWait <= 0) {
        In.Flags = NetInputServe;
        FServeWait = Uniform(200, 2000);
      }
      return In;
    }
    switch (FHand) {
      case THand::Corner:
        return Keys(FKeys[0], FKeys[1]);
      case THand::Chase: {
        auto Towards = [](float d) { return d > 0.5f ? 1 : d < -0.5f ? -1 : 0; };
        return Keys(Towards(Ball.x - Pad.x), Towards(Ball.y - Pad.y));
      }
      case THand::RandomKeys:
        FHeld -= Since;
        if (FHeld <= 0) {
          FKeys[0] = Pick();
          FKeys[1] = Pick();
          FHeld = Uniform(100, 800);
        }
        return Keys(FKeys[0], FKeys[1]);
      case THand::Mouse: {
        // Jerks towards the ball, overshooting or falling short, with a shake; the paddle
        // catches up at its full speed.
        FHeld -= Since;
        if (FHeld <= 0) {
          std::normal_distribution<float> Shake(0, 1.5f);
          const float Reach = Uniform(0.3f, 1.8f);
          FAim[0] = std::clamp(Pad.x + (Ball.x - Pad.x) * Reach + Shake(FRandom), -9.0f, 9.0f);
          FAim[1] = std::clamp(Pad.y + (Ball.y - Pad.y) * Reach + Shake(FRandom), -9.0f, 9.0f);
          FHeld = Uniform(30, 400);
        }
        const auto Axis = [](float d) { return std::clamp(d / NetTickMs, -PaddleSpeed, PaddleSpeed); };
        In.X = Axis(FAim[0] - Pad.x);
        In.Y = Axis(FAim[1] - Pad.y);
        return In;
      }
    }
    return In;
  }

 private:
  float Uniform(float Low, float High) { return std::uniform_real_distribution<float>(Low, High)(FRandom); }
  int Pick() { return static_cast<int>(FRandom() % 3) - 1; }
  void NewHand(float Now) {
    FHand = static_cast<THand>(FRandom() % 4);
    FHandUntil = Now + Uniform(5000, 30000);
    FKeys[0] = Pick();
    FKeys[1] = Pick();
    if (FKeys[0] == 0 && FKeys[1] == 0) FKeys[0] = 1;
    FHeld = 0;
  }
  static TTickInput Keys(int Down, int Left) {
    return {PaddleSpeed * static_cast<float>(Down), PaddleSpeed * static_cast<float>(Left), 0};
  }
  int FPaddle;
  std::mt19937 FRandom;
  THand FHand = THand::Corner;
  float FHandUntil = 0, FLast = 0, FHeld = 0, FServeWait = 500;
  int FKeys[2] = {0, 0};
  float FAim[2] = {0, 0};
};

// Something advanced like a game's frames.
struct TFramed {
  virtual ~TFramed() = default;
  virtual void Frame() = 0;
};

// One side: its session, world and hands, advanced like a game's frames. TSim is built from
// SimArguments.
template <class TSim>
struct TMatchSideOf : TFramed {
  template <class... TArgs>
  TMatchSideOf(TNetRole Role, std::unique_ptr<TNetTransport> Transport, const TNetSetup &Setup, uint32_t HandSeed,
               TArgs &&...SimArguments)
      : Session(std::make_unique<TNetSession>(Role, std::move(Transport), Setup, NetTestNow())),
        Sim(std::forward<TArgs>(SimArguments)...),
        Hands(Role == TNetRole::Host ? 0 : 1, HandSeed),
        FLast(NetTestNow()) {}
  // One frame: the real time since the last, the hands' steering now. Where TSim::HoldsServe,
  // a serve is asked for until a tick has been stepped, as the game window does; otherwise a
  // frame that steps no tick lets it go and the hands serve again later.
  void Frame() override {
    const uint32_t Now = NetTestNow();
    const auto Elapsed = static_cast<float>(Now - FLast);
    FLast = Now;
    TTickInput Steering = Hands.Steer(Sim);
    FServe = (FServe && TSim::HoldsServe) || (Steering.Flags & NetInputServe) != 0;
    if (FServe) Steering.Flags |= NetInputServe;
    if (Session->Advance(Now, Elapsed, Steering, Sim) > 0) FServe = false;
  }
  bool Playing() const { return Session->Phase() == TNetPhase::Playing; }

  std::unique_ptr<TNetSession> Session;
  TSim Sim;
  THands Hands;

 private:
  uint32_t FLast;
  bool FServe = false;
};
using TMatchSide = TMatchSideOf<TFieldSimulation>;

// Whether this machine can bind a UDP socket on ::1 (not where IPv6 is switched off).
inline bool IPv6LoopbackWorks() {
  const int S = socket(AF_INET6, SOCK_DGRAM, 0);
  if (S < 0) return false;
  sockaddr_in6 A{};
  A.sin6_family = AF_INET6;
  A.sin6_addr = in6addr_loopback;
  const bool Bound = bind(S, reinterpret_cast<const sockaddr *>(&A), sizeof A) == 0;
  close(S);
  return Bound;
}
#define SKIP_WITHOUT_IPV6() \
  if (!IPv6LoopbackWorks()) GTEST_SKIP() << "no UDP socket can be bound on ::1 here (IPv6 switched off)"

inline TNetSetup NetTestSetup(const std::string &Version = "1.0.1", int32_t Level = 3, uint32_t Seed = 12345) {
  TNetSetup Setup;
  Setup.Version = Version;
  Setup.Level = Level;
  Setup.Seed = Seed;
  return Setup;
}

// Frames for every side given, a couple of ms apart, until Done() holds or Limit passes.
// Extra work (a relay's pump) runs between frames. True when Done() came.
template <class TDone, class TExtra>
bool RunFrames(std::vector<TFramed *> Sides, TDone Done, std::chrono::milliseconds Limit, TExtra Extra) {
  const auto End = std::chrono::steady_clock::now() + Limit;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) return false;
    Extra();
    for (TFramed *Side : Sides) Side->Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
template <class TDone>
bool RunFrames(std::vector<TFramed *> Sides, TDone Done, std::chrono::milliseconds Limit) {
  return RunFrames(std::move(Sides), Done, Limit, [] {});
}
