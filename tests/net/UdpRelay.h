// A UDP relay on 127.0.0.1 that stands for a poor network between two peers: every
// datagram is held for a random 20 to 150 ms (so they overtake each other), 2 % are lost
// and 2 % arrive twice, all drawn from one seed. The relay forwards between the first
// address that sends to it and a fixed target port; anything else is not relayed.
//
// Single-threaded: the test pumps it between its other work. Sockets are non-blocking and
// closed by the destructor.
#pragma once

#include <chrono>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include <netinet/in.h>

struct TImpairment {
  int MinDelayMs = 20;
  int MaxDelayMs = 150;
  double Loss = 0.02;
  double Duplicate = 0.02;
};

class TUdpRelay {
 public:
  using TClock = std::chrono::steady_clock;
  // Relays to 127.0.0.1:TargetPort.
  TUdpRelay(uint16_t TargetPort, const TImpairment &Impairment, uint32_t Seed);
  ~TUdpRelay();
  TUdpRelay(const TUdpRelay &) = delete;
  TUdpRelay &operator=(const TUdpRelay &) = delete;

  // The port peers send to, on 127.0.0.1.
  uint16_t Port() const { return FPort; }
  // Reads every waiting datagram and sends every one whose time has come.
  void Pump();

  long Forwarded = 0;  // datagrams sent on, duplicates included
  long Dropped = 0;
  long Duplicated = 0;
  long Overtaken = 0;  // sent on after a datagram that arrived later in the same direction

 private:
  struct THeld {
    TClock::time_point Due;
    long Sequence;
    bool ToTarget;
    std::vector<uint8_t> Bytes;
    bool operator>(const THeld &Other) const { return Due > Other.Due; }
  };
  void Read(int Socket, bool ToTarget);

  int FFront = -1;  // faces the joining peer
  int FBack = -1;   // faces the target
  uint16_t FPort = 0;
  sockaddr_in FTarget{};
  sockaddr_in FClient{};
  bool FHasClient = false;
  TImpairment FImpairment;
  std::mt19937 FRandom;
  std::priority_queue<THeld, std::vector<THeld>, std::greater<>> FHeld;
  long FSequence = 0;
  long FLastSent[2] = {-1, -1};
};
