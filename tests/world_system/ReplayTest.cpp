// Points recorded through the game system's frame update and played again from their
// replay files: every frame's ball, paddles and score come out bit for bit the same, also
// with console changes in the middle of the point and at a high level, whatever state the
// world was left in before the replay starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestGameSystem.h"
#include "Hands.h"
#include "sim/NewGeometry.h"
#include "replay/ReplayFile.h"
#include "platform/DataStore.h"
#include "replay/ReplayPlayer.h"
#include "sound/SoundSystem.h"
#include "world/GameJournal.h"
#include "world/KeltoExecutor.h"
#include "world/glMenu.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/ParticleSystems.h"
#include "world/ReplayList.h"

namespace fs = std::filesystem;

namespace {

class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Rig = new TTestGameSystem("kelto-replay-test-config", 320, 240, 4.0 / 3.0, true);
    System = Rig->System.get();
  }
  static void TearDownTestSuite() {
    delete Rig;
    System = nullptr;
  }

  static TTestGameSystem *Rig;
  static TSystem *System;
};

TTestGameSystem *ReplayTest::Rig = nullptr;
TSystem *ReplayTest::System = nullptr;

struct TConsoleChange {
  int Frame;
  std::string Line;
};

struct TPointCase {
  const char *Name;
  int32_t Level;
  TPlayer Player;
  uint32_t Seed;
  std::vector<TConsoleChange> Changes;
};

// Plays one point as a person would until it is decided and the ball has flown a little
// further (or out of range; at most 3000 frames, a minute at most); returns its replay and every frame's state.
TReplay PlayPoint(TSystem &S, const TPointCase &Case, std::vector<TWorldState> &States) {
  std::optional<TReplay> Kept;
  S.RecordPoints = true;
  S.OnPointRecorded = [&](TReplay &&Replay) { Kept = std::move(Replay); };
  S.SetLevel(Case.Level);
  S.World.Wins = 3;
  S.World.Losses = 2;
  S.World.TimeFactor = 1;
  S.MenuShown = false;
  S.World.Random.Seed = Case.Seed;
  S.Restart(false);

  std::mt19937 Choice(Case.Seed);
  THands Hands(Case.Player, Choice);
  std::uniform_real_distribution<float> FrameLength(2, 40);
  int After = 0;
  for (int Frame = 0; Frame < 3000 && After < 30; ++Frame) {
    for (const TConsoleChange &Change : Case.Changes)
      if (Change.Frame == Frame) S.Executor->ExecuteLine(Change.Line);
    TFrameInput Input;
    Input.DeltaTime = FrameLength(Choice);
    if (S.PointRunning()) {
      const TVector3 V = Hands.Steer(S, Input.DeltaTime, FrameGameTime(Input.DeltaTime, S.World.TimeFactor));
      Input.Paddles[0] = {true, V.x, V.y};
    } else {
      ++After;
    }
    S.Advance(Input);
    States.push_back(S.LastFrameState());
    if (Kept) break;  // the finished point flew out of range: the demo took over
  }
  S.Restart(true);  // ends the recording, unless the point ended itself
  S.RecordPoints = false;
  S.OnPointRecorded = nullptr;
  EXPECT_TRUE(Kept.has_value());
  return Kept ? *Kept : TReplay{};
}

