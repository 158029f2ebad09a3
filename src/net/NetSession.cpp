#include "net/NetSession.h"

#include <algorithm>
#include <cmath>

namespace {

// Measuring: pings this often (ms) until this many pongs came back, or for at most
// MeasureMs with at least one.
constexpr uint32_t MeasurePingMs = 50;
constexpr int MeasurePongs = 5;
constexpr uint32_t MeasureMs = 1000;
// While playing: a ping this often (ms), and our inputs at least this often even when
// nothing new is scheduled (acknowledgements, resends).
constexpr uint32_t PlayPingMs = 500;
constexpr uint32_t InputResendMs = 10;
// Real time a stall may bank for catching up afterwards, ms; the rest is lost.
constexpr float MaxBudgetMs = 100;
// A checksum of ours not matched by the other side's more than this many ticks later (looked
// at with every checksum, once a second) means the other side's checksums do not come
// through: the connection is too poor for a match (a checksum that came and differs is
// what "out of step" means).
constexpr uint32_t ChecksumOverdueTicks = 1000;

bool Elapsed(uint32_t NowMs, uint32_t SinceMs, uint32_t Ms) { return static_cast<uint32_t>(NowMs - SinceMs) >= Ms; }

TTickInput Clamped(const TTickInput &In) {
  const auto Axis = [](float V) { return std::isnan(V) ? 0.0f : std::clamp(V, -NetSteeringBound, NetSteeringBound); };
  return {Axis(In.X), Axis(In.Y), static_cast<uint8_t>(In.Flags & NetInputKnownFlags)};
}

}  // namespace

int InputDelayForRoundTrip(uint32_t RoundTripMs) {
  const auto TwoTicks = static_cast<uint32_t>(2 * NetTickMs);
  const auto Ticks = static_cast<int>((std::min<uint32_t>(RoundTripMs, 100000) + TwoTicks - 1) / TwoTicks) + 2;
  return std::clamp(Ticks, NetMinDelay, NetMaxDelay);
}

int LocalDelayFor(int Delay) { return std::max(0, Delay - NetRollbackTicks); }

std::string NetTextOtherVersion(const std::string &Version, uint16_t Protocol) {
  std::string Text = "The other player runs version " + Version;
  if (Protocol != NetProtocolVersion) Text += " (network protocol " + std::to_string(Protocol) + ")";
  return Text;
}

TNetSession::TNetSession(TNetRole Role, std::unique_ptr<TNetTransport> Transport, const TNetSetup &Setup,
                         uint32_t NowMs)
    : FRole(Role), FTransport(std::move(Transport)), FSetup(Setup), FLastHeard(NowMs) {
  if (!ValidNetVersion(Setup.Version)) throw ENetError("The game's version cannot be sent: " + Setup.Version);
  FLevel = std::clamp(Setup.Level, NetMinLevel, NetMaxLevel);
  FSetup.Level = FLevel;
  FSeed = Setup.Seed;
}

TNetSession::~TNetSession() {
  if (FPhase != TNetPhase::Ended && FPeer != 0) Leave();
}

void TNetSession::Send(const TNetPacket &Packet, TNetDelivery Delivery) { SendTo(FPeer, Packet, Delivery); }

void TNetSession::SendTo(uint32_t Peer, const TNetPacket &Packet, TNetDelivery Delivery) {
  if (Peer == 0) return;
  const std::vector<uint8_t> Bytes = EncodePacket(Packet);
  FTransport->Send(Peer, Bytes, Delivery);
}

void TNetSession::End(const std::string &Message) {
  if (FPhase == TNetPhase::Ended) return;
  FPhase = TNetPhase::Ended;
  FEndMessage = Message;
  if (FPeer != 0) FTransport->Disconnect(FPeer);
  FPeer = 0;
}

void TNetSession::Leave() {
  if (FPhase == TNetPhase::Ended) return;
  Send(TNetBye{TNetByeReason::Quit}, TNetDelivery::Reliable);
  End(NetTextYouLeft);
}

