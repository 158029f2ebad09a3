// IPv6 for a network library that speaks IPv4 only: a relay inside the game between ENet's
// socket on 127.0.0.1 and peers at IPv6 addresses. ENet's datagrams pass through unread
// (ENet checks them itself); only their size is looked at.
//
// Joining an IPv6 address: ENet calls the bridge's port on 127.0.0.1, and the bridge sends
// everything on to the host over IPv6 and back.
// Hosting: the bridge listens on the same port number over IPv6 (IPv6 only, so IPv4 callers
// still reach ENet directly) and gives every IPv6 caller a socket of its own on 127.0.0.1
// towards ENet, so ENet sees one peer per caller. At most NetBridgeChannels callers at
// once; one silent for NetBridgeIdleMs is let go.
//
// Plain non-blocking POSIX sockets, closed by the destructor. Main thread only: Pump moves
// what is waiting in both directions and never waits.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/NetTransport.h"

// The largest datagram ENet sends or takes (its maximum MTU); larger ones are dropped.
inline constexpr size_t NetMaxDatagram = 4096;
// IPv6 callers a host relays at once (as many as the host has connections for).
inline constexpr size_t NetBridgeChannels = NetHostSlots;
// A caller heard nothing from for this long is let go (ms): longer than ENet takes to give
// up on a silent peer, so a channel never closes under a live connection.
inline constexpr int NetBridgeIdleMs = 30000;
// With every channel taken, a new caller replaces one silent for at least this long (ms);
// a live connection (ENet pings twice a second) is never silent that long, and a caller that
// redials from ever new ports leaves its old channels silent.
inline constexpr int NetBridgeReplaceMs = 2000;

// A bridge that could not be opened; Errno says why (EADDRINUSE, EAFNOSUPPORT, ...).
class ENetBridgeError : public ENetError {
 public:
  ENetBridgeError(const std::string &Message, int Errno) : ENetError(Message), FErrno(Errno) {}
  int Errno() const { return FErrno; }

 private:
  int FErrno;
};

class TNetBridge {
 public:
  using TClock = std::chrono::steady_clock;

  // Joiner: relays between ENet at 127.0.0.1:EnetPort and the host at Host. ENet is to call
  // LocalPort() on 127.0.0.1. Raises ENetBridgeError.
  static std::unique_ptr<TNetBridge> Outgoing(const sockaddr_in6 &Host, uint16_t EnetPort);
  // Host: listens on [::]:Port ([::1]:Port when LoopbackOnly) and relays every caller to
  // ENet at 127.0.0.1:Port. Raises ENetBridgeError.
  static std::unique_ptr<TNetBridge> Incoming(uint16_t Port, bool LoopbackOnly);
  ~TNetBridge();
  TNetBridge(const TNetBridge &) = delete;
  TNetBridge &operator=(const TNetBridge &) = delete;

  // Moves every waiting datagram on, both ways, and lets idle callers go.
  void Pump();
  // Outgoing: the port ENet calls on 127.0.0.1.
  uint16_t LocalPort() const;
  // Datagrams dropped: empty, oversized, or from a caller with no channel free.
  uint64_t Dropped() const { return FDropped; }
  // Callers being relayed now.
  size_t Channels() const { return FChannels.size(); }

 private:
  struct TChannel {
    int Local = -1;  // on 127.0.0.1, connected to ENet's port
    sockaddr_in6 Peer{};
    TClock::time_point LastHeard;
  };
  TNetBridge() = default;
  TChannel *ChannelFor(const sockaddr_in6 &From, TClock::time_point Now);
  void Close(size_t Index);
  void ReadOuter(TClock::time_point Now);

  int FOuter = -1;        // the IPv6 socket
  bool FListening = false;
  uint16_t FEnetPort = 0;
  std::vector<TChannel> FChannels;
  uint64_t FDropped = 0;
};
