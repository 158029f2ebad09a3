// The menu's way to a match over the network: "NETWORK" with "HOST GAME" and "JOIN GAME"
// only for a player who has played before, the address line's editing, and what the game
// system does when the game window starts a match or refuses one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "TestGameSystem.h"
#include "engine/KeltoEngine.h"
#include "replay/FrameInput.h"
#include "sound/SoundSystem.h"
#include "world/GameJournal.h"
#include "world/KeltoSystems.h"
#include "world/LineEntry.h"
#include "world/OutputMessages.h"
#include "world/glMenu.h"

namespace {

using TResult = TLineEntry::TResult;

TEST(LineEntryTest, TypedCharactersEditTheLine) {
  struct Case {
    const char *Start;
    std::string Typed;
    const char *Text;
    TResult Last;
  };
  const Case Cases[] = {
      {"", "127.0.0.1", "127.0.0.1", TResult::Edited},
      {"", "[::1]:27183", "[::1]:27183", TResult::Edited},
      {"", "Game-Host.example", "Game-Host.example", TResult::Edited},
      {"abc", "\b", "ab", TResult::Edited},
      {"a", "\b\b", "", TResult::Ignored},
      {"", "\b", "", TResult::Ignored},
      {"host", " ", "host", TResult::Ignored},
      {"host", "/", "host", TResult::Ignored},
      {"host", "@", "host", TResult::Ignored},
      {"host", "_", "host", TResult::Ignored},
      {"host", "\t", "host", TResult::Ignored},
      {"host", "\xe9", "host", TResult::Ignored},  // a Windows-1252 letter
      {"host", std::string(1, '\0'), "host", TResult::Ignored},
      {"host", "\r", "host", TResult::Submit},
      {"host", "\n", "host", TResult::Submit},
      {"host", "\x1b", "host", TResult::Cancel},
      {"ho", "st\x1b", "host", TResult::Cancel},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string("\"") + C.Start + "\" then \"" + C.Typed + "\"");
    TLineEntry Line;
    Line.SetText(C.Start);
    TResult Last = TResult::Ignored;
    for (char Key : C.Typed) Last = Line.KeyPress(Key);
    EXPECT_EQ(Line.Text(), C.Text);
    EXPECT_EQ(Last, C.Last);
  }
}

TEST(LineEntryTest, TheLineHoldsAtMostItsLength) {
  TLineEntry Line;
  for (size_t i = 0; i < TLineEntry::MaxLength; ++i) ASSERT_EQ(Line.KeyPress('a'), TResult::Edited);
  EXPECT_EQ(Line.KeyPress('b'), TResult::Ignored);
  EXPECT_EQ(Line.Text(), std::string(TLineEntry::MaxLength, 'a'));
  EXPECT_EQ(Line.KeyPress('\b'), TResult::Edited);
  EXPECT_EQ(Line.KeyPress('b'), TResult::Edited);
  EXPECT_EQ(Line.Text().back(), 'b');
}

TEST(LineEntryTest, AStoredTextKeepsOnlyWhatCouldBeTyped) {
  TLineEntry Line;
  Line.SetText("  10.0.0.7\r\n\x01\xff/x");
  EXPECT_EQ(Line.Text(), "10.0.0.7x");
  Line.SetText(std::string(1000, '9'));
  EXPECT_EQ(Line.Text(), std::string(TLineEntry::MaxLength, '9'));
}

class NetworkMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Rig = new TTestGameSystem("kelto-network-menu-test-config", 320, 240, 1.5, true);
    System = Rig->System.get();
  }
  static void TearDownTestSuite() {
    delete Rig;
    System = nullptr;
  }
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("kelto-network-menu-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(Folder);
    Journal = std::make_unique<TGameJournal>(Folder);
    TSystem &S = *System;
    S.OnHostGame = [this] {
      ++Hosted;
      if (!HostRefusal.empty()) throw std::runtime_error(HostRefusal);
    };
    S.OnJoinGame = [this](const std::string &Address) {
      Joined.push_back(Address);
      if (!JoinRefusal.empty()) throw std::runtime_error(JoinRefusal);
    };
    S.JoinAddress.clear();
    S.EnteringAddress = false;
    S.AttachJournal(Journal.get());
    S.OfferMatch(true);
    S.OfferNetwork(true);
    S.NewGame();
    S.Restart(true);
    S.MenuShown = true;
    S.Menu->Current = S.Menu->Root.get();
  }
  void TearDown() override {
    TSystem &S = *System;
    S.AttachJournal(nullptr);
    S.MatchPlayed = false;
    S.SoleView = -1;
    S.OfferMatch(false);
    S.OfferNetwork(false);
    S.OnHostGame = nullptr;
    S.OnJoinGame = nullptr;
    Journal.reset();
    std::filesystem::remove_all(Folder);
  }
  // A point of a one-player game played and lost: the journal has something to continue.
  void PlayAPoint() {
    TSystem &S = *System;
    S.NewGame();
    for (int i = 0; i < 5; ++i) S.Advance(TFrameInput{10, {}});
    S.RoundLost();
    S.Restart(true);
    S.MenuShown = true;
  }
  // Chooses the root's entry named Caption, then its child named Child.
  void Choose(const std::string &Caption, const std::string &Child) {
    TSystem &S = *System;
    for (const std::string &Name : {Caption, Child}) {
      const std::vector<std::string> List = MenuCaptions(*S.Menu->Current);
      const auto At = std::find(List.begin(), List.end(), Name);
      ASSERT_NE(At, List.end()) << Name;
      S.Menu->Current->ItemIndex = static_cast<int>(At - List.begin());
      S.Menu->ChooseSelected();
    }
  }
  void Type(const std::string &Text) {
    for (char Key : Text) System->AddressKeyPress(Key);
  }

  static TTestGameSystem *Rig;
  static TSystem *System;
  std::filesystem::path Folder;
  std::unique_ptr<TGameJournal> Journal;
  int Hosted = 0;
  std::vector<std::string> Joined;
  std::string HostRefusal, JoinRefusal;
};

TTestGameSystem *NetworkMenuTest::Rig = nullptr;
TSystem *NetworkMenuTest::System = nullptr;

using TList = std::vector<std::string>;

TEST_F(NetworkMenuTest, OfferedOnlyToAPlayerWhoHasPlayedBefore) {
  TSystem &S = *System;
  EXPECT_EQ(MenuCaptions(*S.Menu->Root), (TList{"NEW GAME", "CREDITS", "QUIT"})) << "a first start";
  PlayAPoint();
  EXPECT_EQ(MenuCaptions(*S.Menu->Root), (TList{"CONTINUE", "NEW GAME", "TWO PLAYERS", "NETWORK", "RECORDS", "CREDITS", "QUIT"}));
  EXPECT_EQ(MenuCaptions(S.Menu->Root->Item(3)), (TList{"HOST GAME", "JOIN GAME"}));
  S.OfferMatch(false);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root), (TList{"CONTINUE", "NEW GAME", "NETWORK", "RECORDS", "CREDITS", "QUIT"}));
  S.OfferMatch(true);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root), (TList{"CONTINUE", "NEW GAME", "TWO PLAYERS", "NETWORK", "RECORDS", "CREDITS", "QUIT"}));

  // Withdrawn while its level is on screen: the menu goes back to its top.
  S.Menu->Root->ItemIndex = 3;
  S.Menu->ChooseSelected();
  EXPECT_EQ(MenuCaptions(*S.Menu->Current), (TList{"HOST GAME", "JOIN GAME"}));
  S.OfferNetwork(false);
  EXPECT_EQ(S.Menu->Current, S.Menu->Root.get());
  EXPECT_EQ(MenuCaptions(*S.Menu->Root), (TList{"CONTINUE", "NEW GAME", "TWO PLAYERS", "RECORDS", "CREDITS", "QUIT"}));
  EXPECT_EQ(Hosted, 0);
  EXPECT_TRUE(Joined.empty());
}

TEST_F(NetworkMenuTest, HostGameLeavesThePointForTheDemoAndTheMenuAtItsTop) {
  TSystem &S = *System;
  PlayAPoint();
  S.ContinueGame();
  ASSERT_TRUE(S.PointRunning());
  S.MenuShown = true;  // Escape during the point

  // A port that is taken: the refusal is the newest message, the point and menu stay.
  HostRefusal = "Could not open a network port";
  Choose("NETWORK", "HOST GAME");
  EXPECT_EQ(Hosted, 1);
  ASSERT_GT(S.Messages->MessageCount(), 0);
  EXPECT_EQ(S.Messages->GetMessage(0), "Could not open a network port");
  EXPECT_TRUE(S.MenuShown);
  EXPECT_TRUE(S.PointRunning());
  EXPECT_EQ(MenuCaptions(*S.Menu->Current), (TList{"HOST GAME", "JOIN GAME"}));

  HostRefusal.clear();
  S.Menu->ChooseSelected();
  EXPECT_EQ(Hosted, 2);
  EXPECT_FALSE(S.MenuShown);
  EXPECT_TRUE(S.World.DemoMode) << "the one-player point is over; the demo plays behind the waiting title";
  EXPECT_FALSE(S.World.TwoPlayers);
  EXPECT_EQ(S.Menu->Current, S.Menu->Root.get());
}