void TNetSession::Poll(uint32_t NowMs) {
  if (!FPolled) {
    // The clocks start with the first frame that polls: a match started from the command
    // line (before its window opens) and one from the menu wait alike.
    FPolled = true;
    FLastHeard = NowMs;
    for (auto &[Peer, Caller] : FCallers) Caller.Since = Caller.LastPing = NowMs;
  } else if (FPhase == TNetPhase::Playing && Elapsed(NowMs, FLastPoll, NetSilenceMs)) {
    // This game did not run for that long (stopped, or held by the system): the other side
    // has let it go by now, whatever of theirs still waits in the socket.
    FLastPoll = NowMs;
    End(NetTextLeft);
    return;
  }
  FLastPoll = NowMs;
  TNetEvent Event;
  while (FPhase != TNetPhase::Ended && FTransport->Service(Event)) Handle(Event, NowMs);
  FCounters.BadDatagrams = FTransport->DroppedDatagrams();
  if (FPhase == TNetPhase::Ended) return;

  // Callers the host will not take, silent for too long.
  for (auto It = FStrangers.begin(); It != FStrangers.end();) {
    if (Elapsed(NowMs, It->second, NetHelloMs)) {
      FTransport->Disconnect(It->first);
      ++FCounters.TurnedAway;
      It = FStrangers.erase(It);
    } else {
      ++It;
    }
  }

  if (FRole == TNetRole::Host && FPhase != TNetPhase::Playing) {
    // A waiting host never ends by itself: callers come and go.
    PollCallers(NowMs);
  } else if (Elapsed(NowMs, FLastHeard, NetSilenceMs)) {
    End(FPhase == TNetPhase::Waiting ? NetTextNoAnswer : NetTextLeft);
    return;
  }
  if (FPhase == TNetPhase::Playing) {
    if (Elapsed(NowMs, FLastPing, PlayPingMs)) {
      FLastPing = NowMs;
      Send(TNetPing{NowMs}, TNetDelivery::Unreliable);
    }
    SendInputs(NowMs);
  }
  FTransport->Flush();
}

void TNetSession::Handle(const TNetEvent &Event, uint32_t NowMs) {
  if (FRole == TNetRole::Join) {
    if (Event.Peer != FPeer || FPeer == 0) {
      // The joiner's only peer is the host it called. Its machine answering is no answer
      // from a game yet: the wait goes on until the welcome.
      if (Event.Kind == TNetEvent::TKind::Connected && FPeer == 0 && FPhase == TNetPhase::Waiting) {
        FPeer = Event.Peer;
        Send(TNetHello{NetProtocolVersion, FSetup.Version, FSetup.Level}, TNetDelivery::Reliable);
      } else if (Event.Kind == TNetEvent::TKind::Disconnected && FPeer == 0) {
        End(NetTextNoAnswer);
      }
      return;
    }
  } else if (FPhase != TNetPhase::Playing) {
    HandleCaller(Event, NowMs);
    return;
  } else if (Event.Peer != FPeer) {
    if (Event.Kind == TNetEvent::TKind::Connected)
      FStrangers[Event.Peer] = NowMs;
    else
      HandleStranger(Event);
    return;
  }

  switch (Event.Kind) {
    case TNetEvent::TKind::Connected:
      return;
    case TNetEvent::TKind::Disconnected:
      FPeer = 0;
      // A host that let the joiner go before its welcome (too slow, or busy) never answered.
      End(FPhase == TNetPhase::Waiting ? NetTextNoAnswer : NetTextLeft);
      return;
    case TNetEvent::TKind::Received:
      break;
  }
  const std::optional<TNetPacket> Packet = DecodePacket(Event.Data);
  if (!Packet) {
    Bad();
    return;
  }
  FLastHeard = NowMs;
  HandlePacket(*Packet, NowMs);
}

