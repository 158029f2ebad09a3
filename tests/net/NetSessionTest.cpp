// Matches between two sessions in one process over ENet on 127.0.0.1 and ::1, each side
// with its own physics-only world and a person's hands: through a relay that delays, loses,
// reorders and duplicates; with another game version; with a peer that goes silent, one
// that sends garbage among its packets, and a third program that tries to join. One match
// through the relay has a whole game system on each side instead.
//
// The relayed matches play one game minute (physics only) and half a minute (game
// systems) in the suite. A long run of the game systems (ten game minutes, ten real
// minutes) is registered under the label "long":
//   KELTO_NET_MINUTES=10 build/tests/net_session_test --gtest_filter='*GameSystemsThroughAPoorNetwork*'
// with KELTO_NET_SEED=N for other relay draws, hands and world.
#include <gtest/gtest.h>

#include <random>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "NetGameSystem.h"
#include "NetTestMatch.h"
#include "UdpRelay.h"
#include "replay/ReplayPlayer.h"
#include "platform/HiddenGL.h"

namespace {

using namespace std::chrono_literals;

const char *const Version = "1.0.1";

std::unique_ptr<TEnetTransport> JoinPort(uint16_t Port, bool IPv6 = false) {
  if (IPv6) return TEnetTransport::Connect({TNetAddressKind::IPv6, "::1", Port});
  return TEnetTransport::Connect({TNetAddressKind::IPv4, "127.0.0.1", Port});
}

// Host and joiner built in the order the relay needs: host, relay, joiner.
template <class TSim>
struct TSidesOf {
  using TSide = TMatchSideOf<TSim>;
  TSidesOf(const TNetSetup &JoinSetup, uint32_t Seed, bool Relayed, std::unique_ptr<TNetTransport> (*Wrap)(std::unique_ptr<TNetTransport>) = nullptr,
         bool IPv6 = false) {
    auto Listening = TEnetTransport::Listen(0, true);
    HostPort = Listening->Port();
    Host = std::make_unique<TSide>(TNetRole::Host, std::move(Listening), NetTestSetup(Version, 3, 777 + Seed), 2 * Seed + 1);
    if (Relayed) Relay = std::make_unique<TUdpRelay>(HostPort, TImpairment{}, Seed);
    std::unique_ptr<TNetTransport> Calling = JoinPort(Relay ? Relay->Port() : HostPort, IPv6);
    if (Wrap) Calling = Wrap(std::move(Calling));
    Join = std::make_unique<TSide>(TNetRole::Join, std::move(Calling), JoinSetup, 2 * Seed + 2);
  }
  bool Run(std::function<bool()> Done, std::chrono::milliseconds Limit) {
    return RunFrames({Host.get(), Join.get()}, Done, Limit, [this] {
      if (Relay) Relay->Pump();
    });
  }
  bool BothPlaying() const { return Host->Playing() && Join->Playing(); }
  uint16_t HostPort = 0;
  std::unique_ptr<TUdpRelay> Relay;
  std::unique_ptr<TSide> Host, Join;
};
using TSides = TSidesOf<TFieldSimulation>;

// The checksums both worlds took, as far as both got, are equal; returns how many.
template <class TSim>
size_t ExpectSameWorlds(const TSim &A, const TSim &B) {
  const size_t Common = std::min(A.Sums.size(), B.Sums.size());
  for (size_t i = 0; i < Common; ++i) {
    if (A.Sums[i] != B.Sums[i]) {
      ADD_FAILURE() << "the worlds differ after " << (i + 1) << " s of game time";
      break;
    }
  }
  return Common;
}

// A match through the relay for KELTO_NET_MINUTES of game time (else DefaultMinutes), each
// side with a TSim of its own.
template <class TSim>
void PlayThroughAPoorNetwork(double DefaultMinutes) {
  const char *MinutesText = std::getenv("KELTO_NET_MINUTES");
  const double Minutes = MinutesText ? std::clamp(std::atof(MinutesText), 0.1, 600.0) : DefaultMinutes;
  const char *SeedText = std::getenv("KELTO_NET_SEED");
  const uint32_t Seed = SeedText ? static_cast<uint32_t>(std::strtoul(SeedText, nullptr, 10)) : 1;
  const auto Ticks = static_cast<uint32_t>(Minutes * 60000 / NetTickMs);

  std::vector<TReplay> Recorded[2];  // the points each side's game system kept
  TSidesOf<TSim> S(NetTestSetup(Version), Seed, true);
  S.Host->Sim.ScoreTick = S.Join->Sim.ScoreTick = Ticks;
  // The game systems keep every tick's checksum of both their worlds and record the match's
  // points as the game window keeps them.
  if constexpr (std::is_same_v<TSim, TSystemSimulation>) {
    int Side = 0;
    for (auto *Sim : {&S.Host->Sim, &S.Join->Sim}) {
      Sim->KeepTickSums = true;
      Sim->MutableSystem().RecordPoints = true;
      Sim->MutableSystem().OnPointRecorded = [&Recorded, Side](TReplay &&Replay) { Recorded[Side].push_back(std::move(Replay)); };
      ++Side;
    }
  }
  ASSERT_TRUE(S.Run([&] { return S.BothPlaying() || S.Host->Session->Phase() == TNetPhase::Ended ||
                                 S.Join->Session->Phase() == TNetPhase::Ended; },
                    10s));
  ASSERT_TRUE(S.BothPlaying()) << S.Host->Session->EndMessage() << " / " << S.Join->Session->EndMessage();
  EXPECT_EQ(S.Join->Session->Delay(), S.Host->Session->Delay());
  EXPECT_EQ(S.Join->Session->Level(), 3);

  const auto Started = std::chrono::steady_clock::now();
  // Real time at most twice the game time: stalls cost some, a stuck match fails.
  const auto Limit = std::chrono::milliseconds(static_cast<long>(Minutes * 120000) + 20000);
  const bool Reached = S.Run([&] { return !S.BothPlaying() || (S.Host->Sim.Ticks >= Ticks && S.Join->Sim.Ticks >= Ticks); }, Limit);
  const double WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
  ASSERT_TRUE(S.BothPlaying()) << S.Host->Session->EndMessage() << " / " << S.Join->Session->EndMessage();
  ASSERT_TRUE(Reached) << "ticks " << S.Host->Sim.Ticks << " and " << S.Join->Sim.Ticks << " of " << Ticks;

  const size_t Seconds = ExpectSameWorlds(S.Host->Sim, S.Join->Sim);
  EXPECT_GE(Seconds, Ticks / NetTicksPerChecksum);
  EXPECT_EQ(S.Host->Sim.ScoreThen, S.Join->Sim.ScoreThen);
  // Each side compared its checksums with the other's as it went (the last one or two may
  // still be on their way).
  for (const auto *Side : {S.Host.get(), S.Join.get()}) {
    EXPECT_GE(Side->Session->Counters().ChecksumsCompared + 3, Ticks / NetTicksPerChecksum);
    EXPECT_EQ(Side->Session->Counters().BadPackets, 0u);
  }
  EXPECT_GT(S.Relay->Dropped, 0);
  EXPECT_GT(S.Relay->Duplicated, 0);
  EXPECT_GT(S.Relay->Overtaken, 0);
  // Someone scored: the hands played, not only the corner.
  EXPECT_GT(S.Host->Sim.ScoreThen[0] + S.Host->Sim.ScoreThen[1], 0);

  const TNetCounters &H = S.Host->Session->Counters(), &J = S.Join->Session->Counters();
  std::printf("%.1f game minutes in %.1f s: input delay %d ticks (%.0f ms) from a round trip of %u ms at most while "
              "measuring; last round trips %u / %u ms, longest %u / %u ms; stalled ticks %llu / %llu; score %d:%d; "
              "relay forwarded %ld, lost %ld, doubled %ld, overtaken %ld\n",
              Minutes, WallSeconds, S.Host->Session->Delay(), S.Host->Session->Delay() * NetTickMs, H.DelayRoundTripMs,
              H.RoundTripMs, J.RoundTripMs, H.LongestRoundTripMs, J.LongestRoundTripMs,
              static_cast<unsigned long long>(H.StallTicks), static_cast<unsigned long long>(J.StallTicks),
              S.Host->Sim.ScoreThen[0], S.Host->Sim.ScoreThen[1], S.Relay->Forwarded, S.Relay->Dropped,
              S.Relay->Duplicated, S.Relay->Overtaken);

  std::printf("rollback: local delay %d / %d ticks; %llu / %llu corrections (%.1f / %.1f a second), %llu / %llu ticks "
              "simulated again, %u / %u at most; %llu / %llu ticks predicted; %llu / %llu frames slowed to keep pace\n",
              S.Host->Session->LocalDelay(), S.Join->Session->LocalDelay(), static_cast<unsigned long long>(H.Rollbacks),
              static_cast<unsigned long long>(J.Rollbacks), static_cast<double>(H.Rollbacks) / WallSeconds,
              static_cast<double>(J.Rollbacks) / WallSeconds, static_cast<unsigned long long>(H.ResimulatedTicks),
              static_cast<unsigned long long>(J.ResimulatedTicks), H.MostResimulated, J.MostResimulated,
              static_cast<unsigned long long>(H.PredictedTicks), static_cast<unsigned long long>(J.PredictedTicks),
              static_cast<unsigned long long>(H.SlowedFrames), static_cast<unsigned long long>(J.SlowedFrames));
  EXPECT_EQ(S.Host->Session->LocalDelay(), LocalDelayFor(S.Host->Session->Delay()));
  EXPECT_EQ(S.Join->Session->LocalDelay(), S.Host->Session->LocalDelay());
  if (H.DelayRoundTripMs <= 280) {
    EXPECT_EQ(S.Host->Session->LocalDelay(), 0) << "a key acts at once up to a round trip of 280 ms";
  }
  for (const TNetCounters *C : {&H, &J}) EXPECT_LE(C->MostResimulated, uint32_t{NetRollbackTicks});

  if constexpr (std::is_same_v<TSim, TSystemSimulation>) {
    std::printf("game systems: %u of %u ticks between points, %u of them the demo's\n", S.Host->Sim.BetweenPoints,
                S.Host->Sim.Ticks, S.Host->Sim.DemoTicks);
    // The corrections happened, and every tick of the world each side showed ended as its
    // confirmed world, which is the world the confirmed inputs make when stepped on time.
    EXPECT_GT(H.Rollbacks + J.Rollbacks, 0u);
    std::vector<uint64_t> OnTime;
    {
      TSystemSimulation Replayed;
      Replayed.Begin(3, 777 + Seed);
      for (const auto &Inputs : S.Host->Sim.ConfirmedInputs) {
        Replayed.StepPresent(Inputs, false);
        Replayed.Step(Inputs);
        OnTime.push_back(Replayed.System().World.Checksum());
      }
    }
    for (const auto *Sim : {&S.Host->Sim, &S.Join->Sim}) {
      const size_t Common = std::min(OnTime.size(), Sim->ConfirmedSums.size());
      ASSERT_GT(Common, Ticks - 100u);
      size_t Confirmed = 0;
      for (size_t i = 0; i < Common; ++i) Confirmed += Sim->ConfirmedSums[i] != OnTime[i];
      EXPECT_EQ(Confirmed, 0u) << "confirmed ticks unlike the confirmed inputs replayed on time";
      // The shown world was wrong now and then, and corrected each time before it went on.
      EXPECT_GT(Sim->DisagreedTicks, 0u);
      EXPECT_GT(Sim->AgreedTicks, Sim->DisagreedTicks);
      EXPECT_EQ(Sim->Uncorrected, 0u) << "the shown world went on from a wrong one";
      std::printf("shown ticks confirmed as they were shown: %u, corrected: %u\n", Sim->AgreedTicks, Sim->DisagreedTicks);
    }
    // The match's points as kept: each plays back to its recorded checksum.
    for (int Side = 0; Side < 2; ++Side) {
      EXPECT_GT(Recorded[Side].size(), 0u);
      for (const TReplay &Replay : Recorded[Side]) {
        TWorld World;
        TReplayPlayer Player(Replay);
        Player.Begin(World);
        while (Player.NextFrame(World)) {
        }
        EXPECT_EQ(World.Trail, Replay.Checksum) << "a recorded point of side " << Side << " does not check";
      }
    }
    std::printf("recorded points that check: %zu / %zu\n", Recorded[0].size(), Recorded[1].size());
  }

  // The joiner quits: the host hears of it.
  S.Join->Session->Leave();
  EXPECT_EQ(S.Join->Session->EndMessage(), NetTextYouLeft);
  EXPECT_TRUE(S.Run([&] { return S.Host->Session->Phase() == TNetPhase::Ended; }, 8s));
  EXPECT_EQ(S.Host->Session->EndMessage(), NetTextLeft);
}

TEST(NetSession, TwoPeopleThroughAPoorNetworkStayInStep) { PlayThroughAPoorNetwork<TFieldSimulation>(1.0); }

// The same with the whole game system on each side, headless, as the game window plays a
// match. Half a game minute in the suite; the long run (label "long") plays ten.
TEST(NetSession, TwoGameSystemsThroughAPoorNetworkStayInStep) {
  static const std::string Config = (std::filesystem::temp_directory_path() / "kelto-net-test-config").string();
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);  // the options' defaults
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<THiddenGLContext> Context;
  try {
    Context = std::make_unique<THiddenGLContext>();
  } catch (const std::runtime_error &E) {
    FAIL() << "no OpenGL context for the game systems: " << E.what();
  }
  PlayThroughAPoorNetwork<TSystemSimulation>(0.5);
}

