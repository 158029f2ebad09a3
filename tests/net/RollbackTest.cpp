// Rollback in one process, without sockets: two sessions joined by an in-memory wire whose
// traffic the test can hold back, with a game system on each side and a clock of the test's
// own. A late input must correct the shown world to exactly the world it would have been
// had the input come on time; ticks stepped again play no sound a second time; the corrected
// paddle glides to its place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>

#include "NetGameSystem.h"
#include "platform/HiddenGL.h"

namespace {

// One end of an in-memory wire; the other end's events are queued here and arrive Latency
// frames after they were sent. Traffic towards an end can be held (it all arrives, in
// order, when let go).
class TWireEnd : public TNetTransport {
 public:
  bool Service(TNetEvent &Event) override {
    if (Events.empty() || Events.front().first > Frame) return false;
    Event = std::move(Events.front().second);
    Events.pop_front();
    return true;
  }
  void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery) override {
    if (Peer != 1 || Other == nullptr) return;
    TNetEvent Event{TNetEvent::TKind::Received, 1, {Data.begin(), Data.end()}};
    if (Other->Holding)
      Other->Held.push_back(std::move(Event));
    else
      Other->Events.emplace_back(Frame + Latency, std::move(Event));
  }
  void Disconnect(uint32_t) override {
    if (Other != nullptr) Other->Events.emplace_back(Frame, TNetEvent{TNetEvent::TKind::Disconnected, 1, {}});
  }
  void Flush() override {}
  void LetGo() {
    Holding = false;
    while (!Held.empty()) {
      Events.emplace_back(Frame + Latency, std::move(Held.front()));
      Held.pop_front();
    }
  }
  std::deque<std::pair<uint32_t, TNetEvent>> Events;  // with the frame they arrive in
  std::deque<TNetEvent> Held;
  TWireEnd *Other = nullptr;
  bool Holding = false;
  uint32_t Frame = 0, Latency = 0;
};

// A scripted player: keys held for 5 to 40 ticks, from a seed, as a function of the tick.
TTickInput Scripted(uint32_t Seed, uint32_t Tick) {
  std::mt19937 Random(Seed * 7919u + Tick / 25u);
  const auto Key = [&] { return static_cast<float>(static_cast<int>(Random() % 3) - 1) * NetSteeringBound; };
  return {Key(), Key(), static_cast<uint8_t>(Tick % 500 == 499 ? NetInputServe : 0)};
}

