#include "net/NetTransport.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netdb.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/NetBridge.h"

namespace {

constexpr size_t Channels = 2;  // 0 reliable, 1 unreliable
// ENet drops a peer whose reliable packets go unacknowledged this long (ms, at least /
// at most); the session's own 5 s silence rule ends a match first.
constexpr enet_uint32 TimeoutMinimum = 10000, TimeoutMaximum = 20000;
// A host on any free port tries this many ports before giving up on IPv6 beside IPv4.
constexpr int FreePortAttempts = 8;
// A peer let go keeps its slot until it acknowledges the goodbye, or this long at most (ms):
// a caller that stays silent cannot hold a slot for ENet's whole timeout.
constexpr enet_uint32 LeavingMs = 1000;
// ENet reads at most 256 datagrams a service; while they keep coming that fast (a flood),
// the transport asks again, up to this many times a Service call, so the socket's buffer
// keeps room for the match's own datagrams (bounded: a frame stays a frame).
constexpr int BatchesPerService = 32;
constexpr enet_uint32 EnetBatch = 256;

// enet_initialize once for the process, enet_deinitialize at its end.
void InitializeEnet() {
  struct TLibrary {
    TLibrary() {
      if (enet_initialize() != 0) throw ENetError("The network library could not start");
    }
    ~TLibrary() { enet_deinitialize(); }
  };
  static TLibrary Library;
}

// Damaged datagrams each ENet host has received (main thread only, as ENet is here).
std::unordered_map<const ENetHost *, uint64_t> &DamagedCounts() {
  static std::unordered_map<const ENetHost *, uint64_t> Counts;
  return Counts;
}

// Whether ENet is about to drop the datagram it has just received as damaged or foreign:
// ENet's own checks, in ENet's order, before it reads any command. A datagram for a
// connection that has ended or moved (a late resend) is not damage and not counted.
bool Damaged(const ENetHost &Host) {
  const size_t Length = Host.receivedDataLength;
  const uint8_t *Data = Host.receivedData;
  if (Length < 2 || Length > ENET_PROTOCOL_MAXIMUM_MTU) return true;
  const unsigned Word = static_cast<unsigned>(Data[0]) << 8 | Data[1];  // network order
  const unsigned Flags = Word & ENET_PROTOCOL_HEADER_FLAG_MASK;
  const unsigned Session = (Word & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;
  const unsigned PeerId = Word & ~unsigned{ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK};
  // The peer number, the send time when flagged, then the checksum (always on here).
  const size_t HeaderSize = ((Flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2) + sizeof(enet_uint32);
  const ENetPeer *Peer = nullptr;
  if (PeerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
    if (PeerId >= Host.peerCount) return true;
    Peer = &Host.peers[PeerId];
    const bool Gone = Peer->state == ENET_PEER_STATE_DISCONNECTED || Peer->state == ENET_PEER_STATE_ZOMBIE;
    const bool Elsewhere = (Host.receivedAddress.host != Peer->address.host ||
                            Host.receivedAddress.port != Peer->address.port) &&
                           Peer->address.host != ENET_HOST_BROADCAST;
    const bool OldSession = Peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && Session != Peer->incomingSessionID;
    if (Gone || Elsewhere || OldSession) return false;
  }
  // Neither side compresses.
  if ((Flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0 || Length < HeaderSize) return true;
  // The checksum is taken with the connection's number in its own place.
  uint8_t Copy[ENET_PROTOCOL_MAXIMUM_MTU];
  std::memcpy(Copy, Data, Length);
  enet_uint32 Sent;
  std::memcpy(&Sent, Copy + HeaderSize - sizeof Sent, sizeof Sent);
  const enet_uint32 Seed = Peer ? Peer->connectID : 0;
  std::memcpy(Copy + HeaderSize - sizeof Seed, &Seed, sizeof Seed);
  ENetBuffer Buffer{};
  Buffer.data = Copy;
  Buffer.dataLength = Length;
  return enet_crc32(&Buffer, 1) != Sent;
}

// Sees every datagram before ENet handles it, and only counts: ENet decides as ever.
int ENET_CALLBACK Inspect(ENetHost *Host, ENetEvent *) {
  if (Damaged(*Host)) ++DamagedCounts()[Host];
  return 0;
}

struct TAddressList {
  addrinfo *List = nullptr;
  ~TAddressList() {
    if (List) freeaddrinfo(List);
  }
};

bool Unicast(const sockaddr_in &A) {
  const uint32_t H = ntohl(A.sin_addr.s_addr);
  return H != 0 && H != 0xFFFFFFFFu && (H >> 28) != 0xE;
}

bool Unicast(const sockaddr_in6 &A) {
  return !IN6_IS_ADDR_UNSPECIFIED(&A.sin6_addr) && !IN6_IS_ADDR_MULTICAST(&A.sin6_addr);
}

// Where a join goes: exactly one of V4 and V6 is set (family not 0).
struct TTarget {
  sockaddr_in V4{};
  sockaddr_in6 V6{};
};

TTarget Resolve(const TNetEndpoint &Endpoint) {
  TTarget T;
  if (Endpoint.Kind == TNetAddressKind::IPv4) {
    if (inet_pton(AF_INET, Endpoint.Host.c_str(), &T.V4.sin_addr) != 1) throw ENetError("Unknown host: " + Endpoint.Host);
    T.V4.sin_family = AF_INET;
  } else if (Endpoint.Kind == TNetAddressKind::IPv6) {
    if (inet_pton(AF_INET6, Endpoint.Host.c_str(), &T.V6.sin6_addr) != 1) throw ENetError("Unknown host: " + Endpoint.Host);
    T.V6.sin6_family = AF_INET6;
  } else {
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_DGRAM;
    TAddressList Found;
    if (getaddrinfo(Endpoint.Host.c_str(), nullptr, &Hints, &Found.List) != 0) throw ENetError("Unknown host: " + Endpoint.Host);
    const addrinfo *Chosen = PreferredAddress(Found.List);
    if (!Chosen) throw ENetError("Unknown host: " + Endpoint.Host);
    if (Chosen->ai_family == AF_INET)
      std::memcpy(&T.V4, Chosen->ai_addr, sizeof T.V4);
    else
      std::memcpy(&T.V6, Chosen->ai_addr, sizeof T.V6);
  }
  // An IPv4 address written as IPv6 goes the IPv4 way.
  if (T.V6.sin6_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&T.V6.sin6_addr)) {
    T.V4.sin_family = AF_INET;
    std::memcpy(&T.V4.sin_addr, &T.V6.sin6_addr.s6_addr[12], 4);
    T.V6 = {};
  }
  // A name may resolve to an address no single machine answers for.
  if (T.V4.sin_family == AF_INET ? !Unicast(T.V4) : !Unicast(T.V6))
    throw ENetError("Not the address of one machine: " + Endpoint.Host);
  // A link-local address means something only on one network interface, which an
  // address as typed here cannot name.
  if (T.V6.sin6_family == AF_INET6 && IN6_IS_ADDR_LINKLOCAL(&T.V6.sin6_addr) && T.V6.sin6_scope_id == 0)
    throw ENetError("Cannot join " + FormatEndpoint(Endpoint) + ": a link-local address (fe80::) needs its network interface");
  T.V4.sin_port = T.V6.sin6_port = htons(Endpoint.Port);
  return T;
}

}  // namespace

const addrinfo *PreferredAddress(const addrinfo *Found) {
  const addrinfo *V6 = nullptr;
  for (const addrinfo *A = Found; A; A = A->ai_next) {
    if (A->ai_family == AF_INET && A->ai_addrlen >= sizeof(sockaddr_in)) return A;
    if (A->ai_family == AF_INET6 && A->ai_addrlen >= sizeof(sockaddr_in6) && !V6) V6 = A;
  }
  return V6;
}

struct TEnetTransport::THost {
  ENetHost *Host = nullptr;
  std::unordered_map<uint32_t, ENetPeer *> Peers;  // refers to ENet's own peers
  uint32_t NextPeer = 1;

  // A peer let go that has not yet acknowledged its goodbye. ENet reuses the slot for the
  // next caller, so the slot is the same connection only while all of these are the same
  // (connection numbers alone repeat: ENet seeds them from the clock's second and an address).
  struct TLeaving {
    ENetPeer *Peer;
    uint32_t Id;
    enet_uint32 ConnectId, Host;
    enet_uint16 Port;
    enet_uint32 Since;
    bool Same() const {
      return Peer->state != ENET_PEER_STATE_DISCONNECTED && IdOf(Peer) == Id && Peer->connectID == ConnectId &&
             Peer->address.host == Host && Peer->address.port == Port;
    }
  };
  std::vector<TLeaving> Leaving;

  explicit THost(const ENetAddress *Address, size_t PeerCount) {
    errno = 0;
    Host = enet_host_create(Address, PeerCount, Channels, 0, 0);
    if (!Host) {
      const std::string Why = errno != 0 ? std::strerror(errno) : "the system refused";
      if (Address != nullptr && Address->port != 0)
        throw ENetError("Could not open network port " + std::to_string(Address->port) + ": " + Why);
      throw ENetError("Could not open a network port: " + Why);
    }
    // A match is between two known addresses: no datagram of ours may be a broadcast
    // (ENet allows them by default).
    enet_socket_set_option(Host->socket, ENET_SOCKOPT_BROADCAST, 0);
    // A CRC on every datagram: damaged or foreign datagrams die in ENet, counted.
    Host->checksum = enet_crc32;
    Host->intercept = Inspect;
  }
  ~THost() {
    for (auto &[Id, Peer] : Peers) enet_peer_disconnect_now(Peer, 0);
    enet_host_flush(Host);
    DamagedCounts().erase(Host);
    enet_host_destroy(Host);
  }
  uint32_t Adopt(ENetPeer *Peer) {
    const uint32_t Id = NextPeer++;
    Peer->data = reinterpret_cast<void *>(static_cast<uintptr_t>(Id));
    enet_peer_timeout(Peer, 0, TimeoutMinimum, TimeoutMaximum);
    Peers[Id] = Peer;
    return Id;
  }
  uint16_t Port() const {
    ENetAddress Address{};
    if (enet_socket_get_address(Host->socket, &Address) != 0) return 0;
    return Address.port;
  }
  static uint32_t IdOf(const ENetPeer *Peer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Peer->data)); }
  // Frees the slots of peers let go more than LeavingMs ago that never acknowledged.
  void ForgetLeavers() {
    const enet_uint32 Now = enet_time_get();
    std::erase_if(Leaving, [Now](const TLeaving &L) {
      if (!L.Same()) return true;
      if (Now - L.Since < LeavingMs) return false;  // ENet's ms clock wraps as unsigned
      enet_peer_reset(L.Peer);
      return true;
    });
  }
};

