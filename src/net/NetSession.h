// A match between two game programs: both run the same simulation in fixed ticks of game
// time and exchange only their players' steering.
//
// The host (paddle 0, the near end) waits for one player; the joiner (paddle 1, the far
// end) says hello with its protocol and game version. The host refuses another version,
// measures the round trip with a few pings, sizes the input delay from it and sends the
// welcome: level, the shared generator's seed and the delay. From then on each side
// schedules its player's steering LocalDelay ticks ahead (none up to a round trip of
// 280 ms) and sends every input the other side has not acknowledged yet, several ticks a
// packet, so a lost packet is healed by the next. The first LocalDelay ticks have no
// steering on either side.
//
// Rollback: the present (the world as shown) runs at once with our own steering and the
// other side's predicted (its last known input repeated). The confirmed world steps a tick
// only once both inputs for it are known (Step). When a real input differs from the one the
// present was stepped with, the present becomes the confirmed world again and is simulated
// forward to the tick it was at with what is known now. The present runs at most
// NetRollbackTicks ahead of the other side's inputs; beyond that the game waits (a stall)
// as in lockstep, and real time lost in a long stall is not made up. Each side estimates
// how far it runs ahead of the other (from the input packets: how far each is ahead of the
// other's inputs it holds) and slows down while it leads by more than two ticks, so neither
// side keeps waiting at the window's edge.
//
// Every NetTicksPerChecksum confirmed ticks (one second of game time) each side sends a
// checksum of its confirmed world; a mismatch ends the match with "The games went out of step", checksums that
// stop coming through with "The connection is too poor". A peer silent for NetSilenceMs
// ends it with "The other player left", as does its goodbye. Every packet is decoded and
// checked against the session's windows before use; bad ones are dropped and counted.
//
// A waiting host holds against strangers: every caller is on trial until the match starts,
// several at once, each measured on its own. A caller that says no hello within
// NetHelloMs, does not finish the handshake within NetHandshakeMs, sends anything but the
// handshake's packets, or leaves, is let go, and the host waits on; the first caller to
// finish the handshake is the player. Once a match runs the host turns any further caller
// away at its hello ("That game already has two players") and lets a silent one go after
// NetHelloMs.
//
// The session knows nothing of the world: it reaches the simulation through
// TLockstepSimulation. Time comes from the caller as a millisecond clock (wrapping like
// SDL_GetTicks). Main thread only; nothing waits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "net/NetPackets.h"
#include "net/NetTransport.h"

// Game time of one tick, ms.
inline constexpr float NetTickMs = 10;
// Ticks between two checksums: one second of game time.
inline constexpr uint32_t NetTicksPerChecksum = 100;
// A peer heard nothing from for this long has left (ms, real time); a joiner whose host
// has not answered this long after its first poll ends with "No game answered".
inline constexpr uint32_t NetSilenceMs = 5000;
// Host: a caller says its hello within this long of connecting (ms), and is welcomed within
// NetHandshakeMs, or it is let go.
inline constexpr uint32_t NetHelloMs = 2000;
inline constexpr uint32_t NetHandshakeMs = 3500;
// Host: callers on trial at once at most; further ones are let go at once.
inline constexpr size_t NetMaxCallers = NetHostSlots - 1;
// Bounds of the input delay, ticks.
inline constexpr int NetMinDelay = 2, NetMaxDelay = 25;
// Ticks the present may run ahead of the other side's inputs, predicting them: 160 ms of
// game time, the one-way time of a 280 ms round trip with the lockstep delay's two ticks
// for the pace of sending and frames (a link of 250 ms measures up to about 270 with the
// frames' pace in it). Within it a key acts at once; the cost is at most this many ticks
// simulated again in a frame.
inline constexpr int NetRollbackTicks = 16;

// The input delay, in ticks, for the longest round trip measured (ms): the steering must
// reach the other side before it steps that tick, half a round trip away, with two ticks
// to spare for the pace of sending and the frames:
//   Delay = ceil(RoundTrip / (2 NetTickMs)) + 2, within NetMinDelay..NetMaxDelay.
// A round trip measured as 0 ms gives 2 ticks (20 ms), 1 to 20 ms give 3, 300 ms 17;
// from 441 ms on the bound, 25 (250 ms).
int InputDelayForRoundTrip(uint32_t RoundTripMs);

// The local input delay, in ticks, for the match's input delay (InputDelayForRoundTrip):
// what rollback cannot cover, Delay - NetRollbackTicks, at least 0.
int LocalDelayFor(int Delay);