struct TWorldsSetUp {
  TWorldsSetUp() {
    static const std::string Config = (std::filesystem::temp_directory_path() / "kelto-net-test-config").string();
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

// A whole match on the wire, both sides' frames 10 ms of the test's clock apart.
struct TWiredMatch : TWorldsSetUp {
  TWiredMatch(uint32_t Latency, int Delay) {
    auto HostEnd = std::make_unique<TWireEnd>(), JoinEnd = std::make_unique<TWireEnd>();
    HostEnd->Other = JoinEnd.get();
    JoinEnd->Other = HostEnd.get();
    HostEnd->Events.emplace_back(0, TNetEvent{TNetEvent::TKind::Connected, 1, {}});
    JoinEnd->Events.emplace_back(0, TNetEvent{TNetEvent::TKind::Connected, 1, {}});
    HostEnd->Latency = JoinEnd->Latency = Latency;
    ToHost = HostEnd.get();
    ToJoin = JoinEnd.get();
    TNetSetup Setup;
    Setup.Version = "1.0.1";
    Setup.Level = 2;
    Setup.Seed = 4242;
    Setup.Delay = Delay;
    Host = std::make_unique<TNetSession>(TNetRole::Host, std::move(HostEnd), Setup, Now);
    Join = std::make_unique<TNetSession>(TNetRole::Join, std::move(JoinEnd), Setup, Now);
    HostSim.KeepTickSums = true;
  }
  // Each session says goodbye as it goes; the wire is cut first, so that neither end sends
  // towards an end already gone.
  ~TWiredMatch() { ToHost->Other = ToJoin->Other = nullptr; }
  void Frame() {
    Now += 10;
    ++ToHost->Frame;
    ++ToJoin->Frame;
    Host->Advance(Now, 10, Scripted(1, Host->Tick()), HostSim);
    Join->Advance(Now, 10, Scripted(2, Join->Tick()), JoinSim);
  }
  uint32_t Now = 1000;
  THiddenGLContext Context;
  TSystemSimulation HostSim, JoinSim;
  TWireEnd *ToHost = nullptr, *ToJoin = nullptr;
  std::unique_ptr<TNetSession> Host, Join;
};

// The host's confirmed inputs stepped on time into a fresh game system: present and
// confirmed world together, every tick. Returns the checksums after each tick.
std::vector<uint64_t> OnTime(const TSystemSimulation &Played, const std::vector<std::array<TTickInput, 2>> &Inputs) {
  TSystemSimulation Sim;
  Sim.Begin(2, 4242);
  std::vector<uint64_t> Sums;
  for (const auto &Tick : Inputs) {
    Sim.StepPresent(Tick, false);
    Sim.Step(Tick);
    Sums.push_back(Sim.System().World.Checksum());
  }
  EXPECT_EQ(Played.ConfirmedSums.size(), Sums.size());
  return Sums;
}

}  // namespace

// The joiner's inputs stop reaching the host for a while (the host predicts them, wrongly, as
// the joiner's keys change), then all come at once: the host rolls back and simulates again,
// and every tick of the world it shows ends as it would have been had the inputs come on time.
TEST(Rollback, ALateInputCorrectsTheShownWorldToTheOneItWouldHaveBeenOnTime) {
  struct TCase {
    uint32_t Latency;               // frames each way
    uint32_t HoldFrom, HoldFrames;  // host frames
    int Delay;                      // the host's input delay, 0: from the round trip
  };
  for (const TCase Case : {TCase{0, 150, 3, 0}, TCase{3, 300, 9, 0}, TCase{5, 420, 14, 0}, TCase{2, 600, 40, 0},
                           TCase{8, 300, 12, NetRollbackTicks + 2}}) {
    SCOPED_TRACE(testing::Message() << Case.Latency << " frames each way, held from frame " << Case.HoldFrom << " for "
                                    << Case.HoldFrames << ", delay " << Case.Delay);
    TWiredMatch M(Case.Latency, Case.Delay);
    for (int Frame = 0; Frame < 2000 && (M.Host->Phase() != TNetPhase::Playing || M.Join->Phase() != TNetPhase::Playing);
         ++Frame)
      M.Frame();
    ASSERT_EQ(M.Host->Phase(), TNetPhase::Playing);
    ASSERT_EQ(M.Host->LocalDelay(), LocalDelayFor(Case.Delay > 0 ? Case.Delay : InputDelayForRoundTrip(0)));
    for (uint32_t Frame = 0; Frame < 900; ++Frame) {
      if (Frame == Case.HoldFrom) M.ToHost->Holding = true;
      if (Frame == Case.HoldFrom + Case.HoldFrames) M.ToHost->LetGo();
      M.Frame();
      ASSERT_EQ(M.Host->Phase(), TNetPhase::Playing) << M.Host->EndMessage();
    }
    const TNetCounters &C = M.Host->Counters();
    EXPECT_GE(C.Rollbacks, 1u);
    // What is still on its way when the held inputs come is simulated again.
    if (Case.Latency > 0) {
      EXPECT_GE(C.MostResimulated, Case.Latency - static_cast<uint32_t>(M.Host->LocalDelay()));
    }
    EXPECT_LE(C.MostResimulated, uint32_t{NetRollbackTicks});
    // A hold longer than the window makes the host wait as lockstep does.
    if (Case.HoldFrames > NetRollbackTicks) {
      EXPECT_GT(C.StallTicks, 0u);
    }
    EXPECT_GE(C.ChecksumsCompared + 1, M.Host->ConfirmedTick() / NetTicksPerChecksum);

    // The confirmed inputs, from the host's world, replayed on time.
    const std::vector<uint64_t> &Played = M.HostSim.ConfirmedSums;
    ASSERT_GT(Played.size(), 800u);
    const std::vector<std::array<TTickInput, 2>> &Inputs = M.HostSim.ConfirmedInputs;
    const std::vector<uint64_t> Sums = OnTime(M.HostSim, Inputs);
    ASSERT_EQ(Sums.size(), Played.size());
    EXPECT_EQ(Sums, Played) << "the confirmed world is the on-time world";
    // The shown world was wrong while the inputs were late, and each time corrected to the
    // confirmed (on-time) world before it went on.
    EXPECT_GT(M.HostSim.DisagreedTicks, 0u);
    EXPECT_EQ(M.HostSim.Uncorrected, 0u) << "the shown world went on from a wrong one";
    // After the last correction it is the world the on-time inputs make: every tick since
    // then was confirmed as it was shown.
    ASSERT_GE(M.HostSim.PresentSums.size(), Played.size());
    EXPECT_EQ(M.HostSim.PresentSums[Played.size() - 1], Sums.back());
  }
}

// Ticks simulated again after a correction make no sound a second time, and the paddle whose
// place was corrected is drawn gliding there over a few ticks.
TEST(Rollback, TicksSimulatedAgainAreSilentAndTheCorrectedPaddleGlides) {
  TWorldsSetUp SetUp;
  THiddenGLContext Context;
  TSystemSimulation Sim;
  Sim.Begin(1, 99);
  // Three game seconds of play on the present only, both paddles still in the middle (the
  // ball flies straight between them), the far one predicted so; the confirmed world stays
  // at the start.
  for (uint32_t Tick = 0; Tick < 300; ++Tick) Sim.StepPresent({TTickInput{}, TTickInput{}}, false);
  ASSERT_GT(Sim.Sounds, 0u) << "the ball hit something in three seconds";
  const uint32_t Heard = Sim.Sounds;
  const TVector3 Shown = Sim.System().World.Paddles[1].FPosition;
  // The far player's real steering came: all the way down and left.
  const TTickInput Real{NetSteeringBound, NetSteeringBound, 0};
  Sim.RestorePresent();
  for (uint32_t Again = 0; Again < 300; ++Again) Sim.StepPresent({TTickInput{}, Real}, true);
  Sim.PresentCorrected();
  EXPECT_EQ(Sim.Sounds, Heard) << "ticks simulated again were heard again";
  const TSystem &S = Sim.System();
  const TVector3 Now = S.World.Paddles[1].FPosition;
  ASSERT_GT(Vec3Length(Vec3Sub(Now, Shown)), 1.0f) << "the far paddle's place was corrected";
  // Drawn where it was shown before, then gliding: gone within a few ticks, never growing.
  EXPECT_LT(Vec3Length(Vec3Sub(Vec3Add(Now, S.PaddleShownOffset[1]), Shown)), 1e-4f);
  EXPECT_EQ(Vec3Length(S.PaddleShownOffset[0]), 0.0f);
  float Last = Vec3Length(S.PaddleShownOffset[1]);
  int Ticks = 0;
  for (; Ticks < 100 && Vec3Length(S.PaddleShownOffset[1]) > 0; ++Ticks) {
    Sim.StepPresent({TTickInput{}, Real}, false);
    const float Length = Vec3Length(S.PaddleShownOffset[1]);
    EXPECT_LT(Length, Last);
    Last = Length;
  }
  EXPECT_LT(Ticks, 40) << "the corrected paddle glides for at most 400 ms";
  EXPECT_GT(Ticks, 3) << "the corrected paddle does not jump";
}