// Two sides of a match whose players set everything the console offers differently before it
// (sparks, the camera's mode, the time factor, a level's spreads kept by a new game): stepped
// with the same inputs for ten game minutes, people's hands on both paddles and serves now and
// then, so that the demo takes over between many points, their worlds stay equal, tick by tick.
TEST(NetSession, WhatEitherSideDidBeforeTheMatchNeverPartsTheWorlds) {
  static const std::string Config = (std::filesystem::temp_directory_path() / "kelto-net-test-config").string();
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  THiddenGLContext Context;
  TSystemSimulation A, B;
  for (const char *Line : {"NewParticles 50", "AutoMoveCamera False", "EnergyLoss 0.9", "ParticleMeanVelocity 0.01"})
    A.Console(Line);
  for (const char *Line : {"TimeFactor 3", "Level 9", "NewParticles 1000", "EnergyMean 90"}) B.Console(Line);
  A.Begin(4, 2718281);
  B.Begin(4, 2718281);
  THands Near(0, 11), Far(1, 13);
  std::mt19937 Late(17);
  uint32_t Equal = 0;
  for (uint32_t Tick = 0; Tick < 60000; ++Tick) {  // ten game minutes of 10 ms ticks
    std::array<TTickInput, 2> Inputs{Near.Steer(A), Far.Steer(A)};
    // Serves come late or not at all, so that the demo plays between points.
    for (TTickInput &Input : Inputs)
      if ((Input.Flags & NetInputServe) != 0 && std::uniform_int_distribution<int>(0, 9)(Late) != 0)
        Input.Flags &= static_cast<uint8_t>(~NetInputServe);
    A.Step(Inputs);
    B.Step(Inputs);
    ASSERT_EQ(A.Checksum(), B.Checksum()) << "tick " << Tick;
    ++Equal;
  }
  EXPECT_EQ(Equal, 60000u);
  EXPECT_GT(A.DemoTicks, 1000u) << "the demo took over between points";
  EXPECT_GT(A.Score[0] + A.Score[1], 10);
}