TEST_F(NetworkMenuTest, JoinGameTakesAnAddressAndKeepsItsRefusalOnTheLine) {
  TSystem &S = *System;
  PlayAPoint();
  S.JoinAddress = "192.168.1.20";
  Choose("NETWORK", "JOIN GAME");
  EXPECT_TRUE(S.EnteringAddress);
  EXPECT_FALSE(S.MenuShown);
  EXPECT_FALSE(S.TakesPlayInput()) << "keys go to the line, not to steering";
  EXPECT_EQ(S.AddressLine.Text(), "192.168.1.20") << "the last address comes first";

  JoinRefusal = "Unknown host: nosuchhost";
  Type("\b\b\b\b\b\b\b\b\b\b\b\bno such host!\r");
  EXPECT_EQ(Joined, (TList{"nosuchhost"}));
  EXPECT_TRUE(S.EnteringAddress) << "a refused address stays to be corrected";
  EXPECT_EQ(S.AddressProblem, "Unknown host: nosuchhost");
  EXPECT_EQ(S.JoinAddress, "192.168.1.20");
  Type("\b");
  EXPECT_EQ(S.AddressProblem, "") << "an edit clears the refusal";

  // Escape returns to the network entries; JOIN GAME again starts from the last address.
  Type("\x1b");
  EXPECT_FALSE(S.EnteringAddress);
  EXPECT_TRUE(S.MenuShown);
  EXPECT_EQ(MenuCaptions(*S.Menu->Current), (TList{"HOST GAME", "JOIN GAME"}));
  S.Menu->ChooseSelected();
  EXPECT_EQ(S.AddressLine.Text(), "192.168.1.20");

  JoinRefusal.clear();
  Type("\b\b\b\b\b\b\b\b\b\b\b\b127.0.0.1:27200\r");
  EXPECT_EQ(Joined.back(), "127.0.0.1:27200");
  EXPECT_FALSE(S.EnteringAddress);
  EXPECT_FALSE(S.MenuShown);
  EXPECT_TRUE(S.World.DemoMode);
  EXPECT_EQ(S.JoinAddress, "127.0.0.1:27200");
  EXPECT_EQ(S.Menu->Current, S.Menu->Root.get());
  Type("x\r");
  EXPECT_EQ(Joined.size(), 2u) << "typing reaches no closed line";
}

}  // namespace

// A network match on a first start, from the far end: its titles and score read from this
// player's side, and once it is over the menu offers another (NETWORK, TWO PLAYERS), HOST
// GAME hosts again, and no score of the match is left for the one-player game.
TEST_F(NetworkMenuTest, AfterANetworkMatchAFreshProfileCanHostAgain) {
  TSystem &S = *System;
  ASSERT_EQ(MenuCaptions(*S.Menu->Root), (TList{"NEW GAME", "CREDITS", "QUIT"})) << "a first start";
  S.SetLevel(1);
  struct TCase {
    int View;         // 0 the host (near end), 1 the joiner (far end)
    bool PlayerOne;   // the near end's player scores
    int Wins, Losses;  // before
    const char *Title;
  };
  const TCase Cases[] = {
      {1, false, 0, 0, "You score!"},          {1, true, 0, 1, "The other player scores!"},
      {1, false, 3, 4, "You win!"},            {1, true, 4, 3, "The other player wins!"},
      {0, true, 0, 0, "You score!"},           {0, false, 1, 0, "The other player scores!"},
      {0, true, 4, 2, "You win!"},             {0, false, 2, 4, "The other player wins!"},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(std::string(C.Title) + (C.View == 1 ? " (joiner)" : " (host)"));
    S.NewMatch();  // a point running
    S.MenuShown = false;
    S.SoleView = C.View;
    S.World.Wins = C.Wins;
    S.World.Losses = C.Losses;
    if (C.PlayerOne)
      S.RoundWon();
    else
      S.RoundLost();
    EXPECT_EQ(S.MessageText, C.Title);
  }
  S.SoleView = 1;
  S.World.Wins = 1;
  S.World.Losses = 2;  // the joiner leads 2-1

  // The match ends (the game window's network play).
  S.SoleView = -1;
  S.World.TwoPlayers = false;
  S.Restart(true);
  S.NetworkMatchOver();
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_EQ(S.World.Losses, 0);
  EXPECT_EQ(MenuCaptions(*S.Menu->Root), (TList{"NEW GAME", "TWO PLAYERS", "NETWORK", "CREDITS", "QUIT"}));
  S.MenuShown = true;
  Choose("NETWORK", "HOST GAME");
  EXPECT_EQ(Hosted, 1);
  EXPECT_FALSE(S.MenuShown);
}