TEST_F(ReplayTest, RecordedPointsReplayBitForBit) {
  TSystem &S = *System;
  const TPointCase Cases[] = {
      {"chasing the ball at level 1", 1, TPlayer::Chase, 11, {}},
      {"random keys with TimeFactor and EnergyLoss changed mid-point", 3, TPlayer::RandomKeys, 29,
       {{20, "TimeFactor 2.5"}, {45, "EnergyLoss 0.05"}, {60, "NewParticles 300"}, {90, "TimeFactor 0.7"}}},
      {"a jerky mouse at level 20", 20, TPlayer::Mouse, 47, {{30, "Level 21"}}},
      {"held in a corner at level 20", 20, TPlayer::Corner, 83, {}},
  };
  for (const TPointCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<TWorldState> Recorded;
    const TReplay Original = PlayPoint(S, Case, Recorded);
    ASSERT_GT(Original.FrameCount, 10u);
    ASSERT_EQ(Original.FrameCount, Recorded.size());

    // Through the file, into a world left elsewhere: another level, time factor, generator.
    const std::vector<uint8_t> File = EncodeReplay(Original);
    const TReplay Replay = DecodeReplay(File.data(), File.size(), KELTO_VERSION);
    S.SetLevel(50);
    S.World.TimeFactor = 9;
    S.Executor->ExecuteLine("EnergyLoss 3");
    S.World.Random.Seed = 12345;
    S.Restart(true);
    S.BeginReplay(Replay);
    size_t Frame = 0;
    while (S.ReplayNextFrame()) {
      ASSERT_LT(Frame, Recorded.size());
      ASSERT_TRUE(S.LastFrameState().SameAs(Recorded[Frame])) << "frame " << Frame << " of " << Recorded.size();
      ++Frame;
    }
    EXPECT_EQ(Frame, Recorded.size());
    EXPECT_EQ(S.FrameChecksum(), Original.Checksum);
    S.EndReplay();
    EXPECT_FALSE(S.Replaying());
    EXPECT_TRUE(S.MenuShown);
  }
  S.Executor->ExecuteLine("EnergyLoss 0.2");
  S.Executor->ExecuteLine("NewParticles 100");
}

TEST_F(ReplayTest, ConsoleChangesAreRecordedOnlyWhenTheyHappen) {
  TSystem &S = *System;
  const TPointCase Case{"changes", 2, TPlayer::Chase, 5, {{10, "TimeFactor 2"}, {10, "EnergyLoss 0.1"}, {30, "Help"}}};
  std::vector<TWorldState> States;
  const TReplay Replay = PlayPoint(S, Case, States);
  int Settings = 0;
  for (const TReplayRecord &Record : Replay.Records)
    if (Record.Kind == TReplayRecord::TKind::Settings) {
      ++Settings;
      EXPECT_EQ(Record.Settings.TimeFactor, 2.0f);
      EXPECT_EQ(Record.Settings.EnergyLoss, 0.1f);
    }
  EXPECT_EQ(Settings, 1) << "two changes before one frame make one record; Help changes nothing";
  S.Executor->ExecuteLine("EnergyLoss 0.2");
}

TEST_F(ReplayTest, DemoPointsAreNotRecordedAndTheConsoleTimeFactorSetsThePlaybackSpeed) {
  TSystem &S = *System;
  int Recorded = 0;
  S.RecordPoints = true;
  S.OnPointRecorded = [&](TReplay &&) { ++Recorded; };
  S.Restart(true);
  for (int i = 0; i < 10; ++i) S.Advance(TFrameInput{20, {}});
  S.Restart(true);
  EXPECT_EQ(Recorded, 0);

  S.Restart(false);
  for (int i = 0; i < 10; ++i) S.Advance(TFrameInput{20, {}});
  S.Restart(false);
  ASSERT_EQ(Recorded, 1);
  S.RecordPoints = false;
  S.OnPointRecorded = nullptr;

  std::vector<TWorldState> States;
  const TReplay Replay = PlayPoint(S, {"speed", 1, TPlayer::Chase, 3, {}}, States);
  S.BeginReplay(Replay);
  S.World.TimeFactor = 1;
  S.Executor->ExecuteLine("TimeFactor 0.5");
  EXPECT_EQ(S.PlaybackSpeed, 0.5f);
  EXPECT_EQ(S.World.TimeFactor, Replay.Settings.TimeFactor) << "the recorded time factor stays";
  S.EndReplay();
  S.Executor->ExecuteLine("TimeFactor 1");
  S.PlaybackSpeed = 1;
  EXPECT_EQ(S.World.TimeFactor, 1.0f);
}