TEnetTransport::TEnetTransport(std::unique_ptr<THost> Host, std::unique_ptr<TNetBridge> Bridge)
    : FHost(std::move(Host)), FBridge(std::move(Bridge)) {}

TEnetTransport::~TEnetTransport() {
  // ENet's goodbyes go out through the bridge before it closes.
  FHost.reset();
  if (FBridge) FBridge->Pump();
}

std::unique_ptr<TEnetTransport> TEnetTransport::Listen(uint16_t Port, bool LoopbackOnly) {
  InitializeEnet();
  ENetAddress Address{};
  Address.host = ENET_HOST_ANY;
  Address.port = Port;
  if (LoopbackOnly) enet_address_set_host_ip(&Address, "127.0.0.1");
  for (int Attempt = 1;; ++Attempt) {
    // One slot for the player, the rest for callers on trial or being turned away.
    auto Host = std::make_unique<THost>(&Address, NetHostSlots);
    std::unique_ptr<TNetBridge> Bridge;
    try {
      Bridge = TNetBridge::Incoming(Host->Port(), LoopbackOnly);
    } catch (const ENetBridgeError &E) {
      // A free IPv4 port may be taken on IPv6: try another for both.
      if (Port == 0 && E.Errno() == EADDRINUSE && Attempt < FreePortAttempts) continue;
      std::fprintf(stderr, "Kelto3D: %s; hosting on IPv4 only\n", E.Message().c_str());
    }
    return std::unique_ptr<TEnetTransport>(new TEnetTransport(std::move(Host), std::move(Bridge)));
  }
}

