// The game system: construction and teardown, levels, scores and the state of play.
// What a frame advances is in Pause.cpp (Advance), the simulation in Update.cpp, the
// drawing in Render.cpp and Overlay.cpp.
#include "world/KeltoSystems.h"

#include <cmath>
#include <exception>

#include "engine/NewGeometry.h"

#include "options/KeltoOptions.h"
#include "platform/Exceptions.h"
#include "platform/GL.h"
#include "sound/SoundSystem.h"
#include "world/Background.h"
#include "world/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/Lights.h"
#include "world/OutputMessages.h"
#include "world/Paddle.h"
#include "world/ParticleSystems.h"
#include "world/Walls.h"
#include "world/GameJournal.h"
#include "world/glFont.h"
#include "world/glMenu.h"

TSystem *GlobalSystem = nullptr;

namespace {

float FErrorSpreadA = 0.6f;
float FErrorSpreadB = 0.4f;

// Blue-ish tint of a decided level, grey tint of a decided point.
constexpr std::array<float, 4> LevelColour = {0.5f, 0.5f, 1.0f, 0.6f};
constexpr std::array<float, 4> PointColour = {0.3f, 0.3f, 0.3f, 0.5f};

}  // namespace

float ErrorSpreadA() { return FErrorSpreadA; }
float ErrorSpreadB() { return FErrorSpreadB; }

// GlobalSystem is set before the base is built, so that everything created below can
// reach the game system.
TSystem::TSystem(TKeltoCallback *ACallback) : TBasicSystem((GlobalSystem = this, ACallback)) {
  try {
    FOptions = std::make_unique<TKeltoOptions>();
    // A rebuilt window keeps what the console changed in the options it replaces.
    if (ACallback != nullptr && ACallback->CarriedOptions() != nullptr)
      FOptions->ReplaceFromStream(*ACallback->CarriedOptions());
    SetLevel(1);
    TimeFactor = 1.0f;
    AutoMoveCamera = true;
    Messages = std::make_unique<TOutputMessages>();
    Messages->Capacity = 20;
    Executor = std::make_unique<TKeltoExecutor>(nullptr);
    // Switching StencilShadows asks the window for a stencil buffer through the console.
    SetOptionsConsole([this](const std::string &Line) { Executor->ExecuteLine(Line); });
    Sound = std::make_unique<TSoundSystem>();

    MenuShown = true;
    Menu = std::make_unique<TglMenu>();
    FNewGameEntry = &Menu->Root->Add("NEW GAME", [this](TglMenuItem &) { NewGame(); });
    Menu->Root->Add("CREDITS", [this](TglMenuItem &) { ShowCredits(); });
    Menu->Root->Add("QUIT", [this](TglMenuItem &) { QuitGame(); });

    RoundState = 0;
    DemoMode = true;
    Font = std::make_unique<TglFont>();
    InitGL();

    Particles = std::make_unique<TParticleSystem>();
    Ball = std::make_unique<TBall>();
    Walls = std::make_unique<TWall>();
    Paddles[0] = std::make_unique<TPaddle>(0);
    Paddles[1] = std::make_unique<TPaddle>(1);
    Paddles[0]->ComputerControlled = true;
    Paddles[1]->ComputerControlled = true;
    Lights = std::make_unique<TLights>();
    Background = std::make_unique<TBackground>();

    Restart(true);
  } catch (...) {
    FreeAll();
    GlobalSystem = nullptr;
    throw;
  }
}

TSystem::~TSystem() {
  // A point the game is closed in is kept like any other.
  if (FRecording && Ball && Paddles[0] && Paddles[1]) EndPoint(true);
  FreeAll();
  GlobalSystem = nullptr;
}

