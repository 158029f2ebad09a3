/*
 * Wraps one network match around a TNetSession. Host and Join open the transport first, then build
 * the session with the level and seed from the current world, keeping a raw pointer to the
 * transport that the session owns. Each call to Frame polls the session and takes one of three
 * paths. While waiting, the demo runs behind a message. While playing, the session steps a
 * TWorldLockstep with this player's input. After the end, a title shows and then the menu returns.
 * Ended runs once per match and puts the world back to a single-player restart. The destructor
 * sends a goodbye unless the session has already ended.
 */
#include "shell/NetPlay.h"

#include "sim/NewGeometry.h"
#include "net/NetTransport.h"
#include "shell/WinKelto.h"
#include "shell/WorldLockstep.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

namespace {

TNetSetup Setup() {
  TNetSetup Setup;
  Setup.Version = KELTO_VERSION;
  Setup.Level = GlobalSystem->World.Level;
  // The seed sent to the other side is the world's own seed mixed with a fixed constant, not the
  // seed itself.
  Setup.Seed = GlobalSystem->World.Random.Seed ^ 0x9e3779b9u;
  return Setup;
}

}  // namespace

TNetPlay::TNetPlay(std::unique_ptr<TNetSession> Session, TNetTransport *Transport, std::string Waiting)
    : FSession(std::move(Session)),
      FTransport(Transport),
      FSimulation(std::make_unique<TWorldLockstep>()),
      FWaiting(std::move(Waiting)) {}

TNetPlay::~TNetPlay() {
  // An ended session has already said its goodbye or heard the other side's, so leave only when
  // the match is still open.
  if (FSession->Phase() != TNetPhase::Ended) Leave();
}

std::unique_ptr<TNetPlay> TNetPlay::Host(uint16_t Port, uint32_t NowMs) {
  std::unique_ptr<TEnetTransport> Transport = TEnetTransport::Listen(Port);
  // The raw pointer is taken before the transport is moved into the session; the session then owns
  // it, and FTransport stays valid for as long as FSession lives.
  TNetTransport *Raw = Transport.get();
  // The waiting title shows the port the transport reports, not the argument.
  const std::string Waiting = "Waiting for a player on port " + std::to_string(Transport->Port());
  return std::unique_ptr<TNetPlay>(
      new TNetPlay(std::make_unique<TNetSession>(TNetRole::Host, std::move(Transport), Setup(), NowMs), Raw, Waiting));
}

std::unique_ptr<TNetPlay> TNetPlay::Join(const TNetEndpoint &Endpoint, uint32_t NowMs) {
  std::unique_ptr<TEnetTransport> Transport = TEnetTransport::Connect(Endpoint);
  TNetTransport *Raw = Transport.get();
  const std::string Waiting = "Connecting to " + FormatEndpoint(Endpoint);
  return std::unique_ptr<TNetPlay>(
      new TNetPlay(std::make_unique<TNetSession>(TNetRole::Join, std::move(Transport), Setup(), NowMs), Raw, Waiting));
}

void TNetPlay::Leave() {
  FSession->Leave();
  FTransport->Flush();  // the goodbye leaves before the transport goes
}

bool TNetPlay::Frame(uint32_t NowMs, float ElapsedMs, const TTickInput &Local, const TFrameInput &Idle) {
  TSystem &S = *GlobalSystem;
  FSession->Poll(NowMs);
  if (FSession->Phase() == TNetPhase::Ended && !FEnded) Ended(NowMs);
  if (FEnded) {
    // Unsigned subtraction keeps working when the millisecond clock wraps around. For example, a
    // match that ends at 10000 shows its title until 13000, with the demo stepping on Idle.
    if (NowMs - FEndedAt < NetEndTitleMs) {
      S.Advance(Idle);
      return true;
    }
    S.MessageText.clear();
    S.SubText.clear();
    S.MenuShown = true;
    // False tells the caller the match is over and can be dropped.
    return false;
  }
  if (FSession->Phase() != TNetPhase::Playing) {
    // The demo plays behind the message; a refused caller is named once.
    S.MenuShown = false;
    S.MessageText = FWaiting;
    S.SubText = "Press Escape to return to the menu";
    // The notice is compared with the last one shown, so a refusal that stays in place is added to
    // the messages only once.
    if (FSession->Notice() != FNotice) {
      FNotice = FSession->Notice();
      if (!FNotice.empty()) S.Messages->AddMessage(FNotice);
    }
    S.Advance(Idle);
    return true;
  }
  if (!FStarted) {
    FStarted = true;
    S.MessageText.clear();
    S.SubText.clear();
  }
  S.MenuShown = false;
  S.Paused = false;
  // The joiner steers the far paddle, so it is given view 1 (the tube seen from the far end), and
  // the host view 0.
  S.SoleView = Joiner() ? 1 : 0;
  TTickInput Input = Local;
  // Bit 0 of the flags carries the next-point request. It stays set until Advance reports at least
  // one tick stepped, so the request always goes out with a tick.
  if (FNextPoint) Input.Flags |= 1;
  if (FSession->Advance(NowMs, ElapsedMs, Input, *FSimulation) > 0) FNextPoint = false;
  // Advance itself can end the session (for example, the sides going out of step), so the phase is
  // checked again in the same frame.
  if (FSession->Phase() == TNetPhase::Ended) Ended(NowMs);
  return true;
}

void TNetPlay::Ended(uint32_t NowMs) {
  FEnded = true;
  FEndedAt = NowMs;
  TSystem &S = *GlobalSystem;
  S.SoleView = -1;
  // The confirmed point's recording ends here and becomes the last point.
  if (FStarted) FSimulation->End();
  S.World.TwoPlayers = false;
  S.Restart(true);
  // A match that was played counts: the menu offers another, and its score goes.
  if (FStarted) S.NetworkMatchOver();
  // The point that went out of step is kept, to be looked into.
  if (FSession->EndMessage() == NetTextOutOfStep && GlobalScreen != nullptr) GlobalScreen->KeepLastReplay();
  S.OverlayColour = {0, 0, 0, 0};
  // Leaving by one's own Escape needs no title.
  if (FSession->EndMessage() == NetTextYouLeft) FEndedAt = NowMs - NetEndTitleMs;
  S.MessageText = FSession->EndMessage();
  S.SubText.clear();
}
