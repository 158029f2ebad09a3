// The IPv6 relay inside the transport, alone: plain sockets on 127.0.0.1 and ::1 stand for
// ENet and for the peers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <thread>

#include "NetTestMatch.h"
#include "net/NetBridge.h"

namespace {

// A non-blocking UDP socket on 127.0.0.1 or ::1 (any free port), closed at the end.
struct TEnd {
  explicit TEnd(int Family) : Family(Family), Fd(socket(Family, SOCK_DGRAM | SOCK_NONBLOCK, 0)) {
    if (Family == AF_INET) {
      sockaddr_in A{};
      A.sin_family = AF_INET;
      A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(bind(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A), 0);
    } else {
      sockaddr_in6 A{};
      A.sin6_family = AF_INET6;
      A.sin6_addr = in6addr_loopback;
      EXPECT_EQ(bind(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A), 0);
    }
  }
  ~TEnd() { close(Fd); }
  uint16_t Port() const {
    sockaddr_in6 A{};
    socklen_t Length = sizeof A;
    getsockname(Fd, reinterpret_cast<sockaddr *>(&A), &Length);
    return ntohs(A.sin6_port);  // sin_port sits at the same place
  }
  sockaddr_in6 Address6() const {
    sockaddr_in6 A{};
    A.sin6_family = AF_INET6;
    A.sin6_addr = in6addr_loopback;
    A.sin6_port = htons(Port());
    return A;
  }
  void SendTo(uint16_t ToPort, const std::string &Text) const {
    if (Family == AF_INET) {
      sockaddr_in A{};
      A.sin_family = AF_INET;
      A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      A.sin_port = htons(ToPort);
      sendto(Fd, Text.data(), Text.size(), 0, reinterpret_cast<sockaddr *>(&A), sizeof A);
    } else {
      sockaddr_in6 A = Address6();
      A.sin6_port = htons(ToPort);
      sendto(Fd, Text.data(), Text.size(), 0, reinterpret_cast<sockaddr *>(&A), sizeof A);
    }
  }
  // The next datagram and the port it came from; empty text and port 0 when none came.
  std::pair<std::string, uint16_t> Receive() const {
    char Buffer[8192];
    sockaddr_in6 From{};
    socklen_t Length = sizeof From;
    const ssize_t Got = recvfrom(Fd, Buffer, sizeof Buffer, 0, reinterpret_cast<sockaddr *>(&From), &Length);
    if (Got < 0) return {"", 0};
    return {std::string(Buffer, static_cast<size_t>(Got)), ntohs(From.sin6_port)};
  }
  int Family, Fd;
};

// Loopback datagrams arrive at once, but give them a moment.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST(NetBridge, EachIPv6CallerReachesTheHostByAWayOfItsOwnUpToTheBound) {
  SKIP_WITHOUT_IPV6();
  TEnd Enet(AF_INET);
  std::unique_ptr<TNetBridge> Bridge;
  try {
    Bridge = TNetBridge::Incoming(Enet.Port(), true);
  } catch (const ENetBridgeError &E) {
    GTEST_SKIP() << "port " << Enet.Port() << " is taken on ::1: " << E.Message();
  }
  std::vector<std::unique_ptr<TEnd>> Callers;
  for (size_t i = 0; i < NetBridgeChannels + 2; ++i) {
    Callers.push_back(std::make_unique<TEnd>(AF_INET6));
    Callers.back()->SendTo(Enet.Port(), "hello " + std::to_string(i));
  }
  Settle();
  Bridge->Pump();
  Settle();
  // The first callers, each from a port of its own on 127.0.0.1; the rest dropped, counted.
  std::map<std::string, uint16_t> Heard;
  for (auto Got = Enet.Receive(); Got.second != 0; Got = Enet.Receive()) Heard[Got.first] = Got.second;
  EXPECT_EQ(Heard.size(), NetBridgeChannels);
  EXPECT_EQ(Bridge->Channels(), NetBridgeChannels);
  EXPECT_EQ(Bridge->Dropped(), 2u);
  std::set<uint16_t> Ports;
  for (const auto &[Text, Port] : Heard) Ports.insert(Port);
  EXPECT_EQ(Ports.size(), NetBridgeChannels);