TEST_F(ReplayTest, TheMenuOffersToContinueOnlyWhenThereIsSomethingToContinue) {
  TSystem &S = *System;
  using TList = std::vector<std::string>;
  const TList Three = {"NEW GAME", "CREDITS", "QUIT"};
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), Three) << "without a journal";
  TGameJournal Journal;
  S.AttachJournal(&Journal);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), Three) << "a first start";

  // Continuing needs a level above the first; the records screen, a game played.
  std::string Error;
  bool Newer = false;
  ASSERT_TRUE(Journal.ReadProgress("Kelto3D progress 1\nHighestLevel=12\n", Error, Newer));
  S.Menu->Root->ItemIndex = 2;  // "QUIT"
  S.UpdateJournalEntries();
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), (TList{"CONTINUE LEVEL 12", "NEW GAME", "CREDITS", "QUIT"}));
  EXPECT_EQ(S.Menu->Root->ItemIndex, 3) << "the selection stays on QUIT";
  Journal.GameStarted(12);
  S.UpdateJournalEntries();
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), (TList{"CONTINUE LEVEL 12", "NEW GAME", "RECORDS", "CREDITS", "QUIT"}));

  S.World.Wins = 4;
  S.MenuShown = true;
  S.Menu->Root->ItemIndex = 0;
  S.Menu->ChooseSelected();
  EXPECT_FALSE(S.MenuShown);
  EXPECT_FALSE(S.World.DemoMode);
  EXPECT_EQ(S.World.Level, 12);
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_NEAR(S.World.ErrorSpreadA, 0.6 * std::pow(0.8, 11), 1e-6) << "the computer plays as at level 12";

  S.MenuShown = true;
  S.Menu->Root->ItemIndex = 2;
  S.Menu->ChooseSelected();
  EXPECT_TRUE(S.ShowingRecords);
  EXPECT_FALSE(S.MenuShown);
  S.Render();  // the records screen draws
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  S.ShowingRecords = false;

  // A game in progress is continued where it stood.
  Journal.GameStands(3, 2, 4);
  S.UpdateJournalEntries();
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true)[0], "CONTINUE LEVEL 3");
  S.MenuShown = true;
  S.Menu->Root->ItemIndex = 0;
  S.Menu->ChooseSelected();
  EXPECT_EQ(S.World.Level, 3);
  EXPECT_EQ(S.World.Wins, 2);
  EXPECT_EQ(S.World.Losses, 4);

  S.AttachJournal(nullptr);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), Three);
  S.World.Wins = S.World.Losses = 0;
  S.SetLevel(1);
  S.Restart(true);
}

TEST_F(ReplayTest, OnlyPointsPlayedThroughFramesCountForTheRecords) {
  TSystem &S = *System;
  TGameJournal Journal;
  S.AttachJournal(&Journal);
  S.SetLevel(1);
  S.World.Wins = S.World.Losses = 0;
  S.Restart(false);
  S.RoundLost();  // decided by hand
  EXPECT_FALSE(Journal.HasRecords());
  S.World.Wins = S.World.Losses = 0;
  S.Restart(false);
  for (int i = 0; i < 2000 && S.World.RoundState == 0; ++i) S.Advance(TFrameInput{20, {}});
  ASSERT_NE(S.World.RoundState, 0);
  const TLevelRecord &One = Journal.Level(1);
  EXPECT_EQ(One.Played, 1);
  EXPECT_EQ(One.PointsFor + One.PointsAgainst, 1);
  EXPECT_GE(One.LongestRally, 1) << "the ball starts towards the near paddle";
  // A replay counts for nothing.
  S.RecordPoints = true;
  std::optional<TReplay> Kept;
  S.OnPointRecorded = [&](TReplay &&Replay) { Kept = std::move(Replay); };
  S.Restart(false);
  for (int i = 0; i < 2000 && S.World.RoundState == 0; ++i) S.Advance(TFrameInput{20, {}});
  S.Restart(true);
  ASSERT_TRUE(Kept.has_value());
  const TLevelRecord Before = Journal.Level(S.World.Level);
  S.BeginReplay(*Kept);
  while (S.ReplayNextFrame()) {
  }
  EXPECT_EQ(Journal.Level(S.World.Level), Before);
  S.EndReplay();
  S.RecordPoints = false;
  S.OnPointRecorded = nullptr;
  S.AttachJournal(nullptr);
}

}  // namespace

// What --check does with a replay: a fresh world alone, no window or sound, played from the
// file; true when it comes out as recorded.
bool ChecksAlone(const TReplay &Replay) {
  const std::vector<uint8_t> File = EncodeReplay(Replay);
  TWorld World;
  TReplayPlayer Player(DecodeReplay(File.data(), File.size(), KELTO_VERSION));
  Player.Begin(World);
  while (Player.NextFrame(World)) {
  }
  return World.Trail == Replay.Checksum;
}