void TNetSession::HandleStranger(const TNetEvent &Event) {
  const auto Found = FStrangers.find(Event.Peer);
  if (Found == FStrangers.end()) return;
  if (Event.Kind == TNetEvent::TKind::Disconnected) {
    FStrangers.erase(Found);
    ++FCounters.TurnedAway;
    return;
  }
  const std::optional<TNetPacket> Packet = DecodePacket(Event.Data);
  if (!Packet || !std::holds_alternative<TNetHello>(*Packet)) {
    Bad();
  } else {
    const std::vector<uint8_t> Bytes = EncodePacket(TNetRefuse{TNetRefusal::Busy, FSetup.Version});
    FTransport->Send(Event.Peer, Bytes, TNetDelivery::Reliable);
  }
  // One packet is all a caller gets to send before it is let go.
  FTransport->Disconnect(Event.Peer);
  FStrangers.erase(Found);
  ++FCounters.TurnedAway;
}

void TNetSession::HandleCaller(const TNetEvent &Event, uint32_t NowMs) {
  const auto Found = FCallers.find(Event.Peer);
  switch (Event.Kind) {
    case TNetEvent::TKind::Connected:
      if (FCallers.size() >= NetMaxCallers) {
        FTransport->Disconnect(Event.Peer);
        ++FCounters.CallersDropped;
      } else {
        TCaller &Caller = FCallers[Event.Peer];
        Caller.Since = Caller.LastPing = NowMs;
      }
      return;
    case TNetEvent::TKind::Disconnected:
      if (Found != FCallers.end()) FCallers.erase(Found);
      return;
    case TNetEvent::TKind::Received:
      break;
  }
  if (Found == FCallers.end()) return;
  TCaller &Caller = Found->second;
  const std::optional<TNetPacket> Packet = DecodePacket(Event.Data);
  if (!Packet) {
    Bad();
    DropCaller(Event.Peer);
    return;
  }
  if (const auto *Hello = std::get_if<TNetHello>(&*Packet); Hello && !Caller.Hello) {
    if (Hello->Protocol != NetProtocolVersion || Hello->Version != FSetup.Version) {
      SendTo(Event.Peer, TNetRefuse{TNetRefusal::Version, FSetup.Version}, TNetDelivery::Reliable);
      FNotice = NetTextOtherVersion(Hello->Version, Hello->Protocol);
      FTransport->Disconnect(Event.Peer);
      FCallers.erase(Found);
      return;
    }
    Caller.Hello = true;
    Caller.HelloAt = Caller.LastPing = NowMs;
    SendTo(Event.Peer, TNetPing{NowMs}, TNetDelivery::Unreliable);
  } else if (const auto *Pong = std::get_if<TNetPong>(&*Packet); Pong && Caller.Hello) {
    // Only a stamp of ours from the last few seconds times a round trip.
    const uint32_t RoundTrip = NowMs - Pong->Stamp;
    if (RoundTrip > NetHandshakeMs) {
      Bad();
      DropCaller(Event.Peer);
      return;
    }
    Caller.LongestRoundTripMs = std::max(Caller.LongestRoundTripMs, RoundTrip);
    ++Caller.Pongs;
  } else if (std::holds_alternative<TNetBye>(*Packet)) {
    FTransport->Disconnect(Event.Peer);  // a joiner that gave up waiting
    FCallers.erase(Found);
  } else {
    // Nothing else belongs in a handshake: a second hello, an input, a pong before the hello.
    Bad();
    DropCaller(Event.Peer);
  }
}

void TNetSession::DropCaller(uint32_t Peer) {
  FTransport->Disconnect(Peer);
  FCallers.erase(Peer);
  ++FCounters.CallersDropped;
}