std::unique_ptr<TEnetTransport> TEnetTransport::Connect(const TNetEndpoint &Endpoint) {
  InitializeEnet();
  const TTarget Target = Resolve(Endpoint);
  ENetAddress Address{};
  std::unique_ptr<THost> Host;
  std::unique_ptr<TNetBridge> Bridge;
  if (Target.V4.sin_family == AF_INET) {
    Address.host = Target.V4.sin_addr.s_addr;  // ENet keeps it in network order
    Address.port = Endpoint.Port;
    Host = std::make_unique<THost>(nullptr, 1);
  } else {
    // ENet on 127.0.0.1 calls the bridge, which calls the host over IPv6.
    ENetAddress Local{};
    enet_address_set_host_ip(&Local, "127.0.0.1");
    Host = std::make_unique<THost>(&Local, 1);
    try {
      Bridge = TNetBridge::Outgoing(Target.V6, Host->Port());
    } catch (const ENetBridgeError &E) {
      throw ENetError("Cannot join " + FormatEndpoint(Endpoint) + ": " + E.Message());
    }
    enet_address_set_host_ip(&Address, "127.0.0.1");
    Address.port = Bridge->LocalPort();
  }
  ENetPeer *Peer = enet_host_connect(Host->Host, &Address, Channels, 0);
  if (!Peer) throw ENetError("Could not start a connection");
  Host->Adopt(Peer);
  auto Transport = std::unique_ptr<TEnetTransport>(new TEnetTransport(std::move(Host), std::move(Bridge)));
  Transport->Flush();  // the first call leaves now
  return Transport;
}