// The simulation both sides run: the confirmed world, stepped once per tick with both
// players' real inputs, and optionally the present, the world as shown, ahead of it.
class TLockstepSimulation {
 public:
  virtual ~TLockstepSimulation() = default;
  // Before tick 0: the match's level (1..99) and the shared generator's state; the present
  // starts as the confirmed world.
  virtual void Begin(int32_t Level, uint32_t Seed) = 0;
  // One confirmed tick of NetTickMs game time; Inputs[0] steers paddle 0 (the host's),
  // Inputs[1] paddle 1 (the joiner's). The inputs are always valid (ValidTickInput).
  virtual void Step(const std::array<TTickInput, 2> &Inputs) = 0;
  // A digest of everything the next confirmed ticks depend on.
  virtual uint64_t Checksum() = 0;

  // The present. A simulation without one leaves these alone and shows the confirmed world.
  // One tick of the present, the other side's input perhaps predicted. Again: the tick is
  // simulated once more after a correction (what it sounds and sparks was heard already).
  virtual void StepPresent(const std::array<TTickInput, 2> &Inputs, bool Again) {}
  // A prediction was wrong: the present becomes the confirmed world as the last Step left it.
  virtual void RestorePresent() {}
  // After RestorePresent, the present has been stepped again up to the tick it was at.
  virtual void PresentCorrected() {}
};

enum class TNetRole { Host, Join };
enum class TNetPhase {
  Waiting,    // host: for a player; joiner: for the host's answer
  Measuring,  // host: timing the round trip of callers that said hello, before a welcome
  Playing,
  Ended,      // EndMessage says why
};

struct TNetSetup {
  std::string Version;  // the game's version (printable, 1..15 characters)
  int32_t Level = 1;    // host: the match's level; joiner: its own choice, for the host to see
  uint32_t Seed = 0;    // host: the shared generator's state at tick 0
  int Delay = 0;        // host: a fixed input delay in ticks, 0 to size it from the round trip
};

struct TNetCounters {
  uint64_t BadPackets = 0;   // undecodable, or failing the session's checks: dropped
  uint64_t BadDatagrams = 0; // damaged, foreign or oversized datagrams the transport dropped
  uint64_t TurnedAway = 0;   // callers refused or dropped while the host had its player
  uint64_t CallersDropped = 0;  // callers let go before a match: late, silent, bad, or too many
  uint64_t StallTicks = 0;   // ticks that waited at least once for the other side's input
  uint64_t SlowedFrames = 0; // frames that ran at half pace because this side led by more than two ticks
  uint64_t PredictedTicks = 0;  // present ticks first stepped with the other side's input predicted
  uint64_t Rollbacks = 0;       // corrections: the present restored and simulated again
  uint64_t ResimulatedTicks = 0;
  uint32_t MostResimulated = 0;  // ticks of the longest correction
  uint64_t ChecksumsCompared = 0;
  uint32_t RoundTripMs = 0;  // the last one measured
  uint32_t LongestRoundTripMs = 0;
  uint32_t DelayRoundTripMs = 0;  // host: the longest before the welcome, which sized the delay
};

// The messages a match ends with, as the player reads them.
inline constexpr const char *NetTextOutOfStep = "The games went out of step";
inline constexpr const char *NetTextPoorConnection = "The connection is too poor";
inline constexpr const char *NetTextLeft = "The other player left";
inline constexpr const char *NetTextBusy = "That game already has two players";
inline constexpr const char *NetTextNoAnswer = "No game answered";
inline constexpr const char *NetTextYouLeft = "You left the match";
// "The other player runs version %s"
std::string NetTextOtherVersion(const std::string &Version, uint16_t Protocol);

class TNetSession {
 public:
  // Transport: listening for the host, connecting for the joiner. The joiner's wait for an
  // answer starts with the first Poll (NowMs only stands in until then).
  TNetSession(TNetRole Role, std::unique_ptr<TNetTransport> Transport, const TNetSetup &Setup, uint32_t NowMs);
  ~TNetSession();

  // Handles every waiting event and the timers, and sends what is due. Call every frame
  // in every phase; Advance calls it too.
  void Poll(uint32_t NowMs);
  // While playing: ElapsedMs more real time to simulate, Local the player's steering now
  // (held for every tick scheduled in this call; clamped to the paddle's speed, unknown
  // flags cleared). Confirms every tick whose inputs are known (Sim.Step), corrects the
  // present when a prediction was wrong, and steps the present through each due tick within
  // the rollback window (Begin first, before tick 0). Returns the present's ticks stepped.
  int Advance(uint32_t NowMs, float ElapsedMs, const TTickInput &Local, TLockstepSimulation &Sim);
  // Says goodbye to the peer; ends the match with NetTextYouLeft.
  void Leave();