void TNetSession::PollCallers(uint32_t NowMs) {
  bool Measuring = false;
  for (auto It = FCallers.begin(); It != FCallers.end();) {
    const uint32_t Peer = It->first;
    TCaller &Caller = It->second;
    ++It;  // Caller may be let go below
    if (Elapsed(NowMs, Caller.Since, Caller.Hello ? NetHandshakeMs : NetHelloMs)) {
      DropCaller(Peer);
      continue;
    }
    if (!Caller.Hello) continue;
    const bool Enough = Caller.Pongs >= MeasurePongs || (Caller.Pongs > 0 && Elapsed(NowMs, Caller.HelloAt, MeasureMs));
    if (Enough) {
      Welcome(Peer, NowMs);
      return;
    }
    Measuring = true;
    if (Elapsed(NowMs, Caller.LastPing, MeasurePingMs)) {
      Caller.LastPing = NowMs;
      SendTo(Peer, TNetPing{NowMs}, TNetDelivery::Unreliable);
    }
  }
  FPhase = Measuring ? TNetPhase::Measuring : TNetPhase::Waiting;
}

void TNetSession::Welcome(uint32_t Peer, uint32_t NowMs) {
  const TCaller Caller = FCallers.at(Peer);
  FCallers.erase(Peer);
  FPeer = Peer;
  FLastHeard = NowMs;
  FCounters.DelayRoundTripMs = FCounters.LongestRoundTripMs = FCounters.RoundTripMs = Caller.LongestRoundTripMs;
  FDelay = FSetup.Delay > 0 ? std::clamp(FSetup.Delay, NetMinDelay, NetMaxDelay) : InputDelayForRoundTrip(Caller.LongestRoundTripMs);
  Send(TNetWelcome{NetProtocolVersion, FSetup.Version, FLevel, static_cast<uint8_t>(FDelay), FSeed}, TNetDelivery::Reliable);
  // The others on trial are too late: a game that said hello is told why.
  for (const auto &[Other, Trial] : FCallers) {
    if (Trial.Hello) SendTo(Other, TNetRefuse{TNetRefusal::Busy, FSetup.Version}, TNetDelivery::Reliable);
    FTransport->Disconnect(Other);
    ++FCounters.TurnedAway;
  }
  FCallers.clear();
  StartPlaying(NowMs);
}

void TNetSession::HandlePacket(const TNetPacket &Packet, uint32_t NowMs) {
  if (const auto *Ping = std::get_if<TNetPing>(&Packet)) {
    Send(TNetPong{Ping->Stamp}, TNetDelivery::Unreliable);
  } else if (const auto *Pong = std::get_if<TNetPong>(&Packet)) {
    // Only a stamp of ours from the last few seconds times a round trip.
    const uint32_t RoundTrip = NowMs - Pong->Stamp;
    if (FPhase == TNetPhase::Waiting || RoundTrip > NetSilenceMs) {
      Bad();
      return;
    }
    FCounters.RoundTripMs = RoundTrip;
    FCounters.LongestRoundTripMs = std::max(FCounters.LongestRoundTripMs, RoundTrip);
  } else if (std::holds_alternative<TNetHello>(Packet)) {
    Bad();  // the host takes hellos from callers only, before a match
  } else if (const auto *Welcome = std::get_if<TNetWelcome>(&Packet)) {
    HandleWelcome(*Welcome, NowMs);
  } else if (const auto *Refuse = std::get_if<TNetRefuse>(&Packet)) {
    if (FRole != TNetRole::Join || FPhase != TNetPhase::Waiting) {
      Bad();
      return;
    }
    switch (Refuse->Reason) {
      case TNetRefusal::Version:
        End(NetTextOtherVersion(Refuse->Version, NetProtocolVersion));
        return;
      case TNetRefusal::Busy:
        End(NetTextBusy);
        return;
      case TNetRefusal::Malformed:
        End("The other player's game refused ours");
        return;
    }
  } else if (const auto *Input = std::get_if<TNetInput>(&Packet)) {
    if (FPhase != TNetPhase::Playing) {
      // The joiner's first inputs may overtake the welcome's last resend; the host's may
      // come before the welcome: neither is harmful, neither is used.
      return;
    }
    HandleInput(*Input);
  } else if (const auto *Checksum = std::get_if<TNetChecksum>(&Packet)) {
    if (FPhase != TNetPhase::Playing) {
      Bad();
      return;
    }
    HandleChecksum(*Checksum);
  } else if (const auto *Bye = std::get_if<TNetBye>(&Packet)) {
    FPeer = 0;  // it is gone: nothing more to send
    switch (Bye->Reason) {
      case TNetByeReason::OutOfStep:
        End(NetTextOutOfStep);
        return;
      case TNetByeReason::PoorConnection:
        End(NetTextPoorConnection);
        return;
      case TNetByeReason::Quit:
        End(NetTextLeft);
        return;
    }
  }
}

