// A match of two players through the game system: both paddles in people's hands, points
// and winners in the titles, the scores decided as a level is, nothing kept as the
// one-player game's progress or records, and a match's points replayed bit for bit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestGameSystem.h"
#include "Hands.h"
#include "engine/KeltoEngine.h"
#include "replay/FrameInput.h"
#include "replay/ReplayFile.h"
#include "sound/SoundSystem.h"
#include "sim/Ball.h"
#include "world/GameJournal.h"
#include "world/KeltoSystems.h"
#include "sim/Paddle.h"
#include "world/Walls.h"
#include "world/glMenu.h"

namespace {

constexpr std::array<float, 4> Grey = {0.3f, 0.3f, 0.3f, 0.5f};
constexpr std::array<float, 4> Blue = {0.5f, 0.5f, 1.0f, 0.6f};

// Player two's hands on the far paddle, in world terms: chasing the ball, or random keys
// held for a while, at the keys' speed.
class TFarHands {
 public:
  TFarHands(bool Chase, std::mt19937 &Choice) : FChase(Chase), FChoice(Choice) {}
  TVector3 Steer(const TSystem &S, float DeltaTime) {
    const TVector3 Ball = S.World.Ball.FPosition, Pad = S.World.Paddles[1].FPosition;
    if (FChase) {
      auto Towards = [](float d) { return d > 0.5f ? 1.0f : d < -0.5f ? -1.0f : 0.0f; };
      return Vec3Make(Towards(Ball.x - Pad.x) * PaddleSpeed, Towards(Ball.y - Pad.y) * PaddleSpeed, 0);
    }
    FHeld -= DeltaTime;
    if (FHeld <= 0) {
      std::uniform_int_distribution<int> Key(-1, 1);
      FKeys = {static_cast<float>(Key(FChoice)), static_cast<float>(Key(FChoice))};
      FHeld = std::uniform_real_distribution<float>(100, 800)(FChoice);
    }
    return Vec3Make(FKeys[0] * PaddleSpeed, FKeys[1] * PaddleSpeed, 0);
  }

 private:
  bool FChase;
  std::mt19937 &FChoice;
  float FHeld = 0;
  std::array<float, 2> FKeys{};
};

class MatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Rig = new TTestGameSystem("kelto-match-test-config", 320, 240, 1.5, true);
    System = Rig->System.get();
  }
  static void TearDownTestSuite() {
    delete Rig;
    System = nullptr;
  }
  void SetUp() override {
    TSystem &S = *System;
    S.AttachJournal(nullptr);
    S.OfferMatch(false);
    S.SetLevel(1);
    S.NewGame();  // a one-player game ends any match
    S.Restart(true);
    S.MenuShown = true;
  }

  static TTestGameSystem *Rig;
  static TSystem *System;
};

TTestGameSystem *MatchTest::Rig = nullptr;
TSystem *MatchTest::System = nullptr;

TEST_F(MatchTest, TheFarPaddleFollowsPlayerTwoUntilAOnePlayerGame) {
  TSystem &S = *System;
  S.SetLevel(4);
  S.World.Wins = 2;
  S.World.Losses = 3;
  S.NewMatch();
  EXPECT_TRUE(S.World.TwoPlayers);
  EXPECT_FALSE(S.MenuShown);
  EXPECT_TRUE(S.PointRunning());
  EXPECT_FALSE(S.World.Paddles[0].ComputerControlled);
  EXPECT_FALSE(S.World.Paddles[1].ComputerControlled);
  EXPECT_EQ(S.World.Level, 4) << "the ball flies at the level's speed";
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_EQ(S.World.Losses, 0);

  // Ten frames of 10 ms, player two towards -y, player one still: the far paddle moves
  // 1.5 units as steered, through every sub-step (the computer does not take it back).
  for (int i = 0; i < 10; ++i) {
    TFrameInput Input;
    Input.DeltaTime = 10;
    Input.Paddles[0] = {true, 0, 0};
    Input.Paddles[1] = {true, 0, -PaddleSpeed};
    S.Advance(Input);
  }
  EXPECT_NEAR(S.World.Paddles[1].FPosition.y, -1.5f, 1e-4f);
  EXPECT_NEAR(S.World.Paddles[1].FPosition.x, 0, 1e-6f);
  EXPECT_NEAR(S.World.Paddles[0].FPosition.y, 0, 1e-6f);

  // After a point the demo takes over between points; the next point is the match's again.
  S.RoundWon();
  S.Restart(true);
  EXPECT_TRUE(S.World.Paddles[1].ComputerControlled) << "the demo plays both ends";
  S.Restart(false);
  EXPECT_FALSE(S.World.Paddles[1].ComputerControlled);
  EXPECT_EQ(S.World.Wins, 1);

  S.NewGame();
  EXPECT_FALSE(S.World.TwoPlayers);
  EXPECT_TRUE(S.World.Paddles[1].ComputerControlled);
  EXPECT_FALSE(S.World.Paddles[0].ComputerControlled);
}

