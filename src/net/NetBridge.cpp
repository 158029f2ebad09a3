#include "net/NetBridge.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Datagrams read from one socket in one pump at most: a flood cannot hold the frame.
constexpr int ReadsPerPump = 256;

std::string Reason(int Errno) { return std::strerror(Errno); }

// Owns a socket descriptor until released.
struct TSocket {
  int Fd;
  explicit TSocket(int Family) : Fd(socket(Family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~TSocket() {
    if (Fd >= 0) close(Fd);
  }
  TSocket(const TSocket &) = delete;
  TSocket &operator=(const TSocket &) = delete;
  int Release() {
    const int F = Fd;
    Fd = -1;
    return F;
  }
};

sockaddr_in Loopback4(uint16_t Port) {
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(Port);
  return A;
}

// A socket on 127.0.0.1 (any free port) that talks only with 127.0.0.1:EnetPort.
int LocalTowards(uint16_t EnetPort) {
  TSocket S(AF_INET);
  if (S.Fd < 0) throw ENetBridgeError("No socket for the IPv6 relay: " + Reason(errno), errno);
  const sockaddr_in Here = Loopback4(0), Enet = Loopback4(EnetPort);
  if (bind(S.Fd, reinterpret_cast<const sockaddr *>(&Here), sizeof Here) != 0 ||
      connect(S.Fd, reinterpret_cast<const sockaddr *>(&Enet), sizeof Enet) != 0)
    throw ENetBridgeError("The IPv6 relay cannot reach the network library: " + Reason(errno), errno);
  return S.Release();
}

bool SameSender(const sockaddr_in6 &A, const sockaddr_in6 &B) {
  return A.sin6_port == B.sin6_port && A.sin6_scope_id == B.sin6_scope_id &&
         std::memcmp(&A.sin6_addr, &B.sin6_addr, sizeof A.sin6_addr) == 0;
}

int Elapsed(TNetBridge::TClock::time_point Now, TNetBridge::TClock::time_point Since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Now - Since).count());
}

}  // namespace

std::unique_ptr<TNetBridge> TNetBridge::Outgoing(const sockaddr_in6 &Host, uint16_t EnetPort) {
  std::unique_ptr<TNetBridge> B(new TNetBridge());
  TSocket Outer(AF_INET6);
  if (Outer.Fd < 0) throw ENetBridgeError("No IPv6 socket: " + Reason(errno), errno);
  B->FOuter = Outer.Release();
  B->FEnetPort = EnetPort;
  TChannel C;
  C.Local = LocalTowards(EnetPort);
  C.Peer = Host;
  C.LastHeard = TClock::now();
  B->FChannels.push_back(C);
  return B;
}

std::unique_ptr<TNetBridge> TNetBridge::Incoming(uint16_t Port, bool LoopbackOnly) {
  std::unique_ptr<TNetBridge> B(new TNetBridge());
  TSocket Outer(AF_INET6);
  if (Outer.Fd < 0) throw ENetBridgeError("No IPv6 socket: " + Reason(errno), errno);
  // IPv6 alone: IPv4 callers go to ENet's own socket on the same port.
  const int On = 1;
  if (setsockopt(Outer.Fd, IPPROTO_IPV6, IPV6_V6ONLY, &On, sizeof On) != 0)
    throw ENetBridgeError("IPv6 only cannot be set: " + Reason(errno), errno);
  sockaddr_in6 Here{};
  Here.sin6_family = AF_INET6;
  Here.sin6_addr = LoopbackOnly ? in6addr_loopback : in6addr_any;
  Here.sin6_port = htons(Port);
  if (bind(Outer.Fd, reinterpret_cast<const sockaddr *>(&Here), sizeof Here) != 0)
    throw ENetBridgeError("Cannot listen on IPv6 port " + std::to_string(Port) + ": " + Reason(errno), errno);
  B->FOuter = Outer.Release();
  B->FListening = true;
  B->FEnetPort = Port;
  return B;
}

TNetBridge::~TNetBridge() {
  for (TChannel &C : FChannels) close(C.Local);
  if (FOuter >= 0) close(FOuter);
}

uint16_t TNetBridge::LocalPort() const {
  if (FChannels.empty()) return 0;
  sockaddr_in A{};
  socklen_t Length = sizeof A;
  if (getsockname(FChannels.front().Local, reinterpret_cast<sockaddr *>(&A), &Length) != 0) return 0;
  return ntohs(A.sin_port);
}

void TNetBridge::Close(size_t Index) {
  close(FChannels[Index].Local);
  FChannels.erase(FChannels.begin() + static_cast<std::ptrdiff_t>(Index));
}

TNetBridge::TChannel *TNetBridge::ChannelFor(const sockaddr_in6 &From, TClock::time_point Now) {
  for (TChannel &C : FChannels)
    if (SameSender(C.Peer, From)) return &C;
  // The joiner's one channel is its host; nobody else is relayed.
  if (!FListening) return nullptr;
  if (FChannels.size() >= NetBridgeChannels) {
    size_t Oldest = 0;
    for (size_t i = 1; i < FChannels.size(); ++i)
      if (FChannels[i].LastHeard < FChannels[Oldest].LastHeard) Oldest = i;
    if (Elapsed(Now, FChannels[Oldest].LastHeard) < NetBridgeReplaceMs) return nullptr;
    Close(Oldest);
  }
  TChannel C;
  try {
    C.Local = LocalTowards(FEnetPort);
  } catch (const ENetBridgeError &) {
    return nullptr;  // out of descriptors: this caller is not heard, the others still are
  }
  C.Peer = From;
  C.LastHeard = Now;
  FChannels.push_back(C);
  return &FChannels.back();
}

void TNetBridge::ReadOuter(TClock::time_point Now) {
  uint8_t Buffer[NetMaxDatagram];
  for (int i = 0; i < ReadsPerPump; ++i) {
    sockaddr_in6 From{};
    socklen_t Length = sizeof From;
    // MSG_TRUNC: the datagram's whole size, so an oversized one is told from a full one.
    const ssize_t Got =
        recvfrom(FOuter, Buffer, sizeof Buffer, MSG_TRUNC, reinterpret_cast<sockaddr *>(&From), &Length);
    if (Got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      continue;  // an ICMP error for an earlier datagram: UDP goes on
    }
    if (Length != sizeof From || From.sin6_family != AF_INET6) continue;
    TChannel *C = nullptr;
    if (Got == 0 || static_cast<size_t>(Got) > sizeof Buffer || (C = ChannelFor(From, Now)) == nullptr) {
      // Strangers to a joiner are not counted: they are not talking to this match.
      if (FListening || SameSender(FChannels.front().Peer, From)) ++FDropped;
      continue;
    }
    C->LastHeard = Now;
    send(C->Local, Buffer, static_cast<size_t>(Got), 0);
  }
}

void TNetBridge::Pump() {
  const TClock::time_point Now = TClock::now();
  ReadOuter(Now);
  uint8_t Buffer[NetMaxDatagram];
  for (TChannel &C : FChannels) {
    for (int i = 0; i < ReadsPerPump; ++i) {
      const ssize_t Got = recv(C.Local, Buffer, sizeof Buffer, 0);
      if (Got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        continue;  // ENet's port refused an earlier datagram (it is closing)
      }
      sendto(FOuter, Buffer, static_cast<size_t>(Got), 0, reinterpret_cast<const sockaddr *>(&C.Peer), sizeof C.Peer);
    }
  }
  if (FListening)
    for (size_t i = FChannels.size(); i-- > 0;)
      if (Elapsed(Now, FChannels[i].LastHeard) >= NetBridgeIdleMs) Close(i);
}