// Between points of a match nobody steers: once the last point's ball has flown out of range
// the demo plays, and either player's serve still starts the match's next point.
TEST(NetSession, AServeWhileTheDemoPlaysStartsTheNextPoint) {
  static const std::string Config = (std::filesystem::temp_directory_path() / "kelto-net-test-config").string();
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  THiddenGLContext Context;
  TSystemSimulation Sim;
  Sim.Begin(1, 12345);
  const std::array<TTickInput, 2> Idle{}, Served{TTickInput{0, 0, NetInputServe}, TTickInput{}};
  // Two game minutes at most: the unsteered near paddle loses the point, then the demo.
  for (int Tick = 0; Tick < 12000 && Sim.DemoTicks == 0; ++Tick) Sim.Step(Idle);
  ASSERT_GT(Sim.DemoTicks, 0u) << "the demo never took over";
  ASSERT_TRUE(Sim.PointOver()) << "a point of the match runs without a serve";
  Sim.Step(Served);
  EXPECT_FALSE(Sim.PointOver());
  EXPECT_FALSE(Sim.Lockstep().Confirmed().DemoMode);
  // And the steering counts again.
  const float Before = Sim.PaddlePosition(0).x;
  for (int Tick = 0; Tick < 20; ++Tick) Sim.Step({TTickInput{NetSteeringBound, 0, 0}, TTickInput{}});
  EXPECT_GT(Sim.PaddlePosition(0).x, Before);
}