void TNetSession::HandleWelcome(const TNetWelcome &Welcome, uint32_t NowMs) {
  if (FRole != TNetRole::Join || FPhase != TNetPhase::Waiting || Welcome.Delay < NetMinDelay ||
      Welcome.Delay > NetMaxDelay) {
    Bad();
    return;
  }
  if (Welcome.Protocol != NetProtocolVersion || Welcome.Version != FSetup.Version) {
    Send(TNetRefuse{TNetRefusal::Version, FSetup.Version}, TNetDelivery::Reliable);
    End(NetTextOtherVersion(Welcome.Version, Welcome.Protocol));
    return;
  }
  FLevel = Welcome.Level;
  FSeed = Welcome.Seed;
  FDelay = Welcome.Delay;
  StartPlaying(NowMs);
}

void TNetSession::StartPlaying(uint32_t NowMs) {
  FPhase = TNetPhase::Playing;
  FLocalDelay = LocalDelayFor(FDelay);
  // The first LocalDelay ticks carry no steering on either side.
  FLocal.assign(static_cast<size_t>(FLocalDelay), TTickInput{});
  FRemote.assign(static_cast<size_t>(FLocalDelay), TTickInput{});
  FLocalBase = FRemoteBase = 0;
  FPeerHas = static_cast<uint32_t>(FLocalDelay);
  FLastRemote = TTickInput{};
  FUsed.clear();
  FTick = FConfirmed = 0;
  FBudget = 0;
  FLastPing = NowMs;
  FLastInputSent = NowMs;
}

void TNetSession::HandleInput(const TNetInput &Input) {
  const uint32_t LocalEnd = FLocalBase + static_cast<uint32_t>(FLocal.size());
  const uint32_t RemoteEnd = FRemoteBase + static_cast<uint32_t>(FRemote.size());
  const auto Count = static_cast<uint32_t>(Input.Inputs.size());
  // The sender starts at what it believes we hold, never beyond it; its present is at most
  // the rollback window beyond the inputs of ours it holds (it waits there), which are at
  // most a local delay ahead of our present, its inputs another local delay and one beyond
  // that; it acknowledges only what we sent.
  const uint64_t Last = uint64_t{Input.FirstTick} + Count,
                 Furthest = uint64_t{FTick} + 2 * static_cast<uint64_t>(FLocalDelay) + NetRollbackTicks + 2;
  const bool Window = Input.FirstTick <= RemoteEnd && Last <= Furthest;
  if (!Window || Input.Received > LocalEnd) {
    Bad();
    return;
  }
  for (uint32_t i = 0; i < Count; ++i) {
    const uint32_t Tick = Input.FirstTick + i;
    if (Tick < FRemoteBase) continue;  // confirmed already
    const TTickInput &In = Input.Inputs[i];
    if (Tick < FRemoteBase + FRemote.size()) {
      // Sent once, never changed: a different repeat is a broken or hostile peer.
      if (!(FRemote[Tick - FRemoteBase] == In)) {
        Bad();
        return;
      }
    } else {
      FRemote.push_back(In);
      // The prediction: the steering held on, but no serve (a serve is asked for once).
      FLastRemote = TTickInput{In.X, In.Y, 0};
    }
  }
  if (Input.Received > FPeerHas) FPeerHas = Input.Received;
  // How far the sender was ahead of our inputs when it sent this (the newest one tells).
  if (Last >= FRemoteBase + FRemote.size())
    FPeerAhead = static_cast<int>(static_cast<int64_t>(Last) - static_cast<int64_t>(Input.Received));
  // What both sides are done with.
  while (FLocalBase < std::min(FPeerHas, FConfirmed) && !FLocal.empty()) {
    FLocal.pop_front();
    ++FLocalBase;
  }
  if (FRemoteBase + FRemote.size() != RemoteEnd) FInputsChanged = true;  // acknowledge soon
}

