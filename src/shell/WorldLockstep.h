// The game system as one side's world in a network match (net/NetSession.h): a tick is one
// frame of NetTickMs game time with both paddles' steering while a point of the match runs;
// either player's serve flag starts the next point once one is over, also when the demo has
// taken over between points. Each match starts from a fresh world made from its setup alone;
// the checksum is the whole world's (TWorld::Checksum).
// The world is GlobalSystem at every call, so whoever installs another system (a rebuilt
// window, a test with two worlds) steps that one. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "net/NetSession.h"

class TWorldLockstep : public TLockstepSimulation {
 public:
  void Begin(int32_t Level, uint32_t Seed) override;
  void Step(const std::array<TTickInput, 2> &Inputs) override;
  uint64_t Checksum() override;
};