TEST(NetSession, WorldsThatDriftApartEndTheMatchOnBothSides) {
  TSides S(NetTestSetup(Version), 7, false);
  ASSERT_TRUE(S.Run([&] { return S.Join->Sim.Ticks >= 150; }, 10s));
  // A millionth of a unit on the joiner's ball: the next checksum tells.
  S.Join->Sim.Field.FBall->FPosition.x += 1e-6f;
  ASSERT_TRUE(S.Run([&] { return !S.Host->Playing() && !S.Join->Playing(); }, 10s));
  EXPECT_EQ(S.Host->Session->EndMessage(), NetTextOutOfStep);
  EXPECT_EQ(S.Join->Session->EndMessage(), NetTextOutOfStep);
  EXPECT_LE(S.Join->Sim.Ticks, 300u);
}

// Passes everything but checksums on.
class TNoChecksumTransport : public TNetTransport {
 public:
  explicit TNoChecksumTransport(std::unique_ptr<TNetTransport> Inner) : FInner(std::move(Inner)) {}
  bool Service(TNetEvent &Event) override { return FInner->Service(Event); }
  void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery Delivery) override {
    if (Data.empty() || Data[0] != static_cast<uint8_t>(TNetPacketType::Checksum)) FInner->Send(Peer, Data, Delivery);
  }
  void Disconnect(uint32_t Peer) override { FInner->Disconnect(Peer); }
  void Flush() override { FInner->Flush(); }

 private:
  std::unique_ptr<TNetTransport> FInner;
};

// Checksums that never come through are a connection too poor for a match, not games out
// of step: that is kept for checksums that came and differ.
TEST(NetSession, APeerWhoseChecksumsNeverComeThroughIsAPoorConnection) {
  TSides S(NetTestSetup(Version), 8, false, [](std::unique_ptr<TNetTransport> Inner) -> std::unique_ptr<TNetTransport> {
    return std::make_unique<TNoChecksumTransport>(std::move(Inner));
  });
  ASSERT_TRUE(S.Run([&] { return S.Host->Session->Phase() == TNetPhase::Ended; }, 20s));
  EXPECT_EQ(S.Host->Session->EndMessage(), NetTextPoorConnection);
  // At the first second's checksum more than ten seconds of game after the first one that
  // found no answer.
  EXPECT_EQ(S.Host->Sim.Ticks, 1200u);
  EXPECT_TRUE(S.Run([&] { return S.Join->Session->Phase() == TNetPhase::Ended; }, 5s));
  EXPECT_EQ(S.Join->Session->EndMessage(), NetTextPoorConnection);
}