void TNetSession::SendInputs(uint32_t NowMs) {
  if (!FInputsChanged && !Elapsed(NowMs, FLastInputSent, InputResendMs)) return;
  FInputsChanged = false;
  FLastInputSent = NowMs;
  TNetInput Packet;
  Packet.FirstTick = std::max(FPeerHas, FLocalBase);
  Packet.Received = FRemoteBase + static_cast<uint32_t>(FRemote.size());
  const uint32_t LocalEnd = FLocalBase + static_cast<uint32_t>(FLocal.size());
  for (uint32_t Tick = Packet.FirstTick; Tick < LocalEnd && Packet.Inputs.size() < NetMaxInputsPerPacket; ++Tick)
    Packet.Inputs.push_back(FLocal[Tick - FLocalBase]);
  Send(Packet, TNetDelivery::Unreliable);
}

void TNetSession::HandleChecksum(const TNetChecksum &Checksum) {
  // The sender confirms only ticks it holds our inputs for, at most a local delay and one
  // beyond our present; a tick we compared already comes only once.
  const bool Valid = Checksum.Tick > 0 && Checksum.Tick % NetTicksPerChecksum == 0 &&
                     uint64_t{Checksum.Tick} <= uint64_t{FTick} + static_cast<uint64_t>(FLocalDelay) + 1 &&
                     FTheirs.count(Checksum.Tick) == 0 && (FMine.count(Checksum.Tick) > 0 || Checksum.Tick > FLastMine);
  if (!Valid) {
    Bad();
    return;
  }
  FTheirs[Checksum.Tick] = Checksum.Sum;
  CompareChecksums();
}

void TNetSession::CompareChecksums() {
  while (!FMine.empty() && !FTheirs.empty()) {
    const auto Mine = FMine.begin();
    const auto Theirs = FTheirs.find(Mine->first);
    if (Theirs == FTheirs.end()) break;
    if (Mine->second != Theirs->second) {
      Send(TNetBye{TNetByeReason::OutOfStep}, TNetDelivery::Reliable);
      End(NetTextOutOfStep);
      return;
    }
    ++FCounters.ChecksumsCompared;
    FMine.erase(Mine);
    FTheirs.erase(Theirs);
  }
  if (!FMine.empty() && FConfirmed > FMine.begin()->first + ChecksumOverdueTicks) {
    Send(TNetBye{TNetByeReason::PoorConnection}, TNetDelivery::Reliable);
    End(NetTextPoorConnection);
  }
}

TTickInput TNetSession::RemoteFor(uint32_t Tick) const {
  return Tick < FRemoteBase + FRemote.size() ? FRemote[Tick - FRemoteBase] : FLastRemote;
}

std::array<TTickInput, 2> TNetSession::Pair(const TTickInput &Mine, const TTickInput &Theirs) const {
  std::array<TTickInput, 2> Inputs;
  Inputs[LocalPaddle()] = Mine;
  Inputs[1 - LocalPaddle()] = Theirs;
  return Inputs;
}