TEST_F(MatchTest, PointsNameTheScorerAndAMatchIsWonAsALevelIs) {
  struct Case {
    int Wins, Losses;
    bool PlayerOne;
    int NewWins, NewLosses;
    const char *Title;
    std::array<float, 4> Tint;
  };
  const Case Cases[] = {
      {0, 0, true, 1, 0, "Player 1 scores!", Grey},
      {0, 0, false, 0, 1, "Player 2 scores!", Grey},
      {4, 3, true, 0, 0, "Player 1 wins!", Blue},
      {3, 4, false, 0, 0, "Player 2 wins!", Blue},
      {4, 4, true, 5, 4, "Player 1 scores!", Grey},
      {5, 5, false, 5, 6, "Player 2 scores!", Grey},
      {5, 6, false, 0, 0, "Player 2 wins!", Blue},
      {7, 6, true, 0, 0, "Player 1 wins!", Blue},
      {4, 0, true, 5, 0 + 0, "Player 1 wins!", Blue},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Title + std::string(" from ") + std::to_string(C.Wins) + "-" + std::to_string(C.Losses));
    TSystem &S = *System;
    S.SetLevel(7);
    S.NewMatch();
    S.World.Wins = C.Wins;
    S.World.Losses = C.Losses;
    if (C.PlayerOne)
      S.RoundWon();
    else
      S.RoundLost();
    const bool Decided = std::string(C.Title).find("wins") != std::string::npos;
    EXPECT_EQ(S.World.Wins, Decided ? 0 : C.NewWins);
    EXPECT_EQ(S.World.Losses, Decided ? 0 : C.NewLosses);
    EXPECT_EQ(S.MessageText, C.Title);
    EXPECT_EQ(S.SubText, "Press space to continue");
    EXPECT_EQ(S.OverlayColour, C.Tint);
    EXPECT_EQ(S.World.Level, 7) << "a match changes no level";
    EXPECT_FLOAT_EQ(S.World.ErrorSpreadA, static_cast<float>(0.6 * std::pow(0.8, 6)));
    S.RoundWon();  // a second end of the same point changes nothing
    EXPECT_EQ(S.MessageText, C.Title);
  }
}

TEST_F(MatchTest, MatchPointsCountForNoRecords) {
  TSystem &S = *System;
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "kelto-match-test-journal";
  std::filesystem::remove_all(Folder);
  TGameJournal Journal(Folder);
  S.AttachJournal(&Journal);
  for (bool PlayerOne : {true, false, true}) {
    S.NewMatch();
    for (int i = 0; i < 5; ++i) S.Advance(TFrameInput{10, {}});  // a point played, not decided by hand
    if (PlayerOne)
      S.RoundWon();
    else
      S.RoundLost();
  }
  EXPECT_FALSE(Journal.HasRecords());
  EXPECT_FALSE(Journal.CanContinue());
  EXPECT_FALSE(std::filesystem::exists(Folder / TGameJournal::RecordsFile));
  EXPECT_FALSE(std::filesystem::exists(Folder / TGameJournal::ProgressFile));

  // The same point in a one-player game is kept.
  S.NewGame();
  for (int i = 0; i < 5; ++i) S.Advance(TFrameInput{10, {}});
  S.RoundWon();
  EXPECT_TRUE(Journal.HasRecords());
  S.AttachJournal(nullptr);
  std::filesystem::remove_all(Folder);
}

TEST_F(MatchTest, TheMenuOffersAMatchToAPlayerWhoHasPlayedBefore) {
  TSystem &S = *System;
  const auto Captions = [&S] { return MenuCaptions(*S.Menu->Root); };
  using TList = std::vector<std::string>;
  const TList Three = {"NEW GAME", "CREDITS", "QUIT"};
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "kelto-match-test-menu";
  std::filesystem::remove_all(Folder);
  TGameJournal Journal(Folder);
  S.OfferMatch(true);
  EXPECT_EQ(Captions(), Three) << "without a journal";
  S.AttachJournal(&Journal);
  EXPECT_EQ(Captions(), Three) << "a first start";

  S.NewGame();
  for (int i = 0; i < 5; ++i) S.Advance(TFrameInput{10, {}});
  S.RoundLost();
  EXPECT_EQ(Captions(), (TList{"CONTINUE", "NEW GAME", "TWO PLAYERS", "RECORDS", "CREDITS", "QUIT"}));
  S.OfferMatch(false);
  EXPECT_EQ(Captions(), (TList{"CONTINUE", "NEW GAME", "RECORDS", "CREDITS", "QUIT"}));
  S.OfferMatch(true);
  EXPECT_EQ(Captions()[2], "TWO PLAYERS");

  S.MenuShown = true;
  S.Menu->Root->ItemIndex = 2;
  S.Menu->ChooseSelected();
  EXPECT_TRUE(S.World.TwoPlayers);
  EXPECT_FALSE(S.MenuShown);
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_EQ(S.World.Losses, 0);
  S.AttachJournal(nullptr);
  S.OfferMatch(false);
  std::filesystem::remove_all(Folder);
}

