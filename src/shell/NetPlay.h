// A match over the network in the game window: the session (net/NetSession.h) stepping the
// game system in ticks of NetTickMs game time (shell/WorldLockstep.h: the present shown at
// once, corrected when the other player's input comes), with the messages a player sees
// while waiting, connecting and after the end. The host steers the near paddle, the joiner
// the far one and sees the tube from the far end. The game system is reached through
// GlobalSystem at every call, so a rebuilt window keeps the match's session (the world
// itself starts afresh then, and the checksums tell). A match that goes out of step keeps
// the point it happened in as a kept replay. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/NetAddress.h"
#include "net/NetSession.h"
#include "replay/FrameInput.h"

class TWorldLockstep;

// Real ms an ending's title ("The other player left") shows before the menu returns.
inline constexpr uint32_t NetEndTitleMs = 3000;

class TNetPlay {
 public:
  // Raise ENetError (the port is taken, the name unknown, an IPv6 address).
  static std::unique_ptr<TNetPlay> Host(uint16_t Port, uint32_t NowMs);
  static std::unique_ptr<TNetPlay> Join(const TNetEndpoint &Endpoint, uint32_t NowMs);
  ~TNetPlay();

  // One frame of ElapsedMs real ms: while waiting the demo runs behind the message (Idle is
  // the frame's own input, no steering); while playing the session steps the world with
  // Local, this player's steering in the world's axes; after the end the title shows.
  // False once the menu is back and the match is over for good.
  bool Frame(uint32_t NowMs, float ElapsedMs, const TTickInput &Local, const TFrameInput &Idle);
  // Escape: a goodbye to the other player; the menu returns with the next frame.
  void Leave();
  // Continue after a point: asked of both sides with the next tick scheduled.
  void AskNextPoint() { FNextPoint = true; }
  bool Playing() const { return FSession->Phase() == TNetPhase::Playing; }
  bool Joiner() const { return FSession->Role() == TNetRole::Join; }

 private:
  TNetPlay(std::unique_ptr<TNetSession> Session, TNetTransport *Transport, std::string Waiting);
  void Ended(uint32_t NowMs);

  std::unique_ptr<TNetSession> FSession;
  TNetTransport *FTransport;  // owned by FSession
  std::unique_ptr<TWorldLockstep> FSimulation;
  std::string FWaiting;       // the title until the match starts
  std::string FNotice;        // the host's last refusal, shown once
  bool FStarted = false;
  bool FEnded = false;
  bool FNextPoint = false;
  uint32_t FEndedAt = 0;
};