TEST(NetSession, AnotherVersionIsRefusedOnBothSidesAndTheHostWaitsOn) {
  TSides S(NetTestSetup("0.9-other"), 2, false);
  ASSERT_TRUE(S.Run([&] { return S.Join->Session->Phase() == TNetPhase::Ended; }, 10s));
  EXPECT_EQ(S.Join->Session->EndMessage(), "The other player runs version 1.0.1");
  EXPECT_TRUE(S.Run([&] { return !S.Host->Session->Notice().empty(); }, 2s));
  EXPECT_EQ(S.Host->Session->Notice(), "The other player runs version 0.9-other");
  EXPECT_EQ(S.Host->Session->Phase(), TNetPhase::Waiting);

  // The right version joins the same host afterwards and plays.
  TMatchSide Next(TNetRole::Join, JoinPort(S.HostPort), NetTestSetup(Version), 9);
  ASSERT_TRUE(RunFrames({S.Host.get(), &Next}, [&] { return Next.Sim.Ticks >= 250 && S.Host->Sim.Ticks >= 250; }, 15s));
  EXPECT_TRUE(Next.Playing());
  EXPECT_EQ(ExpectSameWorlds(S.Host->Sim, Next.Sim), 2u);
}

TEST(NetSession, ASilentPeerEndsTheMatchAfterFiveSeconds) {
  for (const bool HostGoesSilent : {false, true}) {
    SCOPED_TRACE(HostGoesSilent ? "the host goes silent" : "the joiner goes silent");
    TSides S(NetTestSetup(Version), 3, false);
    ASSERT_TRUE(S.Run([&] { return S.Host->Sim.Ticks >= 150 && S.Join->Sim.Ticks >= 150; }, 10s));
    TMatchSide &Talker = HostGoesSilent ? *S.Join : *S.Host;
    const auto Since = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunFrames({&Talker}, [&] { return Talker.Session->Phase() == TNetPhase::Ended; }, 8s));
    const double Waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
    EXPECT_EQ(Talker.Session->EndMessage(), NetTextLeft);
    EXPECT_GE(Waited, 4.9);
    EXPECT_LE(Waited, 6.0);
    // The silent side, a stopped game resumed, knows at its first frame that the other has
    // let it go (its last packets still wait in the socket).
    TMatchSide &Stopped = HostGoesSilent ? *S.Host : *S.Join;
    Stopped.Frame();
    EXPECT_EQ(Stopped.Session->Phase(), TNetPhase::Ended);
    EXPECT_EQ(Stopped.Session->EndMessage(), NetTextLeft);
  }
}

TEST(NetSession, AHostIsJoinedByNameAndByItsIPv6Address) {
  auto Listening = TEnetTransport::Listen(0, true);
  const uint16_t Port = Listening->Port();
  TMatchSide Host(TNetRole::Host, std::move(Listening), NetTestSetup(Version), 12);
  TMatchSide Join(TNetRole::Join, TEnetTransport::Connect(ParseJoinAddress("localhost:" + std::to_string(Port))),
                  NetTestSetup(Version), 13);
  EXPECT_TRUE(RunFrames({&Host, &Join}, [&] { return Host.Sim.Ticks >= 100 && Join.Sim.Ticks >= 100; }, 10s));
  SKIP_WITHOUT_IPV6();
  // Over IPv6 (the bridge inside the transport carries ENet's datagrams).
  auto Listening6 = TEnetTransport::Listen(0, true);
  ASSERT_TRUE(Listening6->ListensOnIPv6());
  const uint16_t Port6 = Listening6->Port();
  TMatchSide Host6(TNetRole::Host, std::move(Listening6), NetTestSetup(Version), 14);
  TMatchSide Join6(TNetRole::Join, TEnetTransport::Connect(ParseJoinAddress("[::1]:" + std::to_string(Port6))),
                   NetTestSetup(Version), 15);
  EXPECT_TRUE(RunFrames({&Host6, &Join6}, [&] { return Host6.Sim.Ticks >= 100 && Join6.Sim.Ticks >= 100; }, 10s));
  EXPECT_GE(ExpectSameWorlds(Host6.Sim, Join6.Sim), 1u);
}

