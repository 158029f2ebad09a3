// A waiting host against hostile callers, over 127.0.0.1 and ::1: a program that connects
// and says nothing and redials whenever it is let go, one that says hello and then nothing,
// one whose hello is not one, one that sends junk after a good hello, and a flood of
// foreign datagrams at the host's port. Each attacks from before the real player calls
// until the end: the host must let the attacker go and keep waiting, the real player must
// get in, and the match must hold with equal worlds while the attack goes on.
//
// Bounded: each case runs at most a few seconds of waiting and 400 ticks of play; the
// flood sends a fixed number of datagrams a frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "NetTestMatch.h"
#include "net/NetTransport.h"

namespace {

using namespace std::chrono_literals;

const char *const Version = "1.0.1";

std::unique_ptr<TEnetTransport> Dial(uint16_t Port, bool IPv6) {
  if (IPv6) return TEnetTransport::Connect({TNetAddressKind::IPv6, "::1", Port});
  return TEnetTransport::Connect({TNetAddressKind::IPv4, "127.0.0.1", Port});
}

enum class TAttack { SilentRedial, HelloThenSilence, BadHello, JunkAfterHello, Flood };

const char *Name(TAttack A) {
  switch (A) {
    case TAttack::SilentRedial: return "a silent caller that redials";
    case TAttack::HelloThenSilence: return "a hello, then silence";
    case TAttack::BadHello: return "a bad hello";
    case TAttack::JunkAfterHello: return "junk after a good hello";
    case TAttack::Flood: return "a flood of foreign datagrams";
  }
  return "";
}

// The attacker, one step a frame: a plain ENet caller of our transport (it keeps its
// connection alive, answers nothing of the handshake, and calls again as soon as it is let
// go), or a plain UDP socket flooding the port.
class THostileCaller : public TFramed {
 public:
  THostileCaller(TAttack Attack, uint16_t Port, bool IPv6) : FAttack(Attack), FPort(Port), FIPv6(IPv6), FRandom(Port) {
    if (Attack == TAttack::Flood) FSocket = socket(IPv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
  }
  ~THostileCaller() override {
    if (FSocket >= 0) close(FSocket);
  }
  void Frame() override {
    if (FAttack == TAttack::Flood) return Flood();
    if (!FCall) {
      FCall = Dial(FPort, FIPv6);
      ++Dials;
    }
    TNetEvent E;
    while (FCall && FCall->Service(E)) {
      if (E.Kind == TNetEvent::TKind::Connected) {
        FPeer = E.Peer;
        Connected();
      } else if (E.Kind == TNetEvent::TKind::Disconnected) {
        FCall.reset();  // let go: call again next frame
        ++LetGo;
      }
    }
    if (FCall && FPeer != 0 && FAttack == TAttack::JunkAfterHello) Send(Junk(), TNetDelivery::Unreliable);
    if (FCall) FCall->Flush();
  }
  int Dials = 0, LetGo = 0;
  uint64_t Flooded = 0;

 private:
  void Connected() {
    switch (FAttack) {
      case TAttack::HelloThenSilence:
      case TAttack::JunkAfterHello:
        Send(EncodePacket(TNetHello{NetProtocolVersion, Version, 1}), TNetDelivery::Reliable);
        break;
      case TAttack::BadHello: {
        std::vector<uint8_t> Hello = EncodePacket(TNetHello{NetProtocolVersion, Version, 1});
        Hello[1] = 'X';  // not the magic
        Send(Hello, TNetDelivery::Reliable);
        break;
      }
      default:
        break;
    }
  }
  void Send(const std::vector<uint8_t> &Bytes, TNetDelivery Delivery) { FCall->Send(FPeer, Bytes, Delivery); }
  std::vector<uint8_t> Junk() {
    std::vector<uint8_t> Bytes(1 + FRandom() % 40);
    for (uint8_t &B : Bytes) B = static_cast<uint8_t>(FRandom());
    return Bytes;
  }
  // 40 datagrams a frame, a frame every 2 ms or so: some thousands a second.
  void Flood() {
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    To.sin_port = htons(FPort);
    sockaddr_in6 To6{};
    To6.sin6_family = AF_INET6;
    To6.sin6_addr = in6addr_loopback;
    To6.sin6_port = htons(FPort);
    for (int i = 0; i < 40; ++i) {
      const std::vector<uint8_t> D = Junk();
      if (FIPv6)
        sendto(FSocket, D.data(), D.size(), 0, reinterpret_cast<const sockaddr *>(&To6), sizeof To6);
      else
        sendto(FSocket, D.data(), D.size(), 0, reinterpret_cast<const sockaddr *>(&To), sizeof To);
      ++Flooded;
    }
  }

  TAttack FAttack;
  uint16_t FPort;
  bool FIPv6;
  std::mt19937 FRandom;
  std::unique_ptr<TEnetTransport> FCall;
  uint32_t FPeer = 0;
  int FSocket = -1;
};

void HoldAgainst(TAttack Attack, bool IPv6) {
  SCOPED_TRACE(std::string(Name(Attack)) + (IPv6 ? " over ::1" : " over 127.0.0.1"));
  auto Listening = TEnetTransport::Listen(0, true);
  const uint16_t Port = Listening->Port();
  if (IPv6) {
    ASSERT_TRUE(Listening->ListensOnIPv6());
  }
  TMatchSide Host(TNetRole::Host, std::move(Listening), NetTestSetup(Version), 21);
  THostileCaller Attacker(Attack, Port, IPv6);

  // The attack runs until the host has let the attacker go at least once (the flood: for a
  // while): the host waits on.
  const TNetCounters &Seen = Host.Session->Counters();
  ASSERT_TRUE(RunFrames({&Host, &Attacker}, [&] {
    return Host.Session->Phase() == TNetPhase::Ended ||
           (Attack == TAttack::Flood ? Seen.BadDatagrams >= 2000 : Seen.CallersDropped >= 1);
  }, 10s));
  ASSERT_NE(Host.Session->Phase(), TNetPhase::Ended) << Host.Session->EndMessage();
  EXPECT_NE(Host.Session->Phase(), TNetPhase::Playing);

  // The real player calls in the middle of the attack and gets in.
  TMatchSide Join(TNetRole::Join, Dial(Port, IPv6), NetTestSetup(Version), 22);
  ASSERT_TRUE(RunFrames({&Host, &Attacker, &Join}, [&] {
    return (Host.Playing() && Join.Playing()) || Join.Session->Phase() == TNetPhase::Ended;
  }, 8s)) << "the real player is still kept out";
  ASSERT_TRUE(Join.Playing()) << Join.Session->EndMessage();

  // The match holds while the attack goes on.
  ASSERT_TRUE(RunFrames({&Host, &Attacker, &Join}, [&] {
    return !Host.Playing() || !Join.Playing() || (Host.Sim.Ticks >= 400 && Join.Sim.Ticks >= 400);
  }, 30s));
  ASSERT_TRUE(Host.Playing() && Join.Playing()) << Host.Session->EndMessage() << " / " << Join.Session->EndMessage();
  const size_t Common = std::min(Host.Sim.Sums.size(), Join.Sim.Sums.size());
  EXPECT_GE(Common, 3u);
  for (size_t i = 0; i < Common; ++i) EXPECT_EQ(Host.Sim.Sums[i], Join.Sim.Sums[i]) << "after " << (i + 1) << " s";
  EXPECT_EQ(Join.Session->Counters().BadPackets, 0u);
  if (Attack == TAttack::Flood) {
    EXPECT_GT(Seen.BadDatagrams, 2000u);
  } else {
    EXPECT_GE(Attacker.Dials, 2) << "the attacker was let go and called again";
    EXPECT_GE(Seen.CallersDropped + Seen.TurnedAway, 1u);
  }
  std::printf("%s%s: attacker dialled %d times, let go %d; host: %llu callers dropped, %llu turned away, "
              "%llu bad packets, %llu bad datagrams (%llu flooded); delay %d ticks\n",
              Name(Attack), IPv6 ? " (::1)" : " (127.0.0.1)", Attacker.Dials, Attacker.LetGo,
              static_cast<unsigned long long>(Seen.CallersDropped), static_cast<unsigned long long>(Seen.TurnedAway),
              static_cast<unsigned long long>(Seen.BadPackets), static_cast<unsigned long long>(Seen.BadDatagrams),
              static_cast<unsigned long long>(Attacker.Flooded), Host.Session->Delay());
}

TEST(NetHostile, TheRealPlayerGetsInAndTheMatchHoldsWhileOneCallerAttacks) {
  for (const bool IPv6 : {false, true}) {
    if (IPv6 && !IPv6LoopbackWorks()) GTEST_SKIP() << "no UDP socket can be bound on ::1 here (IPv6 switched off)";
    for (const TAttack Attack :
         {TAttack::SilentRedial, TAttack::HelloThenSilence, TAttack::BadHello, TAttack::JunkAfterHello, TAttack::Flood})
      HoldAgainst(Attack, IPv6);
  }
}

}  // namespace
