// Datagrams between this game and its peers: the transport a match runs on.
//
// TNetTransport is what the lockstep session needs of a network (events in, packets out,
// never waiting); TEnetTransport is ENet over UDP, the only place the game calls ENet.
// ENet 1.3 speaks IPv4 only; IPv6 peers reach it through a relay of our own inside the
// transport (TNetBridge). A test may wrap a transport to disturb what passes through it.
//
// Two kinds of delivery: reliable (ENet resends until acknowledged, in order, channel 0)
// for the handshake, checksums and goodbyes; unreliable and unordered (channel 1) for
// inputs and pings, which carry their own redundancy and time stamps.
//
// Main thread only. Nothing here decodes a payload: received bytes go to the session as
// they came.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/NetAddress.h"

// A network operation that failed; the message is shown to the player.
class ENetError : public Exception {
 public:
  explicit ENetError(const std::string &Message) : Exception(Message) {}
};

struct TNetEvent {
  enum class TKind { Connected, Received, Disconnected };
  TKind Kind = TKind::Received;
  uint32_t Peer = 0;          // the transport's number for the peer, never 0, never reused
  std::vector<uint8_t> Data;  // Received only
};

enum class TNetDelivery { Reliable, Unreliable };

// Connections a host has room for at once: its player and callers (NetSession.h).
inline constexpr size_t NetHostSlots = 8;

class TNetTransport {
 public:
  virtual ~TNetTransport() = default;
  // Takes the next event without waiting; false when there is none.
  virtual bool Service(TNetEvent &Event) = 0;
  // Queues Data for Peer; an unknown or departed peer is ignored.
  virtual void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery Delivery) = 0;
  // Sends what is queued for Peer, then lets it go; it raises no further events. A peer
  // that does not acknowledge the goodbye loses its connection within a second.
  virtual void Disconnect(uint32_t Peer) = 0;
  // Puts everything queued on the wire now.
  virtual void Flush() = 0;
  // Datagrams dropped so far before any packet came of them (damaged, foreign, oversized).
  virtual uint64_t DroppedDatagrams() const { return 0; }
};

class TNetBridge;

class TEnetTransport : public TNetTransport {
 public:
  // Waits for players on UDP port Port (0: any free port) at every address of this
  // machine, IPv4 and IPv6, or at 127.0.0.1 and ::1 only when LoopbackOnly. Where IPv6
  // cannot be opened (switched off, the port taken there) the host listens on IPv4 alone
  // and says so in one line on stderr. Room for NetHostSlots connections: the player and
  // callers on trial or being turned away; further attempts meet silence. Raises ENetError
  // (a taken port names the port and the reason).
  static std::unique_ptr<TEnetTransport> Listen(uint16_t Port, bool LoopbackOnly = false);
  // Starts connecting to a host; Connected or Disconnected follows. A name is looked up
  // here (this waits for the resolver); its IPv4 address is taken when it has both. Raises
  // ENetError for an unknown name or an address that cannot be reached.
  static std::unique_ptr<TEnetTransport> Connect(const TNetEndpoint &Endpoint);
  ~TEnetTransport() override;

  bool Service(TNetEvent &Event) override;
  void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery Delivery) override;
  void Disconnect(uint32_t Peer) override;
  void Flush() override;
  uint64_t DroppedDatagrams() const override;

  // The UDP port this end is bound to (a host's on IPv4 and IPv6 alike).
  uint16_t Port() const;
  // Host: whether IPv6 callers are heard too.
  bool ListensOnIPv6() const;

  struct THost;

 private:
  TEnetTransport(std::unique_ptr<THost> Host, std::unique_ptr<TNetBridge> Bridge);
  std::unique_ptr<THost> FHost;
  std::unique_ptr<TNetBridge> FBridge;  // IPv6 peers; null when there are none to reach
};

// The address a name's lookup gives for a match: the first IPv4 one, else the first IPv6
// one (an IPv4-mapped IPv6 address counts as IPv4). Null when there is neither.
const struct addrinfo *PreferredAddress(const struct addrinfo *Found);
