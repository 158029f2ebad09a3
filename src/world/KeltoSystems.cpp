// The game system: construction and teardown, the menu's games, what the world's decided
// points show and record. What a frame advances is in Update.cpp, the drawing in Render.cpp
// and Overlay.cpp, replays in Replays.cpp; the simulation is the world's (sim/World.cpp).
#include "world/KeltoSystems.h"

#include <cmath>
#include <exception>

#include "options/KeltoOptions.h"
#include "platform/GL.h"
#include "sim/Exceptions.h"
#include "sound/SoundSystem.h"
#include "world/Background.h"
#include "world/BallView.h"
#include "world/KeltoExecutor.h"
#include "world/Lights.h"
#include "world/OutputMessages.h"
#include "world/PaddleView.h"
#include "world/ParticleSystems.h"
#include "world/ReplayList.h"
#include "world/Walls.h"
#include "world/GameJournal.h"
#include "world/glFont.h"
#include "world/glMenu.h"

TSystem *GlobalSystem = nullptr;

namespace {

// Blue-ish tint of a decided level, grey tint of a decided point.
constexpr std::array<float, 4> LevelColour = {0.5f, 0.5f, 1.0f, 0.6f};
constexpr std::array<float, 4> PointColour = {0.3f, 0.3f, 0.3f, 0.5f};

}  // namespace

// GlobalSystem is set before the base is built, so that everything created below can
// reach the game system.
TSystem::TSystem(TKeltoCallback *ACallback) : TBasicSystem((GlobalSystem = this, ACallback)) {
  try {
    FOptions = std::make_unique<TKeltoOptions>();
    // A rebuilt window keeps what the console changed in the options it replaces.
    if (ACallback != nullptr && ACallback->CarriedOptions() != nullptr)
      FOptions->ReplaceFromStream(*ACallback->CarriedOptions());
    Messages = std::make_unique<TOutputMessages>();
    Messages->Capacity = 20;
    Executor = std::make_unique<TKeltoExecutor>(nullptr);
    // Switching StencilShadows asks the window for a stencil buffer through the console.
    SetOptionsConsole([this](const std::string &Line) { Executor->ExecuteLine(Line); });
    Sound = std::make_unique<TSoundSystem>();

    MenuShown = true;
    Menu = std::make_unique<TglMenu>();
    FNewGameEntry = &Menu->Root->Add("NEW GAME", [this](TglMenuItem &) { NewGame(); });
    FCreditsEntry = &Menu->Root->Add("CREDITS", [this](TglMenuItem &) { ShowCredits(); });
    Menu->Root->Add("QUIT", [this](TglMenuItem &) { QuitGame(); });

    Font = std::make_unique<TglFont>();
    InitGL();

    Particles = std::make_unique<TParticleSystem>();
    BallView = std::make_unique<TBallView>();
    WallView = std::make_unique<TWallView>(World.Wall);
    PaddleViews[0] = std::make_unique<TPaddleView>(0);
    PaddleViews[1] = std::make_unique<TPaddleView>(1);
    Lights = std::make_unique<TLights>();
    Lights->PlaceLights(World.Paddles[0].FPosition.z, World.Paddles[1].FPosition.z, World.Wall.FRadius);
    Background = std::make_unique<TBackground>();
    // The world opened in the demo before anything could hear it; from here on the system does.
    World.Events = this;
  } catch (...) {
    FreeAll();
    GlobalSystem = nullptr;
    throw;
  }
}

TSystem::~TSystem() {
  // A point the game is closed in is kept like any other.
  if (FRecording) PointEnding(true);
  World.Events = nullptr;
  FreeAll();
  GlobalSystem = nullptr;
}

// The sound goes first (its thread stops before anything it might touch), the options
// last (every other object may read them while it is freed).
void TSystem::FreeAll() {
  SetOptionsConsole(nullptr);
  Sound.reset();
  BallView.reset();
  WallView.reset();
  PaddleViews[0].reset();
  PaddleViews[1].reset();
  Lights.reset();
  Background.reset();
  Font.reset();
  Executor.reset();
  Messages.reset();
  Particles.reset();
  Menu.reset();
  FOptions.reset();
}