TEST(NetSession, AHostWhoseIPv6PortIsTakenHostsOnIPv4Alone) {
  SKIP_WITHOUT_IPV6();
  // Another program holds the port on ::1.
  const int Holder = socket(AF_INET6, SOCK_DGRAM, 0);
  const int On = 1;
  setsockopt(Holder, IPPROTO_IPV6, IPV6_V6ONLY, &On, sizeof On);
  sockaddr_in6 A{};
  A.sin6_family = AF_INET6;
  A.sin6_addr = in6addr_loopback;
  ASSERT_EQ(bind(Holder, reinterpret_cast<sockaddr *>(&A), sizeof A), 0);
  socklen_t Length = sizeof A;
  getsockname(Holder, reinterpret_cast<sockaddr *>(&A), &Length);
  const uint16_t Port = ntohs(A.sin6_port);

  testing::internal::CaptureStderr();
  std::unique_ptr<TEnetTransport> Listening;
  try {
    Listening = TEnetTransport::Listen(Port, true);
  } catch (const ENetError &E) {
    testing::internal::GetCapturedStderr();
    close(Holder);
    GTEST_SKIP() << "port " << Port << " is taken on 127.0.0.1 too: " << E.Message();
  }
  const std::string Said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(Listening->ListensOnIPv6());
  EXPECT_EQ(Said, "Kelto3D: Cannot listen on IPv6 port " + std::to_string(Port) +
                      ": Address already in use; hosting on IPv4 only\n");
  TMatchSide Host(TNetRole::Host, std::move(Listening), NetTestSetup(Version), 16);
  TMatchSide Join(TNetRole::Join, JoinPort(Port), NetTestSetup(Version), 17);
  EXPECT_TRUE(RunFrames({&Host, &Join}, [&] { return Host.Sim.Ticks >= 100 && Join.Sim.Ticks >= 100; }, 10s));
  close(Holder);
}

TEST(NetSession, NoHostMeansNoAnswer) {
  // A port that was free a moment ago: nobody answers there.
  uint16_t Port;
  {
    auto T = TEnetTransport::Listen(0, true);
    Port = T->Port();
  }
  TMatchSide Lonely(TNetRole::Join, JoinPort(Port), NetTestSetup(Version), 4);
  // The wait starts with the first frame, not when the session was made: a join from the
  // command line (made before the window opens) and one from the menu wait alike.
  std::this_thread::sleep_for(1500ms);
  const auto Since = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunFrames({&Lonely}, [&] { return Lonely.Session->Phase() == TNetPhase::Ended; }, 8s));
  const double Waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
  EXPECT_EQ(Lonely.Session->EndMessage(), NetTextNoAnswer);
  EXPECT_GE(Waited, NetSilenceMs / 1000.0 - 0.1);
}

TEST(NetSession, ATakenPortIsNamedWithTheReason) {
  auto First = TEnetTransport::Listen(0, true);
  const uint16_t Port = First->Port();
  try {
    TEnetTransport::Listen(Port, true);
    ADD_FAILURE() << "a second host opened port " << Port;
  } catch (const ENetError &E) {
    EXPECT_EQ(E.Message(), "Could not open network port " + std::to_string(Port) + ": Address already in use");
  }
}

// Sends, after every fourth packet once Active, one that the other side must drop.
class TGarbageTransport : public TNetTransport {
 public:
  explicit TGarbageTransport(std::unique_ptr<TNetTransport> Inner) : FInner(std::move(Inner)) {}
  bool Service(TNetEvent &Event) override {
    const bool Got = FInner->Service(Event);
    if (Got && Event.Kind == TNetEvent::TKind::Connected) FPeer = Event.Peer;
    return Got;
  }
  void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery Delivery) override {
    FInner->Send(Peer, Data, Delivery);
    if (Active && ++FSends % 4 == 0) {
      const std::vector<uint8_t> Bad = Garbage(FSent);
      FInner->Send(Peer, Bad, TNetDelivery::Reliable);
      ++FSent;
    }
  }
  void Disconnect(uint32_t Peer) override { FInner->Disconnect(Peer); }
  void Flush() override { FInner->Flush(); }

  bool Active = false;
  uint64_t Sent() const { return FSent; }

 private:
  // Every kind of bad packet in turn: undecodable ones, and well-formed ones that break the
  // session's rules while a match runs.
  static std::vector<uint8_t> Garbage(uint64_t Index) {
    auto Good = [](const TNetPacket &P) { return EncodePacket(P); };
    auto With = [](std::vector<uint8_t> B, size_t At, uint8_t V) {
      B[At] = V;
      return B;
    };
    std::vector<uint8_t> Input = Good(TNetInput{1, 1, {{0.01f, 0.01f, 0}}});
    switch (Index % 16) {
      case 0: return {};
      case 1: return {0, 1, 2, 3};
      case 2: return std::vector<uint8_t>(300, 0xFF);
      case 3: return With(Input, NetInputHeaderSize + 3, 0x7F);  // X a NaN
      case 4: return With(Input, NetInputHeaderSize + 8, 0x80);  // a flag nobody knows
      case 5: return With(Input, 9, 2);                          // count beyond the bytes
      case 6: return Good(TNetInput{4000000000u, 0, {{0, 0, 0}}});  // far in the future
      case 7: return Good(TNetInput{0, 3000000000u, {}});           // acknowledges what was never sent
      case 8: return Good(TNetChecksum{150, 1});                    // not a second's tick
      case 9: return Good(TNetChecksum{4000000000u, 1});            // a tick far ahead
      case 10: return Good(TNetHello{NetProtocolVersion, "1.0.1", 1});  // a match runs already
      case 11: return Good(TNetWelcome{NetProtocolVersion, "1.0.1", 1, 5, 1});
      case 12: return Good(TNetRefuse{TNetRefusal::Busy, "1.0.1"});
      case 13: return Good(TNetPong{NetTestNow() + 100000});  // a stamp never sent
      case 14: return std::vector<uint8_t>{6, 1, 2, 3};           // a ping cut short
      default: return With(Good(TNetBye{TNetByeReason::Quit}), 1, 9);
    }
  }
  std::unique_ptr<TNetTransport> FInner;
  uint32_t FPeer = 0;
  uint64_t FSends = 0, FSent = 0;
};

