/*
 * Relays datagrams between two non-blocking loopback sockets: the front one faces whoever first
 * sends to it, the back one faces the target port. Pump first drains both sockets through Read,
 * which drops or doubles each datagram by draw and queues every copy with its own random due time.
 * It then sends every copy whose time has come, earliest first, and counts arrivals out of order.
 */
#include "UdpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Binding port 0 lets the system pick a free port, read back through getsockname. Non-blocking
// matters: Read loops until recvfrom fails.
int LoopbackSocket(uint16_t &Port) {
  const int S = socket(AF_INET, SOCK_DGRAM, 0);
  if (S < 0) throw std::runtime_error("relay: no socket");
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;
  if (bind(S, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0) {
    close(S);
    throw std::runtime_error("relay: bind failed");
  }
  socklen_t Length = sizeof A;
  getsockname(S, reinterpret_cast<sockaddr *>(&A), &Length);
  Port = ntohs(A.sin_port);
  fcntl(S, F_SETFL, fcntl(S, F_GETFL) | O_NONBLOCK);
  return S;
}

}  // namespace

TUdpRelay::TUdpRelay(uint16_t TargetPort, const TImpairment &Impairment, uint32_t Seed)
    : FImpairment(Impairment), FRandom(Seed) {
  uint16_t BackPort = 0;
  FFront = LoopbackSocket(FPort);
  FBack = LoopbackSocket(BackPort);
  FTarget.sin_family = AF_INET;
  FTarget.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  FTarget.sin_port = htons(TargetPort);
}

TUdpRelay::~TUdpRelay() {
  close(FFront);
  close(FBack);
}

// One uniform draw decides loss, another duplication, and one per copy sets its delay, all from
// FRandom, so a seed replays the same choices only for the same traffic.
void TUdpRelay::Read(int Socket, bool ToTarget) {
  uint8_t Buffer[65536];
  for (;;) {
    sockaddr_in From{};
    socklen_t Length = sizeof From;
    const ssize_t Got = recvfrom(Socket, Buffer, sizeof Buffer, 0, reinterpret_cast<sockaddr *>(&From), &Length);
    // An empty non-blocking socket fails here, which ends the drain.
    if (Got < 0) return;
    if (ToTarget) {
      if (!FHasClient) {
        FClient = From;
        FHasClient = true;
      } else if (From.sin_port != FClient.sin_port || From.sin_addr.s_addr != FClient.sin_addr.s_addr) {
        continue;
      }
    } else if (From.sin_port != FTarget.sin_port) {
      continue;
    }
    if (std::uniform_real_distribution<double>(0, 1)(FRandom) < FImpairment.Loss) {
      ++Dropped;
      continue;
    }
    const int Copies = std::uniform_real_distribution<double>(0, 1)(FRandom) < FImpairment.Duplicate ? 2 : 1;
    if (Copies == 2) ++Duplicated;
    // Both copies share one sequence, so a duplicate never counts as overtaken.
    const long Sequence = FSequence++;
    for (int i = 0; i < Copies; ++i) {
      const int Delay = std::uniform_int_distribution<int>(FImpairment.MinDelayMs, FImpairment.MaxDelayMs)(FRandom);
      FHeld.push({TClock::now() + std::chrono::milliseconds(Delay), Sequence, ToTarget,
                  std::vector<uint8_t>(Buffer, Buffer + Got)});
    }
  }
}

void TUdpRelay::Pump() {
  Read(FFront, true);
  Read(FBack, false);
  const auto Now = TClock::now();
  while (!FHeld.empty() && FHeld.top().Due <= Now) {
    const THeld &H = FHeld.top();
    if (H.ToTarget) {
      sendto(FBack, H.Bytes.data(), H.Bytes.size(), 0, reinterpret_cast<const sockaddr *>(&FTarget), sizeof FTarget);
    } else if (FHasClient) {
      sendto(FFront, H.Bytes.data(), H.Bytes.size(), 0, reinterpret_cast<const sockaddr *>(&FClient), sizeof FClient);
    }
    long &Last = FLastSent[H.ToTarget ? 1 : 0];
    // If sequence 5 went out before 3 in one direction, sending 3 counts as overtaken.
    if (H.Sequence < Last) ++Overtaken;
    Last = std::max(Last, H.Sequence);
    ++Forwarded;
    FHeld.pop();
  }
}