// A new game keeps the computer's error spreads of the level that was current: a point of a
// new game begun at level 3 or 8 (the console's Level, or levels won) replays, as does one
// begun from level 1.
TEST_F(ReplayTest, ANewGameAfterAHigherLevelReplays) {
  TSystem &S = *System;
  for (const int32_t From : {1, 3, 8}) {
    SCOPED_TRACE(From);
    S.Executor->ExecuteLine("Level " + std::to_string(From));
    std::optional<TReplay> Kept;
    S.RecordPoints = true;
    S.OnPointRecorded = [&](TReplay &&Replay) { Kept = std::move(Replay); };
    S.NewGame();
    ASSERT_EQ(S.World.Level, 1);
    std::mt19937 Choice(From);
    THands Hands(TPlayer::Chase, Choice);
    for (int Frame = 0; Frame < 20000 && !Kept; ++Frame) {
      TFrameInput Input;
      Input.DeltaTime = 16;
      if (S.PointRunning()) {
        const TVector3 V = Hands.Steer(S, Input.DeltaTime, FrameGameTime(Input.DeltaTime, S.World.TimeFactor));
        Input.Paddles[0] = {true, V.x, V.y};
      }
      S.Advance(Input);
    }
    S.RecordPoints = false;
    S.OnPointRecorded = nullptr;
    ASSERT_TRUE(Kept.has_value()) << "the point never ended";
    EXPECT_EQ(Kept->Settings.ErrorSpreadA, static_cast<float>(0.6 * std::pow(0.8, From - 1)));
    EXPECT_TRUE(ChecksAlone(*Kept)) << "a new game begun from level " << From;
    S.Restart(true);
    S.MenuShown = true;
  }
  S.SetLevel(1);
}

// Watching a replay leaves the live game as it was: its world (time factor, level, scores,
// generator, the point) and the console's settings, whatever the replay set on its way.
TEST_F(ReplayTest, WatchingAReplayLeavesTheLiveGameAsItWas) {
  TSystem &S = *System;
  TPointCase Case{"at time factor 10", 4, TPlayer::Chase, 3, {{0, "TimeFactor 10"}, {5, "NewParticles 7"}}};
  std::vector<TWorldState> States;
  const TReplay Replay = PlayPoint(S, Case, States);
  ASSERT_GT(Replay.FrameCount, 0u);
  S.Executor->ExecuteLine("TimeFactor 1");
  S.Executor->ExecuteLine("NewParticles 100");
  S.Executor->ExecuteLine("Level 6");
  S.World.Random.Seed = 4242;
  S.Restart(true);
  for (int Frame = 0; Frame < 50; ++Frame) S.Advance(16);
  const TWorld Live = S.World;
  const TWorldSettings LiveSettings = S.CurrentSettings();

  S.BeginReplay(Replay);
  for (int Frame = 0; Frame < 100000 && S.Replaying(); ++Frame) S.Advance(16);
  ASSERT_FALSE(S.Replaying()) << "the replay never ended";
  EXPECT_EQ(S.World.Checksum(), Live.Checksum());
  EXPECT_EQ(S.World.TimeFactor, 1.0f);
  EXPECT_TRUE(S.CurrentSettings().SameAs(LiveSettings));
  EXPECT_TRUE(S.MenuShown);
  S.SetLevel(1);
}