TGarbageTransport *LastGarbage = nullptr;

TEST(NetSession, GarbageFromThePeerIsDroppedCountedAndPlayGoesOn) {
  TSides S(NetTestSetup(Version), 5, false, [](std::unique_ptr<TNetTransport> Inner) -> std::unique_ptr<TNetTransport> {
    auto G = std::make_unique<TGarbageTransport>(std::move(Inner));
    LastGarbage = G.get();
    return G;
  });
  ASSERT_TRUE(S.Run([&] { return S.BothPlaying(); }, 10s));
  LastGarbage->Active = true;
  // Foreign datagrams straight at the host's port, as any program could send: ENet drops
  // them (not a packet of ours ever reaches the session).
  const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in To{};
  To.sin_family = AF_INET;
  To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  To.sin_port = htons(S.HostPort);
  std::mt19937 Random(5);
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> Junk(Random() % 120);
    for (uint8_t &B : Junk) B = static_cast<uint8_t>(Random());
    sendto(Socket, Junk.data(), Junk.size(), 0, reinterpret_cast<sockaddr *>(&To), sizeof To);
  }
  close(Socket);

  ASSERT_TRUE(S.Run([&] { return !S.BothPlaying() || (S.Host->Sim.Ticks >= 1000 && S.Join->Sim.Ticks >= 1000); }, 30s));
  LastGarbage->Active = false;
  // Let the last garbage arrive.
  const uint64_t Sent = LastGarbage->Sent();
  S.Run([&] { return S.Host->Session->Counters().BadPackets >= Sent; }, 3s);
  ASSERT_TRUE(S.BothPlaying()) << S.Host->Session->EndMessage() << " / " << S.Join->Session->EndMessage();
  EXPECT_GT(Sent, 100u);
  EXPECT_EQ(S.Host->Session->Counters().BadPackets, Sent);
  EXPECT_EQ(S.Join->Session->Counters().BadPackets, 0u);
  EXPECT_GE(ExpectSameWorlds(S.Host->Sim, S.Join->Sim), 10u);
  EXPECT_GE(S.Host->Session->Counters().ChecksumsCompared, 9u);
}