  // Answers reach the caller each way belongs to, and only that one.
  for (const auto &[Text, Port] : Heard) Enet.SendTo(Port, "answer to " + Text);
  Settle();
  Bridge->Pump();
  Settle();
  for (size_t i = 0; i < Callers.size(); ++i) {
    const auto Got = Callers[i]->Receive();
    if (i < NetBridgeChannels) {
      EXPECT_EQ(Got.first, "answer to hello " + std::to_string(i));
      EXPECT_EQ(Got.second, Enet.Port());  // from the port the caller called
    } else {
      EXPECT_EQ(Got.second, 0) << "caller " << i << " was answered";
    }
    EXPECT_EQ(Callers[i]->Receive().second, 0);
  }

  // An empty datagram and one larger than ENet takes are dropped and counted, and
  // nothing arrives of them.
  Callers[0]->SendTo(Enet.Port(), "");
  Callers[0]->SendTo(Enet.Port(), std::string(NetMaxDatagram + 1, 'x'));
  Callers[0]->SendTo(Enet.Port(), std::string(NetMaxDatagram, 'y'));
  Settle();
  Bridge->Pump();
  Settle();
  EXPECT_EQ(Bridge->Dropped(), 4u);
  const auto Got = Enet.Receive();
  EXPECT_EQ(Got.first, std::string(NetMaxDatagram, 'y'));
  EXPECT_EQ(Enet.Receive().second, 0);
}

TEST(NetBridge, WithEveryWayTakenANewCallerReplacesOneSilentForTwoSeconds) {
  SKIP_WITHOUT_IPV6();
  TEnd Enet(AF_INET);
  std::unique_ptr<TNetBridge> Bridge;
  try {
    Bridge = TNetBridge::Incoming(Enet.Port(), true);
  } catch (const ENetBridgeError &E) {
    GTEST_SKIP() << "port " << Enet.Port() << " is taken on ::1: " << E.Message();
  }
  std::vector<std::unique_ptr<TEnd>> Callers;
  const auto Send = [&](size_t i) {
    Callers[i]->SendTo(Enet.Port(), "from " + std::to_string(i));
    Settle();
    Bridge->Pump();
    Settle();
  };
  const auto Heard = [&] {
    std::vector<std::string> Texts;
    for (auto Got = Enet.Receive(); Got.second != 0; Got = Enet.Receive()) Texts.push_back(Got.first);
    return Texts;
  };
  for (size_t i = 0; i <= NetBridgeChannels; ++i) Callers.push_back(std::make_unique<TEnd>(AF_INET6));
  for (size_t i = 0; i < NetBridgeChannels; ++i) Send(i);
  EXPECT_EQ(Heard().size(), NetBridgeChannels);
  // All taken and all heard lately: the newcomer is not relayed.
  Send(NetBridgeChannels);
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(Bridge->Dropped(), 1u);

  // The first caller falls silent; the others go on talking.
  std::this_thread::sleep_for(std::chrono::milliseconds(NetBridgeReplaceMs + 100));
  for (size_t i = 1; i < NetBridgeChannels; ++i) Send(i);
  Send(NetBridgeChannels);
  EXPECT_EQ(Heard().size(), NetBridgeChannels);  // the others, and the newcomer in the first one's place
  EXPECT_EQ(Bridge->Channels(), NetBridgeChannels);
  // The first caller, back, finds no way free.
  Send(0);
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(Bridge->Dropped(), 2u);
}

TEST(NetBridge, AJoinersBridgeCarriesBothWaysAndHearsOnlyItsHost) {
  SKIP_WITHOUT_IPV6();
  TEnd Enet(AF_INET), Host(AF_INET6);
  auto Bridge = TNetBridge::Outgoing(Host.Address6(), Enet.Port());
  ASSERT_NE(Bridge->LocalPort(), 0);
  Enet.SendTo(Bridge->LocalPort(), "call");
  Settle();
  Bridge->Pump();
  Settle();
  const auto Call = Host.Receive();
  ASSERT_EQ(Call.first, "call");

  // The host answers to where the call came from; a stranger there is not passed on.
  TEnd Stranger(AF_INET6);
  Stranger.SendTo(Call.second, "not the host");
  Host.SendTo(Call.second, "answer");
  Settle();
  Bridge->Pump();
  Settle();
  const auto Answer = Enet.Receive();
  EXPECT_EQ(Answer.first, "answer");
  EXPECT_EQ(Answer.second, Bridge->LocalPort());
  EXPECT_EQ(Enet.Receive().second, 0);
  EXPECT_EQ(Bridge->Dropped(), 0u);
  // The way to ENet answers only ENet's port.
  TEnd Other(AF_INET);
  Other.SendTo(Bridge->LocalPort(), "sneaking in");
  Settle();
  Bridge->Pump();
  Settle();
  EXPECT_EQ(Host.Receive().second, 0);
}

}  // namespace