// "REPLAYS" in the menu: absent without a replay file (the menu exactly as before), present
// once there is one, just before "CREDITS"; its list plays a good replay, keeps a damaged one
// in the list with a message, scrolls and wraps, and returns to the menu.
TEST_F(ReplayTest, TheMenuListsTheReplayFilesAndPlaysTheChosenOne) {
  TSystem &S = *System;
  using TList = std::vector<std::string>;
  const fs::path Folder = fs::temp_directory_path() / ("kelto-replay-menu-" + std::to_string(::getpid()));
  fs::remove_all(Folder);
  const fs::path Recent = Folder / "Replays", Kept = Folder / "Kept";
  const TList Three = {"NEW GAME", "CREDITS", "QUIT"};
  S.Menu->Root->ItemIndex = 0;
  S.AttachReplays(Recent, Kept);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), Three) << "no folder yet";
  fs::create_directories(Recent);
  fs::create_directories(Kept);
  S.UpdateJournalEntries();
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), Three) << "empty folders";

  std::vector<TWorldState> States;
  const TReplay Point = PlayPoint(S, {"for the list", 2, TPlayer::Chase, 7, {}}, States);
  std::vector<uint8_t> Bytes = EncodeReplay(Point);
  std::string Error;
  ASSERT_TRUE(WriteFileAtomically(Recent / "point-new.k3dreplay", Bytes, Error)) << Error;
  S.UpdateJournalEntries();
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), (TList{"NEW GAME", "REPLAYS", "CREDITS", "QUIT"}));
  EXPECT_EQ(S.Menu->Root->ItemIndex, 0) << "the selection stays on NEW GAME";
  TGameJournal Journal;
  Journal.GameStarted(1);
  S.AttachJournal(&Journal);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), (TList{"NEW GAME", "RECORDS", "REPLAYS", "CREDITS", "QUIT"}));

  // Twenty older ones, two of them damaged: the list scrolls and wraps.
  for (int i = 0; i < 20; ++i) {
    TReplay Older = Point;
    Older.RecordedAt = Point.RecordedAt - 60 * static_cast<uint64_t>(i + 1);
    std::vector<uint8_t> File = EncodeReplay(Older);
    if (i == 0 || i == 19) File.resize(File.size() - 3);
    ASSERT_TRUE(WriteFileAtomically(Recent / ("point-" + std::to_string(i) + ".k3dreplay"), File, Error));
  }
  // Damaged ones go by the time they were written.
  const auto WrittenAt = [&](int64_t Before) {
    return fs::file_time_type::clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(static_cast<int64_t>(Point.RecordedAt) - Before)));
  };
  fs::last_write_time(Recent / "point-0.k3dreplay", WrittenAt(90));
  fs::last_write_time(Recent / "point-19.k3dreplay", WrittenAt(100000));
  S.MenuShown = true;
  S.Menu->Root->ItemIndex = 2;
  S.Menu->ChooseSelected();
  ASSERT_TRUE(S.ShowingReplays);
  EXPECT_FALSE(S.MenuShown);
  EXPECT_FALSE(S.TakesPlayInput()) << "the cursor keys move the selection, not the paddle";
  ASSERT_EQ(S.ReplayList()->Entries().size(), 21u);
  EXPECT_EQ(S.ReplayList()->Entries()[0].Path.filename(), "point-new.k3dreplay");
  EXPECT_EQ(S.ReplaySelected, 0);
  S.Render();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  S.SelectReplay(-1);
  EXPECT_EQ(S.ReplaySelected, 20) << "up from the first wraps to the last";
  EXPECT_EQ(S.ReplayTop, 21 - TSystem::ReplayRowsShown) << "scrolled to show it";
  S.SelectReplay(1);
  EXPECT_EQ(S.ReplaySelected, 0);
  EXPECT_EQ(S.ReplayTop, 0);

  // A damaged one (the second newest: written 90 s before the newest was recorded) stays.
  S.SelectReplay(1);
  const TReplayEntry Damaged = S.ReplayList()->Entries()[1];
  ASSERT_TRUE(Damaged.Damaged);
  EXPECT_EQ(Damaged.Path.filename(), "point-0.k3dreplay");
  const int Messages = S.Messages->MessageCount();
  S.Render();
  S.PlaySelectedReplay();
  EXPECT_FALSE(S.Replaying());
  EXPECT_TRUE(S.ShowingReplays);
  EXPECT_EQ(S.Messages->MessageCount(), Messages + 1);

  // The newest plays in the window; MenuBack (EndReplay) brings the menu back, not the list.
  S.SelectReplay(-1);
  S.PlaySelectedReplay();
  ASSERT_TRUE(S.Replaying());
  EXPECT_FALSE(S.ShowingReplays);
  EXPECT_EQ(S.World.Level, Point.Settings.Level);
  S.Render();  // with its mark
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  S.EndReplay();
  EXPECT_TRUE(S.MenuShown);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true)[static_cast<size_t>(S.Menu->Root->ItemIndex)], "REPLAYS");

  // Back from the list; with every file gone the menu is as before.
  S.MenuShown = true;
  S.Menu->ChooseSelected();
  ASSERT_TRUE(S.ShowingReplays);
  fs::remove_all(Folder);
  S.CloseReplays();
  EXPECT_FALSE(S.ShowingReplays);
  EXPECT_TRUE(S.MenuShown);
  S.AttachJournal(nullptr);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root, true), Three);
  S.AttachReplays("", "");
  S.SetLevel(1);
  S.World.Wins = S.World.Losses = 0;
  S.Restart(true);
}