TEST(NetSession, ForeignDatagramsAtTheHostsPortAreDroppedAndCounted) {
  // Datagrams ENet would take for its own by their first bytes, each failing a check of
  // ENet's, and sizes only the IPv6 relay ever sees whole.
  const auto Datagram = [](std::initializer_list<uint8_t> Head, size_t Size) {
    std::vector<uint8_t> D(Size, 0x5A);
    std::copy(Head.begin(), Head.begin() + std::min(Head.size(), Size), D.begin());
    return D;
  };
  const std::vector<std::vector<uint8_t>> Common = {
      Datagram({0x00}, 1),                    // shorter than a header
      Datagram({0x0F, 0xFF, 1, 2, 3, 4}, 6),  // a caller's header, its checksum wrong
      Datagram({0x0F, 0xFF}, 40),             // a caller's commands, the checksum wrong
      Datagram({0x0A, 0xBC}, 24),             // for a connection slot the host has not got
      Datagram({0x4F, 0xFF}, 24),             // compressed, which neither side does
      Datagram({0x8F, 0xFF, 0, 0, 1}, 5),     // a send time flagged, the header cut short
  };
  for (const bool IPv6 : {false, true}) {
    SCOPED_TRACE(IPv6 ? "::1" : "127.0.0.1");
    if (IPv6 && !IPv6LoopbackWorks()) GTEST_SKIP() << "no UDP socket can be bound on ::1 here (IPv6 switched off)";
    std::vector<std::vector<uint8_t>> Sent = Common;
    if (IPv6) {
      Sent.push_back({});                                 // empty
      Sent.push_back(std::vector<uint8_t>(5000, 0x0F));  // beyond ENet's largest datagram
    }
    TSides S(NetTestSetup(Version), 10, false, nullptr, IPv6);
    ASSERT_TRUE(S.Run([&] { return S.Host->Sim.Ticks >= 100 && S.Join->Sim.Ticks >= 100; }, 10s));
    const int Socket = socket(IPv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    To.sin_port = htons(S.HostPort);
    sockaddr_in6 To6{};
    To6.sin6_family = AF_INET6;
    To6.sin6_addr = in6addr_loopback;
    To6.sin6_port = htons(S.HostPort);
    for (const std::vector<uint8_t> &D : Sent) {
      if (IPv6)
        sendto(Socket, D.data(), D.size(), 0, reinterpret_cast<sockaddr *>(&To6), sizeof To6);
      else
        sendto(Socket, D.data(), D.size(), 0, reinterpret_cast<sockaddr *>(&To), sizeof To);
    }
    close(Socket);
    const uint32_t From = S.Host->Sim.Ticks;
    ASSERT_TRUE(S.Run([&] { return !S.BothPlaying() || (S.Host->Sim.Ticks >= From + 300 && S.Join->Sim.Ticks >= From + 300); }, 10s));
    ASSERT_TRUE(S.BothPlaying()) << S.Host->Session->EndMessage() << " / " << S.Join->Session->EndMessage();
    EXPECT_EQ(S.Host->Session->Counters().BadDatagrams, Sent.size());
    EXPECT_EQ(S.Host->Session->Counters().BadPackets, 0u);
    EXPECT_EQ(S.Join->Session->Counters().BadDatagrams, 0u);
    EXPECT_GE(ExpectSameWorlds(S.Host->Sim, S.Join->Sim), 4u);
  }
}

// A third game that says hello and a program that connects and says nothing, while a
// match runs, all over IPv4 or all over IPv6.
void ThirdCallersAreTurnedAway(bool IPv6) {
  TSides S(NetTestSetup(Version), 6, false, nullptr, IPv6);
  ASSERT_TRUE(S.Run([&] { return S.Host->Sim.Ticks >= 100 && S.Join->Sim.Ticks >= 100; }, 10s));

  // A third game that says hello, and a program that connects and says nothing.
  TMatchSide Third(TNetRole::Join, JoinPort(S.HostPort, IPv6), NetTestSetup(Version), 11);
  ASSERT_TRUE(RunFrames({S.Host.get(), S.Join.get(), &Third}, [&] { return Third.Session->Phase() == TNetPhase::Ended; }, 10s));
  EXPECT_EQ(Third.Session->EndMessage(), NetTextBusy);
  EXPECT_EQ(S.Host->Session->Counters().TurnedAway, 1u);

  auto Mute = JoinPort(S.HostPort, IPv6);
  bool MuteConnected = false, MuteDropped = false;
  const uint32_t From = S.Host->Sim.Ticks;
  ASSERT_TRUE(S.Run([&] {
    TNetEvent E;
    while (Mute->Service(E)) {
      MuteConnected = MuteConnected || E.Kind == TNetEvent::TKind::Connected;
      MuteDropped = MuteDropped || E.Kind == TNetEvent::TKind::Disconnected;
    }
    return MuteDropped || !S.BothPlaying();
  }, 10s));
  EXPECT_TRUE(MuteConnected);
  EXPECT_EQ(S.Host->Session->Counters().TurnedAway, 2u);
  ASSERT_TRUE(S.BothPlaying());
  // The match ran on meanwhile: the silent caller is let go NetHelloMs after it came.
  EXPECT_GE(S.Host->Sim.Ticks - From, static_cast<uint32_t>(NetHelloMs / NetTickMs) * 3 / 4);
  EXPECT_GE(ExpectSameWorlds(S.Host->Sim, S.Join->Sim), 2u);
  EXPECT_EQ(S.Host->Session->Counters().BadPackets, 0u);
  // Late resends from the callers let go are no damage.
  EXPECT_EQ(S.Host->Session->Counters().BadDatagrams, 0u);
  EXPECT_EQ(S.Join->Session->Counters().BadDatagrams, 0u);
  std::printf("plain loopback (%s): input delay %d ticks from a round trip of %u ms at most while measuring (%u ms in play); "
              "stalled ticks %llu / %llu\n",
              IPv6 ? "::1" : "127.0.0.1", S.Host->Session->Delay(), S.Host->Session->Counters().DelayRoundTripMs,
              S.Host->Session->Counters().LongestRoundTripMs,
              static_cast<unsigned long long>(S.Host->Session->Counters().StallTicks),
              static_cast<unsigned long long>(S.Join->Session->Counters().StallTicks));
}

TEST(NetSession, AThirdProgramIsTurnedAwayAndTheMatchGoesOn) { ThirdCallersAreTurnedAway(false); }

TEST(NetSession, AThirdProgramOverIPv6IsTurnedAwayAndTheMatchGoesOn) {
  SKIP_WITHOUT_IPV6();
  ThirdCallersAreTurnedAway(true);
}

}  // namespace