  TNetPhase Phase() const { return FPhase; }
  TNetRole Role() const { return FRole; }
  // The paddle this side steers: 0 host, 1 joiner.
  int LocalPaddle() const { return FRole == TNetRole::Host ? 0 : 1; }
  // Why the match ended; empty before.
  const std::string &EndMessage() const { return FEndMessage; }
  // Host: why the last caller was refused (the host goes on waiting); empty if none was.
  const std::string &Notice() const { return FNotice; }
  // Valid once playing.
  int32_t Level() const { return FLevel; }
  uint32_t Seed() const { return FSeed; }
  int Delay() const { return FDelay; }
  // Ticks our steering waits before it acts (0 while rollback covers the round trip).
  int LocalDelay() const { return FLocalDelay; }
  // The next tick of the present to step.
  uint32_t Tick() const { return FTick; }
  // The next tick to confirm: every tick before it was stepped with both real inputs.
  uint32_t ConfirmedTick() const { return FConfirmed; }
  // Our estimate of how many ticks this side's present runs ahead of the other side's.
  int Lead() const { return FLead; }
  const TNetCounters &Counters() const { return FCounters; }

 private:
  void Handle(const TNetEvent &Event, uint32_t NowMs);
  void HandleStranger(const TNetEvent &Event);
  void HandleCaller(const TNetEvent &Event, uint32_t NowMs);
  void PollCallers(uint32_t NowMs);
  void DropCaller(uint32_t Peer);
  void Welcome(uint32_t Peer, uint32_t NowMs);
  void HandlePacket(const TNetPacket &Packet, uint32_t NowMs);
  void HandleWelcome(const TNetWelcome &Welcome, uint32_t NowMs);
  void HandleInput(const TNetInput &Input);
  void HandleChecksum(const TNetChecksum &Checksum);
  void StartPlaying(uint32_t NowMs);
  void SendInputs(uint32_t NowMs);
  void CompareChecksums();
  void Confirm(TLockstepSimulation &Sim);
  TTickInput RemoteFor(uint32_t Tick) const;
  std::array<TTickInput, 2> Pair(const TTickInput &Mine, const TTickInput &Theirs) const;
  void Send(const TNetPacket &Packet, TNetDelivery Delivery);
  void SendTo(uint32_t Peer, const TNetPacket &Packet, TNetDelivery Delivery);
  void End(const std::string &Message);
  void Bad() { ++FCounters.BadPackets; }

  TNetRole FRole;
  std::unique_ptr<TNetTransport> FTransport;
  TNetSetup FSetup;
  TNetPhase FPhase = TNetPhase::Waiting;
  std::string FEndMessage, FNotice;
  TNetCounters FCounters;

  uint32_t FPeer = 0;       // the transport's number of the other player; 0: none yet
  uint32_t FLastHeard = 0;  // ms: the last valid packet from FPeer (or the first poll)
  bool FPolled = false;     // the first Poll has come (the clocks start there)
  uint32_t FLastPoll = 0;   // ms
  std::map<uint32_t, uint32_t> FStrangers;  // host: callers while a match runs, and when they came
  // Host, before the match: callers on trial, by the transport's number.
  struct TCaller {
    uint32_t Since = 0;      // ms: connected
    bool Hello = false;      // said a good hello; being measured
    uint32_t HelloAt = 0;    // ms
    uint32_t LastPing = 0;   // ms
    int Pongs = 0;           // round trips timed
    uint32_t LongestRoundTripMs = 0;
  };
  std::map<uint32_t, TCaller> FCallers;
  uint32_t FLastPing = 0;   // ms, while playing

  int32_t FLevel = 1;
  uint32_t FSeed = 0;
  int FDelay = 0;
  int FLocalDelay = 0;
  bool FBegun = false;
  float FBudget = 0;  // ms of real time not yet simulated

  uint32_t FTick = 0;       // the present's next tick
  uint32_t FConfirmed = 0;  // the confirmed world's next tick, at most FTick
  // Our inputs for ticks FLocalBase.. (kept until both confirmed and acknowledged).
  std::deque<TTickInput> FLocal;
  uint32_t FLocalBase = 0;
  // The other side's inputs for ticks FRemoteBase.. (kept until confirmed).
  std::deque<TTickInput> FRemote;
  uint32_t FRemoteBase = 0;
  TTickInput FLastRemote;   // the newest of the other side's inputs: the prediction
  // The other side's inputs the present was stepped with, for ticks FConfirmed..FTick.
  std::deque<TTickInput> FUsed;
  int FPeerAhead = 0;       // in the newest input packet: its inputs' end less ours it held
  int FLead = 0;
  uint32_t FPeerHas = 0;  // the peer holds our inputs before this tick
  uint32_t FLastInputSent = 0;
  bool FInputsChanged = false;
  bool FStalled = false;  // the current tick has already waited
  // Checksums after confirmed ticks not yet matched with the other side's.
  std::map<uint32_t, uint64_t> FMine, FTheirs;
  uint32_t FLastMine = 0;  // the tick of our newest checksum
};