// After a replay the live game is back as it stood: its titles, tint and held point, and the
// point it was recording goes on being recorded, so that its replay still comes out as played.
TEST_F(ReplayTest, AReplayGivesBackTheLiveTitlesTintHeldPointAndRecording) {
  TSystem &S = *System;
  std::vector<TWorldState> States;
  const TReplay Watched = PlayPoint(S, {"watched", 5, TPlayer::Corner, 19, {}}, States);
  ASSERT_GT(Watched.FrameCount, 0u);
  struct TCase {
    const char *Name;
    bool Running;  // a point of the player's runs (held), recorded; else the demo after a lost one
  };
  for (const TCase &Case : {TCase{"the demo after a lost point", false}, TCase{"a held point being recorded", true}}) {
    SCOPED_TRACE(Case.Name);
    std::optional<TReplay> Recorded;
    S.RecordPoints = true;
    S.OnPointRecorded = [&](TReplay &&Replay) { Recorded = std::move(Replay); };
    S.SetLevel(3);
    S.World.Wins = 2;
    S.World.Losses = 1;
    S.MenuShown = false;
    S.Restart(false);
    int Frames = 0;
    for (; Frames < 40; ++Frames) S.Advance(16);
    if (!Case.Running) {
      S.RoundLost();
      S.Restart(true);
      Recorded.reset();
    } else {
      ASSERT_TRUE(S.TogglePause());
    }
    S.MenuShown = true;
    const std::string Title = S.MessageText, Sub = S.SubText;
    const std::array<float, 4> Tint = S.OverlayColour;
    const bool Paused = S.Paused;
    const uint64_t Live = S.World.Checksum();

    S.BeginReplay(Watched);
    for (int Frame = 0; Frame < 100000 && S.Replaying(); ++Frame) S.Advance(16);
    ASSERT_FALSE(S.Replaying());
    EXPECT_EQ(S.MessageText, Title);
    EXPECT_EQ(S.SubText, Sub);
    EXPECT_EQ(S.OverlayColour, Tint);
    EXPECT_EQ(S.Paused, Paused);
    EXPECT_EQ(S.World.Checksum(), Live);
    EXPECT_EQ(S.World.Level, 3);
    EXPECT_EQ(S.World.Wins, 2);
    EXPECT_EQ(S.World.Losses, Case.Running ? 1 : 2);
    EXPECT_TRUE(S.MenuShown);
    if (!Case.Running) continue;

    // The held point played on to its end: one replay of every frame, before and after.
    S.MenuShown = false;
    ASSERT_TRUE(S.TogglePause());
    for (; Frames < 20000 && S.World.RoundState == 0; ++Frames) S.Advance(16);
    S.Restart(true);
    ASSERT_TRUE(Recorded.has_value());
    EXPECT_EQ(Recorded->FrameCount, static_cast<uint32_t>(Frames));
    EXPECT_EQ(Recorded->Settings.Level, 3);
    EXPECT_TRUE(ChecksAlone(*Recorded));
  }
  S.RecordPoints = false;
  S.OnPointRecorded = nullptr;
  S.SetLevel(1);
  S.World.Wins = S.World.Losses = 0;
  S.Restart(true);
}

// However many frames one picture plays, the replay's last frame is drawn once before the
// menu returns: a slow machine still shows how the point ended.
TEST_F(ReplayTest, AReplaysLastFrameIsShownBeforeTheMenuReturns) {
  TSystem &S = *System;
  std::vector<TWorldState> States;
  const TReplay Replay = PlayPoint(S, {"one picture", 1, TPlayer::Corner, 23, {}}, States);
  ASSERT_FALSE(States.empty());
  ASSERT_LT(Replay.FrameCount, 1000u) << "one picture plays at most 1000 frames";
  S.BeginReplay(Replay);
  S.Advance(1e6f);  // the whole replay is due
  ASSERT_TRUE(S.Replaying());
  EXPECT_TRUE(S.LastFrameState().SameAs(States.back()));
  EXPECT_NE(S.World.RoundState, 0) << "the point is decided in the last picture";
  EXPECT_FALSE(S.MenuShown);
  S.Advance(16);
  EXPECT_FALSE(S.Replaying());
  EXPECT_TRUE(S.MenuShown);
  S.SetLevel(1);
  S.World.Wins = S.World.Losses = 0;
  S.Restart(true);
}