bool TEnetTransport::Service(TNetEvent &Event) {
  if (FBridge) FBridge->Pump();
  FHost->ForgetLeavers();
  ENetEvent E{};
  // enet_host_service sends what is due (resends, acknowledgements) before it reads.
  for (int Batch = 0;; ) {
    const enet_uint32 Before = FHost->Host->totalReceivedPackets;
    if (enet_host_service(FHost->Host, &E, 0) <= 0) {
      // A whole batch read and no event: more may wait (a flood); read on, within bounds.
      if (FHost->Host->totalReceivedPackets - Before < EnetBatch || ++Batch >= BatchesPerService) break;
      if (FBridge) FBridge->Pump();
      continue;
    }
    switch (E.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // Our own call is known already; a caller (in a slot ENet may have used before) is new.
        const auto Known = FHost->Peers.find(THost::IdOf(E.peer));
        const bool Ours = Known != FHost->Peers.end() && Known->second == E.peer;
        Event = {TNetEvent::TKind::Connected, Ours ? Known->first : FHost->Adopt(E.peer), {}};
        return true;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const uint32_t Id = THost::IdOf(E.peer);
        Event = {TNetEvent::TKind::Received, Id, std::vector<uint8_t>(E.packet->data, E.packet->data + E.packet->dataLength)};
        enet_packet_destroy(E.packet);
        if (FHost->Peers.count(Id) == 0) continue;  // a peer we let go
        return true;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const uint32_t Id = THost::IdOf(E.peer);
        E.peer->data = nullptr;
        if (FHost->Peers.erase(Id) == 0) continue;
        Event = {TNetEvent::TKind::Disconnected, Id, {}};
        return true;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  return false;
}

void TEnetTransport::Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery Delivery) {
  const auto Found = FHost->Peers.find(Peer);
  if (Found == FHost->Peers.end()) return;
  const bool Reliable = Delivery == TNetDelivery::Reliable;
  ENetPacket *Packet =
      enet_packet_create(Data.data(), Data.size(), Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
  if (!Packet) return;
  if (enet_peer_send(Found->second, Reliable ? 0 : 1, Packet) < 0) enet_packet_destroy(Packet);
}

void TEnetTransport::Disconnect(uint32_t Peer) {
  const auto Found = FHost->Peers.find(Peer);
  if (Found == FHost->Peers.end()) return;
  enet_peer_disconnect_later(Found->second, 0);
  const ENetPeer &P = *Found->second;
  FHost->Leaving.push_back({Found->second, Peer, P.connectID, P.address.host, P.address.port, enet_time_get()});
  FHost->Peers.erase(Found);
  Flush();
}

void TEnetTransport::Flush() {
  enet_host_flush(FHost->Host);
  if (FBridge) FBridge->Pump();
}

uint64_t TEnetTransport::DroppedDatagrams() const {
  const auto Found = DamagedCounts().find(FHost->Host);
  return (Found == DamagedCounts().end() ? 0 : Found->second) + (FBridge ? FBridge->Dropped() : 0);
}

uint16_t TEnetTransport::Port() const { return FHost->Port(); }

bool TEnetTransport::ListensOnIPv6() const { return FBridge != nullptr; }