void TSystem::InitGL() {
  kgl::ReadExtensions();
  glShadeModel(GL_SMOOTH);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  // Blending stays off; the passes that need it switch it on and off around themselves.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void TSystem::PointDecided(const TPointDecided &Point) {
  using TOutcome = TPointDecided::TOutcome;
  OverlayColour = PointColour;
  SubText = "Press space to continue";
  if (Point.Outcome == TOutcome::MatchPoint || Point.Outcome == TOutcome::MatchWon) {
    // Decided as a level is; the next match starts at 0-0. Over the network each side is
    // told from its own end.
    const bool Mine = Point.NearEndWon == (SoleView == 0);
    if (Point.Outcome == TOutcome::MatchWon) {
      OverlayColour = LevelColour;
      if (SoleView >= 0)
        MessageText = Mine ? "You win!" : "The other player wins!";
      else
        MessageText = Point.NearEndWon ? "Player 1 wins!" : "Player 2 wins!";
    } else if (SoleView >= 0) {
      MessageText = Mine ? "You score!" : "The other player scores!";
    } else {
      MessageText = Point.NearEndWon ? "Player 1 scores!" : "Player 2 scores!";
    }
    return;
  }
  const bool Keep = Keeping(Point);
  if (Keep) {
    if (Point.WinsBefore == 0 && Point.LossesBefore == 0) FJournal->GameStarted(Point.Level);  // the game's first point
    FJournal->PointPlayed(Point.Level, Point.NearEndWon, Point.Rally, Point.FastestReturn);
  }
  MessageText = Point.NearEndWon ? "You won!" : "You lost!";
  if (Point.Outcome == TOutcome::GameOver) {  // the computer has won the level
    if (Keep) FJournal->LevelLost(Point.Level);
    OverlayColour = LevelColour;
    MessageText = "GAME OVER!";
  } else if (Point.Outcome == TOutcome::LevelWon) {  // the player has won the level; 99 stays 99
    if (Keep) FJournal->LevelWon(Point.Level);
    OverlayColour = LevelColour;
    MessageText = Format("Level %d!", World.Level);
  }
  if (Keep) {
    FJournal->GameStands(World.Level, World.Wins, World.Losses);
    SaveJournal();
  }
}

void TSystem::PlaySound(const std::string &FileName) {
  if (Sound) Sound->PlaySound(FileName);
}

void TSystem::EmitSparks(const TVector3 &Normal, const TVector3 &Position, float TimeLeft) {
  if (Particles) Particles->EmitParticles(Normal, Position, TimeLeft, World.EnergyLoss);
}

void TSystem::ContinueGame() {
  if (FJournal == nullptr) return;
  MenuShown = false;
  World.TwoPlayers = false;
  World.SetLevel(FJournal->ContinueLevel());
  World.Wins = FJournal->InProgress() ? FJournal->Wins() : 0;
  World.Losses = FJournal->InProgress() ? FJournal->Losses() : 0;
  World.Restart(false);
}

void TSystem::ShowRecords() {
  ShowingRecords = true;
  MenuShown = false;
}

bool TSystem::Keeping(const TPointDecided &Point) const {
  return FJournal != nullptr && !World.TwoPlayers && FPlayback == nullptr && Point.Played;
}

void TSystem::SaveJournal() {
  std::vector<std::string> Problems;
  FJournal->Save(Problems);
  for (const std::string &Problem : Problems) Messages->AddMessage(Problem);
  UpdateJournalEntries();
}

void TSystem::AttachJournal(TGameJournal *Journal) {
  FJournal = Journal;
  UpdateJournalEntries();
  Menu->Root->ItemIndex = 0;  // a game to continue comes first
}