// Ten game minutes of matches with people's hands on both paddles, each point continued a
// little after it ends (as space is pressed): the rule of the scores holds after every
// point, the far paddle is never the computer's while a point runs, both paddles stay in
// the tube, and a match point is replayed bit for bit.
TEST_F(MatchTest, TenMinutesOfMatchesKeepTheRulesAndReplayExactly) {
  TSystem &S = *System;
  std::optional<TReplay> Kept, Ended;
  std::vector<TWorldState> Recorded;  // every frame of the point being played
  std::vector<TWorldState> KeptStates;
  S.RecordPoints = true;
  S.OnPointRecorded = [&](TReplay &&Replay) { Ended = std::move(Replay); };
  // Keeps the first long point that ended with the frames seen of it.
  const auto KeepEnded = [&] {
    if (Ended && !Kept && Ended->FrameCount > 100 && Ended->FrameCount == Recorded.size()) {
      Kept = std::move(Ended);
      KeptStates = Recorded;
    }
    Ended.reset();
  };
  S.SetLevel(3);
  S.NewMatch();
  std::mt19937 Choice(2027);
  const TPlayer NearPlayers[] = {TPlayer::Chase, TPlayer::RandomKeys, TPlayer::Mouse, TPlayer::Corner};
  std::uniform_real_distribution<float> FrameLength(2, 40);
  float GameTime = 0;
  int Points = 0, Matches = 0, Wait = 0;
  int Point = 0;
  std::optional<THands> Near(std::in_place, NearPlayers[0], Choice);
  std::optional<TFarHands> Far(std::in_place, true, Choice);
  while (GameTime < 10 * 60 * 1000) {
    TFrameInput Input;
    Input.DeltaTime = FrameLength(Choice);
    if (S.PointRunning()) {
      const TVector3 V = Near->Steer(S, Input.DeltaTime, Input.DeltaTime);
      const TVector3 W = Far->Steer(S, Input.DeltaTime);
      Input.Paddles[0] = {true, V.x, V.y};
      Input.Paddles[1] = {true, W.x, W.y};
    }
    const bool Running = S.PointRunning();
    S.Advance(Input);
    GameTime += Input.DeltaTime;
    Recorded.push_back(S.LastFrameState());
    KeepEnded();
    if (Running) {
      ASSERT_FALSE(S.World.Paddles[1].ComputerControlled);
      for (int i = 0; i < 2; ++i) {
        const TVector3 P = S.World.Paddles[static_cast<size_t>(i)].FPosition;
        ASSERT_LT(std::hypot(P.x, P.y), 7.7f) << "paddle " << i;
      }
    }
    if (!Running || S.PointRunning()) continue;
    // The point ended in this frame.
    ++Points;
    ASSERT_TRUE(S.MessageText == "Player 1 scores!" || S.MessageText == "Player 2 scores!" ||
                S.MessageText == "Player 1 wins!" || S.MessageText == "Player 2 wins!")
        << S.MessageText;
    if (S.MessageText.find("wins") != std::string::npos) {
      ++Matches;
      EXPECT_EQ(S.World.Wins, 0);
      EXPECT_EQ(S.World.Losses, 0);
    }
    EXPECT_FALSE(std::max(S.World.Wins, S.World.Losses) >= 5 && std::abs(S.World.Wins - S.World.Losses) >= 2) << S.World.Wins << "-" << S.World.Losses;
    EXPECT_EQ(S.World.Level, 3);
    // The ball flies on a little, then the next point.
    for (Wait = 0; Wait < 20 && !S.World.DemoMode; ++Wait) {
      S.Advance(TFrameInput{16, {}});
      GameTime += 16;
      Recorded.push_back(S.LastFrameState());
      KeepEnded();
    }
    ++Point;
    Near.emplace(NearPlayers[Point % 4], Choice);
    Far.emplace(Point % 3 != 0, Choice);
    S.Restart(false);
    KeepEnded();
    Recorded.clear();
  }
  S.RecordPoints = false;
  S.OnPointRecorded = nullptr;
  EXPECT_GT(Points, 20);
  EXPECT_GT(Matches, 0);

  ASSERT_TRUE(Kept.has_value()) << "a point of more than 100 frames";
  const std::vector<uint8_t> File = EncodeReplay(*Kept);
  const TReplay Replay = DecodeReplay(File.data(), File.size(), KELTO_VERSION);
  S.NewGame();  // the replay starts from a one-player game
  S.Restart(true);
  S.BeginReplay(Replay);
  size_t Frame = 0;
  while (S.ReplayNextFrame()) {
    ASSERT_LT(Frame, KeptStates.size());
    ASSERT_TRUE(S.LastFrameState().SameAs(KeptStates[Frame])) << "frame " << Frame << " of " << KeptStates.size();
    EXPECT_TRUE(S.World.TwoPlayers) << "the replay shows a match";
    ++Frame;
  }
  EXPECT_EQ(Frame, KeptStates.size());
  EXPECT_EQ(S.FrameChecksum(), Kept->Checksum);
  S.EndReplay();
  EXPECT_FALSE(S.World.TwoPlayers);
}

}  // namespace