void TNetSession::Confirm(TLockstepSimulation &Sim) {
  // Every tick of the present whose inputs are both known now; a prediction that differs
  // from what came means the present must be corrected.
  bool Wrong = false;
  while (FConfirmed < FTick && !FRemote.empty() && FPhase == TNetPhase::Playing) {
    const TTickInput Theirs = FRemote.front();
    if (!(FUsed.front() == Theirs)) Wrong = true;
    Sim.Step(Pair(FLocal[FConfirmed - FLocalBase], Theirs));
    FUsed.pop_front();
    FRemote.pop_front();
    ++FRemoteBase;
    ++FConfirmed;
    while (FLocalBase < std::min(FPeerHas, FConfirmed) && !FLocal.empty()) {
      FLocal.pop_front();
      ++FLocalBase;
    }
    if (FConfirmed % NetTicksPerChecksum == 0) {
      const uint64_t Sum = Sim.Checksum();
      FMine[FConfirmed] = Sum;
      FLastMine = FConfirmed;
      Send(TNetChecksum{FConfirmed, Sum}, TNetDelivery::Reliable);
      CompareChecksums();
    }
  }
  if (!Wrong || FPhase != TNetPhase::Playing) return;
  // Back to the confirmed world, and forward again with what is known now.
  Sim.RestorePresent();
  for (uint32_t Tick = FConfirmed; Tick < FTick; ++Tick) {
    const TTickInput Theirs = RemoteFor(Tick);
    FUsed[Tick - FConfirmed] = Theirs;
    Sim.StepPresent(Pair(FLocal[Tick - FLocalBase], Theirs), true);
  }
  Sim.PresentCorrected();
  const uint32_t Again = FTick - FConfirmed;
  ++FCounters.Rollbacks;
  FCounters.ResimulatedTicks += Again;
  FCounters.MostResimulated = std::max(FCounters.MostResimulated, Again);
}

int TNetSession::Advance(uint32_t NowMs, float ElapsedMs, const TTickInput &Local, TLockstepSimulation &Sim) {
  Poll(NowMs);
  if (FPhase != TNetPhase::Playing) return 0;
  if (!FBegun) {
    Sim.Begin(FLevel, FSeed);
    FBegun = true;
  }
  Confirm(Sim);
  if (FPhase != TNetPhase::Playing) return 0;
  // Keeping pace: we lead by half the difference of how far each side is ahead of the
  // other's inputs (the one-way time is in both); while we lead by more than two ticks this
  // frame's time counts half, so the other side catches up without waiting.
  const uint32_t LocalEnd = FLocalBase + static_cast<uint32_t>(FLocal.size());
  const uint32_t RemoteEnd = FRemoteBase + static_cast<uint32_t>(FRemote.size());
  FLead = (static_cast<int>(LocalEnd - RemoteEnd) - FPeerAhead) / 2;
  if (std::isfinite(ElapsedMs) && ElapsedMs > 0) {
    float Time = ElapsedMs;
    if (FLead > 2) {
      Time *= 0.5f;
      ++FCounters.SlowedFrames;
    }
    FBudget = std::min(FBudget + Time, MaxBudgetMs + NetTickMs);
  }
  const TTickInput Steering = Clamped(Local);
  int Stepped = 0;
  while (FBudget >= NetTickMs && FPhase == TNetPhase::Playing) {
    // Our steering for the tick LocalDelay ahead, once per tick.
    while (FLocalBase + FLocal.size() <= FTick + static_cast<uint32_t>(FLocalDelay)) {
      FLocal.push_back(Steering);
      FInputsChanged = true;
    }
    const uint32_t Known = FRemoteBase + static_cast<uint32_t>(FRemote.size());
    if (FTick >= Known + static_cast<uint32_t>(NetRollbackTicks)) {
      // As far ahead of the other side as the window reaches: wait.
      if (!FStalled) ++FCounters.StallTicks;
      FStalled = true;
      FBudget = std::min(FBudget, MaxBudgetMs);
      break;
    }
    FStalled = false;
    const TTickInput Theirs = RemoteFor(FTick);
    if (FTick >= Known) ++FCounters.PredictedTicks;
    FUsed.push_back(Theirs);
    Sim.StepPresent(Pair(FLocal[FTick - FLocalBase], Theirs), false);
    ++FTick;
    ++Stepped;
    FBudget -= NetTickMs;
    Confirm(Sim);
  }
  if (FPhase == TNetPhase::Playing) SendInputs(NowMs);
  FTransport->Flush();
  return Stepped;
}
