#include "net/NetTransport.h"

#include <enet/enet.h>

#include <cstdint>

namespace {

constexpr size_t Channels = 2;  // 0 reliable, 1 unreliable
// ENet drops a peer whose reliable packets go unacknowledged this long (ms, at least /
// at most); the session's own 5 s silence rule ends a match first.
constexpr enet_uint32 TimeoutMinimum = 10000, TimeoutMaximum = 20000;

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

}  // namespace

struct TEnetTransport::THost {
  ENetHost *Host = nullptr;
  std::unordered_map<uint32_t, ENetPeer *> Peers;  // refers to ENet's own peers
  uint32_t NextPeer = 1;

  explicit THost(const ENetAddress *Address, size_t PeerCount) {
    Host = enet_host_create(Address, PeerCount, Channels, 0, 0);
    if (!Host) throw ENetError("Could not open a network port");
    // A match is between two known addresses: no datagram of ours may be a broadcast
    // (ENet allows them by default).
    enet_socket_set_option(Host->socket, ENET_SOCKOPT_BROADCAST, 0);
    // A CRC on every datagram: damaged or foreign datagrams die in ENet.
    Host->checksum = enet_crc32;
  }
  ~THost() {
    for (auto &[Id, Peer] : Peers) enet_peer_disconnect_now(Peer, 0);
    enet_host_flush(Host);
    enet_host_destroy(Host);
  }
  uint32_t Adopt(ENetPeer *Peer) {
    const uint32_t Id = NextPeer++;
    Peer->data = reinterpret_cast<void *>(static_cast<uintptr_t>(Id));
    enet_peer_timeout(Peer, 0, TimeoutMinimum, TimeoutMaximum);
    Peers[Id] = Peer;
    return Id;
  }
  static uint32_t IdOf(const ENetPeer *Peer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Peer->data)); }
};

TEnetTransport::TEnetTransport(std::unique_ptr<THost> Host) : FHost(std::move(Host)) {}
TEnetTransport::~TEnetTransport() = default;

std::unique_ptr<TEnetTransport> TEnetTransport::Listen(uint16_t Port, bool LoopbackOnly) {
  InitializeEnet();
  ENetAddress Address{};
  Address.host = ENET_HOST_ANY;
  Address.port = Port;
  if (LoopbackOnly) enet_address_set_host_ip(&Address, "127.0.0.1");
  // One slot for the player, one to turn a second caller away with a reason.
  auto Host = std::make_unique<THost>(&Address, 2);
  return std::unique_ptr<TEnetTransport>(new TEnetTransport(std::move(Host)));
}

std::unique_ptr<TEnetTransport> TEnetTransport::Connect(const TNetEndpoint &Endpoint) {
  if (Endpoint.Kind == TNetAddressKind::IPv6)
    throw ENetError("Cannot join " + FormatEndpoint(Endpoint) + ": this game's network library speaks IPv4 only");
  InitializeEnet();
  ENetAddress Address{};
  Address.port = Endpoint.Port;
  const int Found = Endpoint.Kind == TNetAddressKind::IPv4 ? enet_address_set_host_ip(&Address, Endpoint.Host.c_str())
                                                            : enet_address_set_host(&Address, Endpoint.Host.c_str());
  if (Found != 0) throw ENetError("Unknown host: " + Endpoint.Host);
  // A name may resolve to an address no single machine answers for.
  if (Address.host == ENET_HOST_ANY || Address.host == ENET_HOST_BROADCAST)
    throw ENetError("Not the address of one machine: " + Endpoint.Host);
  auto Host = std::make_unique<THost>(nullptr, 1);
  ENetPeer *Peer = enet_host_connect(Host->Host, &Address, Channels, 0);
  if (!Peer) throw ENetError("Could not start a connection");
  Host->Adopt(Peer);
  return std::unique_ptr<TEnetTransport>(new TEnetTransport(std::move(Host)));
}

bool TEnetTransport::Service(TNetEvent &Event) {
  ENetEvent E{};
  // enet_host_service sends what is due (resends, acknowledgements) before it reads.
  while (enet_host_service(FHost->Host, &E, 0) > 0) {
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
  FHost->Peers.erase(Found);
  enet_host_flush(FHost->Host);
}

void TEnetTransport::Flush() { enet_host_flush(FHost->Host); }

uint16_t TEnetTransport::Port() const {
  ENetAddress Address{};
  if (enet_socket_get_address(FHost->Host->socket, &Address) != 0) return 0;
  return Address.port;
}