void TSystem::UpdateJournalEntries() {
  TglMenuItem &Root = *Menu->Root;
  const bool WantContinue = FJournal != nullptr && FJournal->CanContinue();
  const bool WantRecords = FJournal != nullptr && FJournal->HasRecords();
  const auto Find = [&Root](const TglMenuItem *Item) {
    for (int i = 0; i < Root.Count(); ++i)
      if (&Root.Item(i) == Item) return i;
    return -1;
  };
  if (WantContinue && FContinueEntry == nullptr) {
    FContinueEntry = &Root.Insert(0, "CONTINUE", [this](TglMenuItem &) { ContinueGame(); });
    FContinueEntry->OnGetCaption = [this](TglMenuItem &, std::string &Caption) {
      if (FJournal != nullptr) Caption = Format("CONTINUE LEVEL %d", FJournal->ContinueLevel());
    };
  } else if (!WantContinue && FContinueEntry != nullptr) {
    Root.Remove(Find(FContinueEntry));
    FContinueEntry = nullptr;
  }
  if (WantRecords && FRecordsEntry == nullptr) {
    // Before "CREDITS": after "NEW GAME" (and "TWO PLAYERS", "NETWORK").
    const TglMenuItem *After = FNetworkEntry != nullptr ? FNetworkEntry : FMatchEntry != nullptr ? FMatchEntry : FNewGameEntry;
    FRecordsEntry = &Root.Insert(Find(After) + 1, "RECORDS", [this](TglMenuItem &) { ShowRecords(); });
  } else if (!WantRecords && FRecordsEntry != nullptr) {
    Root.Remove(Find(FRecordsEntry));
    FRecordsEntry = nullptr;
  }
  const bool WantReplays = FReplayList != nullptr && FReplayList->AnyFile();
  if (WantReplays && FReplaysEntry == nullptr) {
    // Just before "CREDITS" (after "RECORDS").
    FReplaysEntry = &Root.Insert(Find(FCreditsEntry), "REPLAYS", [this](TglMenuItem &) { ShowReplays(); });
  } else if (!WantReplays && FReplaysEntry != nullptr) {
    Root.Remove(Find(FReplaysEntry));
    FReplaysEntry = nullptr;
  }
  // Offered to a player who has played before; a first start keeps the three entries.
  const bool Played = WantContinue || WantRecords || MatchPlayed;
  const bool WantMatch = FOfferMatch && Played;
  if (WantMatch && FMatchEntry == nullptr) {
    FMatchEntry = &Root.Insert(Find(FNewGameEntry) + 1, "TWO PLAYERS", [this](TglMenuItem &) { NewMatch(); });
  } else if (!WantMatch && FMatchEntry != nullptr) {
    Root.Remove(Find(FMatchEntry));
    FMatchEntry = nullptr;
  }
  const bool WantNetwork = FOfferNetwork && Played;
  if (WantNetwork && FNetworkEntry == nullptr) {
    // A level of its own: Escape steps back from it as from any other.
    FNetworkEntry = &Root.Insert(Find(FMatchEntry != nullptr ? FMatchEntry : FNewGameEntry) + 1, "NETWORK");
    FNetworkEntry->Add("HOST GAME", [this](TglMenuItem &) {
      if (!OnHostGame) return;
      // The typed character's boundary: a refusal (the port taken) is read over the menu.
      try {
        OnHostGame();
      } catch (const std::exception &E) {
        Messages->AddMessage(E.what());
        return;
      }
      NetworkMatchStarted();
    });
    FNetworkEntry->Add("JOIN GAME", [this](TglMenuItem &) { ShowAddressEntry(); });
  } else if (!WantNetwork && FNetworkEntry != nullptr) {
    if (Menu->Current == FNetworkEntry) Menu->Current = Menu->Root.get();
    Root.Remove(Find(FNetworkEntry));
    FNetworkEntry = nullptr;
  }
}

void TSystem::OfferNetwork(bool Offer) {
  FOfferNetwork = Offer;
  UpdateJournalEntries();
}

void TSystem::NetworkMatchOver() {
  MatchPlayed = true;
  World.Wins = 0;
  World.Losses = 0;
  UpdateJournalEntries();
}

void TSystem::NetworkMatchStarted() {
  EnteringAddress = false;
  MenuShown = false;
  World.TwoPlayers = false;
  World.Restart(true);
  Menu->Current = Menu->Root.get();
}

void TSystem::ShowAddressEntry() {
  AddressLine.SetText(JoinAddress);
  AddressProblem.clear();
  EnteringAddress = true;
  MenuShown = false;
}

void TSystem::AddressKeyPress(char Key) {
  if (!EnteringAddress) return;
  switch (AddressLine.KeyPress(Key)) {
    case TLineEntry::TResult::Edited:
      AddressProblem.clear();
      break;
    case TLineEntry::TResult::Ignored:
      break;
    case TLineEntry::TResult::Cancel:
      EnteringAddress = false;
      MenuShown = true;
      break;
    case TLineEntry::TResult::Submit:
      // The typed character's boundary: a refusal is read on the line, which stays.
      if (!OnJoinGame) return;
      try {
        OnJoinGame(AddressLine.Text());
      } catch (const std::exception &E) {
        AddressProblem = E.what();
        return;
      }
      JoinAddress = AddressLine.Text();
      NetworkMatchStarted();
      break;
  }
}

void TSystem::OfferMatch(bool Offer) {
  FOfferMatch = Offer;
  UpdateJournalEntries();
}

void TSystem::NewMatch() {
  MenuShown = false;
  World.TwoPlayers = true;
  World.Wins = 0;
  World.Losses = 0;
  World.Restart(false);
}

void TSystem::NewGame() {
  MenuShown = false;
  World.TwoPlayers = false;
  World.Wins = 0;
  World.Losses = 0;
  World.Level = 1;  // directly: the computer keeps the error spreads of the level that was current
  World.Restart(false);
}

void TSystem::ShowCredits() {
  ShowingCredits = true;
  MenuShown = false;
  CreditsTime = 0;
}

void TSystem::EndCredits() {
  ShowingCredits = false;
  MenuShown = true;
}

void TSystem::QuitGame() { Executor->ExecuteLine("Quit"); }