// The sound goes first (its thread stops before anything it might touch), the options
// last (every other object may read them while it is freed).
void TSystem::FreeAll() {
  SetOptionsConsole(nullptr);
  Sound.reset();
  Ball.reset();
  Walls.reset();
  Paddles[0].reset();
  Paddles[1].reset();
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

TPaddle *TSystem::GetPaddle(int Index) {
  if (Index < 0 || Index > 1) return nullptr;
  return Paddles[Index].get();
}

T3DObject *TSystem::GetObject(int Index) {
  switch (Index) {
    case 0:
      return Ball.get();
    case 1:
      return Paddles[0].get();
    case 2:
      return Paddles[1].get();
    default:
      return nullptr;
  }
}

void TSystem::RoundLost() {
  if (RoundState != 0) return;
  RoundState = 1;
  if (DemoMode) return;
  if (TwoPlayers) return MatchPoint(false);
  if (Keeping()) {
    if (Wins == 0 && Losses == 0) FJournal->GameStarted(Level);  // the game's first point
    FJournal->PointPlayed(Level, false, Ball ? Ball->FRally : 0, Ball ? Ball->FFastestReturn : 0);
  }
  OverlayColour = PointColour;
  MessageText = "You lost!";
  SubText = "Press space to continue";
  SetLosses(Losses + 1);
  if (Keeping()) {
    FJournal->GameStands(Level, Wins, Losses);
    SaveJournal();
  }
}

void TSystem::RoundWon() {
  if (RoundState != 0) return;
  RoundState = 2;
  if (DemoMode) return;
  if (TwoPlayers) return MatchPoint(true);
  if (Keeping()) {
    if (Wins == 0 && Losses == 0) FJournal->GameStarted(Level);  // the game's first point
    FJournal->PointPlayed(Level, true, Ball ? Ball->FRally : 0, Ball ? Ball->FFastestReturn : 0);
  }
  OverlayColour = PointColour;
  MessageText = "You won!";
  SubText = "Press space to continue";
  SetWins(Wins + 1);
  if (Keeping()) {
    FJournal->GameStands(Level, Wins, Losses);
    SaveJournal();
  }
}

void TSystem::MatchPoint(bool PlayerOne) {
  OverlayColour = PointColour;
  // Over the network each side is told from its own end.
  const bool Mine = PlayerOne == (SoleView == 0);
  if (SoleView >= 0)
    MessageText = Mine ? "You score!" : "The other player scores!";
  else
    MessageText = PlayerOne ? "Player 1 scores!" : "Player 2 scores!";
  SubText = "Press space to continue";
  int32_t &Scorer = PlayerOne ? Wins : Losses;
  const int32_t Other = PlayerOne ? Losses : Wins;
  ++Scorer;
  if (Scorer >= 5 && Scorer - Other >= 2) {  // decided as a level is; the next match starts at 0-0
    OverlayColour = LevelColour;
    if (SoleView >= 0)
      MessageText = Mine ? "You win!" : "The other player wins!";
    else
      MessageText = PlayerOne ? "Player 1 wins!" : "Player 2 wins!";
    Wins = 0;
    Losses = 0;
  }
}

void TSystem::SetLevel(int32_t NewLevel) {
  if (NewLevel <= 0 || NewLevel >= 100) return;
  Level = NewLevel;
  // In double and rounded once, so each spread is the float nearest to 0.6 (0.4) * 0.8^(Level - 1).
  const double Factor = std::pow(0.8, Level - 1);
  FErrorSpreadA = static_cast<float>(0.6 * Factor);
  FErrorSpreadB = static_cast<float>(0.4 * Factor);
}

void TSystem::SetLosses(int32_t N) {
  Losses = N;
  if (Losses >= 5 && Losses - Wins >= 2) {  // the computer has won the level
    if (Keeping()) FJournal->LevelLost(Level);
    SetLevel(1);
    OverlayColour = LevelColour;
    MessageText = "GAME OVER!";
    SubText = "Press space to continue";
    Wins = 0;
    Losses = 0;
  }
}

void TSystem::SetWins(int32_t N) {
  Wins = N;
  if (Wins >= 5 && Wins - Losses >= 2) {  // the player has won the level; 99 stays 99
    if (Keeping()) FJournal->LevelWon(Level);
    SetLevel(Level + 1);
    OverlayColour = LevelColour;
    MessageText = Format("Level %d!", Level);
    SubText = "Press space to continue";
    Wins = 0;
    Losses = 0;
  }
}

void TSystem::SetDemoMode(bool Demo) {
  DemoMode = Demo;
  if (Paddles[0]) Paddles[0]->ComputerControlled = Demo;
  if (Paddles[1]) Paddles[1]->ComputerControlled = Demo || !TwoPlayers;
}

void TSystem::Restart(bool Demo) {
  const uint32_t Seed = RandSeed;
  EndPoint(Demo);
  FPointFrames = 0;
  SetDemoMode(Demo);
  RoundState = 0;
  Paused = false;
  if (!Demo) {  // in the demo the texts and the tint of the last point stay
    MessageText.clear();
    SubText.clear();
    OverlayColour = {0, 0, 0, 0};
  }
  for (int i = 0; i < ObjectCount(); ++i)
    if (T3DObject *Object = GetObject(i)) Object->Reset();
  if (Particles) Particles->Clear();
  if (Lights) Lights->PlaceLights();

  // The camera stands behind the near end and looks down the arena; screen up is mostly -x.
  Camera->Position = Vec3Make(9.8f, 0, -27.27f);
  Camera->Right = Vec3Make(0, -1, 0);
  Camera->Up = Vec3Make(-0.9378986f, 0, -0.3469202f);
  Camera->Back = Vec3Make(0.3469202f, 0, -0.9378986f);
  BeginPoint(Demo, Seed);
}

void TSystem::ContinueGame() {
  if (FJournal == nullptr) return;
  MenuShown = false;
  TwoPlayers = false;
  SetLevel(FJournal->ContinueLevel());
  Wins = FJournal->InProgress() ? FJournal->Wins() : 0;
  Losses = FJournal->InProgress() ? FJournal->Losses() : 0;
  Restart(false);
}

void TSystem::ShowRecords() {
  ShowingRecords = true;
  MenuShown = false;
}

bool TSystem::Keeping() const {
  return FJournal != nullptr && !DemoMode && !TwoPlayers && FPlayback == nullptr && FPointFrames > 0;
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
  Wins = 0;
  Losses = 0;
  UpdateJournalEntries();
}

void TSystem::NetworkMatchStarted() {
  EnteringAddress = false;
  MenuShown = false;
  TwoPlayers = false;
  Restart(true);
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
  TwoPlayers = true;
  Wins = 0;
  Losses = 0;
  Restart(false);
}

void TSystem::NewGame() {
  MenuShown = false;
  TwoPlayers = false;
  Wins = 0;
  Losses = 0;
  Level = 1;  // directly: the computer keeps the error spreads of the level that was current
  Restart(false);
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
