// Datagrams between this game and its peers: the transport a match runs on.
//
// TNetTransport is what the lockstep session needs of a network (events in, packets out,
// never waiting); TEnetTransport is ENet over UDP/IPv4, the only place the game calls
// ENet. A test may wrap a transport to disturb what passes through it.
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

class TNetTransport {
 public:
  virtual ~TNetTransport() = default;
  // Takes the next event without waiting; false when there is none.
  virtual bool Service(TNetEvent &Event) = 0;
  // Queues Data for Peer; an unknown or departed peer is ignored.
  virtual void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery Delivery) = 0;
  // Sends what is queued for Peer, then lets it go; it raises no further events.
  virtual void Disconnect(uint32_t Peer) = 0;
  // Puts everything queued on the wire now.
  virtual void Flush() = 0;
};

class TEnetTransport : public TNetTransport {
 public:
  // Waits for players on Port (0: any free port) at every IPv4 address of this machine, or
  // at 127.0.0.1 only when LoopbackOnly. Room for the player and one more connection
  // being turned away; further attempts meet silence. Raises ENetError.
  static std::unique_ptr<TEnetTransport> Listen(uint16_t Port, bool LoopbackOnly = false);
  // Starts connecting to a host; Connected or Disconnected follows. A name is looked up
  // here (this waits for the resolver). Raises ENetError for an unknown name or an IPv6
  // address (ENet 1.3 speaks IPv4 only).
  static std::unique_ptr<TEnetTransport> Connect(const TNetEndpoint &Endpoint);
  ~TEnetTransport() override;

  bool Service(TNetEvent &Event) override;
  void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery Delivery) override;
  void Disconnect(uint32_t Peer) override;
  void Flush() override;

  // The UDP port this end is bound to.
  uint16_t Port() const;

  struct THost;

 private:
  explicit TEnetTransport(std::unique_ptr<THost> Host);
  std::unique_ptr<THost> FHost;
};
