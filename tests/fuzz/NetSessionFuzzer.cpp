// Arbitrary packets into a lockstep session, host or joiner, from its player and from
// strangers, with time passing between them: the session neither crashes nor hangs, hands
// its simulation only valid inputs in tick order, and everything it sends decodes.
//
// The first byte chooses the role, whether the handshake is played first (so that most runs
// reach a match in play), and the delay. Then records follow: a length byte (bit 7: from a
// stranger), a byte of milliseconds to let pass, and the packet's bytes. An honest peer
// answers pings and acknowledges in between, so the session keeps stepping.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>

#include "net/NetSession.h"

namespace {

// The wire: what the fuzzer feeds in, and a check on what the session sends out.
class TFakeTransport : public TNetTransport {
 public:
  bool Service(TNetEvent &Event) override {
    if (Events.empty()) return false;
    Event = std::move(Events.front());
    Events.pop_front();
    return true;
  }
  void Send(uint32_t Peer, std::span<const uint8_t> Data, TNetDelivery) override {
    const auto Packet = DecodePacket(Data);
    if (!Packet) std::abort();  // the session sent something that does not decode
    if (Peer != 1) return;
    // The honest side of the player: pongs for pings, and its own inputs for ticks the
    // session has acknowledged.
    if (const auto *Ping = std::get_if<TNetPing>(&*Packet)) Push(1, EncodePacket(TNetPong{Ping->Stamp}));
    if (const auto *Input = std::get_if<TNetInput>(&*Packet)) {
      TNetInput Answer;
      Answer.FirstTick = Input->Received;
      Answer.Received = Input->FirstTick + static_cast<uint32_t>(Input->Inputs.size());
      for (uint32_t i = 0; i < 4; ++i) Answer.Inputs.push_back({0.001f * static_cast<float>((Answer.FirstTick + i) % 7), 0, 0});
      LastHonest = EncodePacket(Answer);
    }
  }
  void Disconnect(uint32_t) override {}
  void Flush() override {}
  void Push(uint32_t Peer, std::vector<uint8_t> Bytes) {
    Events.push_back({TNetEvent::TKind::Received, Peer, std::move(Bytes)});
  }
  std::deque<TNetEvent> Events;
  std::vector<uint8_t> LastHonest;
};

class TCountingSimulation : public TLockstepSimulation {
 public:
  void Begin(int32_t Level, uint32_t) override {
    if (Begun || Level < NetMinLevel || Level > NetMaxLevel) std::abort();
    Begun = true;
  }
  void Step(const std::array<TTickInput, 2> &Inputs) override {
    if (!Begun || !ValidTickInput(Inputs[0]) || !ValidTickInput(Inputs[1])) std::abort();
    ++Ticks;
  }
  uint64_t Checksum() override { return Ticks; }
  // The present: valid inputs, never restored behind the confirmed ticks' world, stepped
  // again only after a restore.
  void StepPresent(const std::array<TTickInput, 2> &Inputs, bool Again) override {
    if (!Begun || !ValidTickInput(Inputs[0]) || !ValidTickInput(Inputs[1]) || (Again && !Restored)) std::abort();
    ++Present;
  }
  void RestorePresent() override {
    Present = Ticks;
    Restored = true;
  }
  void PresentCorrected() override { Restored = false; }
  bool Begun = false, Restored = false;
  uint64_t Ticks = 0;    // confirmed
  uint64_t Present = 0;  // the present's tick
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t Options = Data[0];
  const TNetRole Role = (Options & 1) ? TNetRole::Join : TNetRole::Host;
  const bool Handshake = (Options & 2) != 0;
  auto Owned = std::make_unique<TFakeTransport>();
  TFakeTransport &Wire = *Owned;
  TNetSetup Setup;
  Setup.Version = "1.0.1";
  Setup.Level = 5;
  Setup.Delay = (Options >> 2) & 31;
  uint32_t Now = 1000;
  TNetSession Session(Role, std::move(Owned), Setup, Now);
  TCountingSimulation Sim;

  Wire.Events.push_back({TNetEvent::TKind::Connected, 1, {}});
  if (Handshake) {
    if (Role == TNetRole::Host)
      Wire.Push(1, EncodePacket(TNetHello{NetProtocolVersion, "1.0.1", 3}));
    else
      Wire.Push(1, EncodePacket(TNetWelcome{NetProtocolVersion, "1.0.1", 7, static_cast<uint8_t>(NetMinDelay + Options % 8), 99}));
  }
  size_t At = 1;
  bool StrangerCalled = false;
  uint64_t LastTicks = 0;
  while (At + 2 <= Size && Session.Phase() != TNetPhase::Ended) {
    const uint8_t Head = Data[At];
    const size_t Length = std::min<size_t>(Head & 0x7F, Size - At - 2);
    const uint32_t Peer = (Head & 0x80) ? 2 : 1;
    const uint8_t Elapsed = Data[At + 1];
    Now += Elapsed;
    if (Peer == 2 && !StrangerCalled) {
      Wire.Events.push_back({TNetEvent::TKind::Connected, 2, {}});
      StrangerCalled = true;
    }
    Wire.Push(Peer, std::vector<uint8_t>(Data + At + 2, Data + At + 2 + Length));
    At += 2 + Length;
    if (!Wire.LastHonest.empty()) Wire.Push(1, Wire.LastHonest);
    Session.Advance(Now, static_cast<float>(Elapsed), {0.01f, -0.01f, NetInputServe}, Sim);
    if (Sim.Ticks < LastTicks || Sim.Ticks != Session.ConfirmedTick() || Sim.Present != Session.Tick() ||
        Session.ConfirmedTick() > Session.Tick() || Session.Tick() - Session.ConfirmedTick() > uint32_t{NetRollbackTicks})
      std::abort();
    LastTicks = Sim.Ticks;
  }
  Session.Leave();
  return 0;
}
