// Progress and records: what play adds, the stored files read back, and stored files that are
// damaged, cut short, not ours, huge or from a newer version: what reads is kept, the old file
// aside, one message (a newer one is never written over).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "world/GameJournal.h"

namespace fs = std::filesystem;

namespace {

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/kelto-journal-XXXXXX";
    Folder = mkdtemp(Template);
  }
  void TearDown() override { fs::remove_all(Folder); }
  void Store(const char *Name, const std::string &Text) { std::ofstream(Folder / Name, std::ios::binary) << Text; }
  std::string Stored(const char *Name) {
    std::ifstream In(Folder / Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  fs::path Folder;
};

TEST_F(JournalTest, PlayAddsToTheLevelsRecordsAndProgressAndReadsBack) {
  TGameJournal Journal(Folder);
  EXPECT_FALSE(Journal.CanContinue());
  EXPECT_FALSE(Journal.HasRecords());
  Journal.GameStarted(1);
  Journal.PointPlayed(1, true, 4, 0.02f);
  Journal.PointPlayed(1, false, 9, 0.031f);
  Journal.PointPlayed(1, true, 2, 0.01f);
  Journal.LevelWon(1);
  Journal.GameStarted(2);
  Journal.LevelLost(2);
  Journal.GameStarted(100);  // no such level: ignored
  EXPECT_EQ(Journal.HighestLevel(), 2);
  EXPECT_TRUE(Journal.CanContinue());
  const TLevelRecord &One = Journal.Level(1);
  EXPECT_EQ(One.Played, 1);
  EXPECT_EQ(One.Won, 1);
  EXPECT_EQ(One.PointsFor, 2);
  EXPECT_EQ(One.PointsAgainst, 1);
  EXPECT_EQ(One.LongestRally, 9);
  EXPECT_EQ(One.FastestReturn, 0.031f);
  EXPECT_EQ(Journal.Level(2).Lost, 1);

  std::vector<std::string> Messages;
  Journal.Save(Messages);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Stored("Progress"), "Kelto3D progress 1\nHighestLevel=2\n");
  TGameJournal Again(Folder);
  Again.Load(Messages);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Again.HighestLevel(), 2);
  EXPECT_EQ(Again.Level(1), One);
  EXPECT_EQ(Again.RecordsText(), Journal.RecordsText());
  const std::vector<std::string> Table = Again.RecordsTable();
  ASSERT_EQ(Table.size(), 3u);
  EXPECT_EQ(Table[1], "    1       1     1     0          2-1      9     31.0");
}

TEST_F(JournalTest, AGameInProgressIsContinuedWithItsScores) {
  TGameJournal Journal(Folder);
  Journal.LevelWon(4);  // level 5 reached
  EXPECT_EQ(Journal.ContinueLevel(), 5);
  Journal.GameStands(2, 1, 3);  // a new game since, at level 2
  EXPECT_TRUE(Journal.InProgress());
  EXPECT_EQ(Journal.ContinueLevel(), 2);
  std::vector<std::string> Messages;
  Journal.Save(Messages);
  EXPECT_EQ(Stored("Progress"), "Kelto3D progress 1\nHighestLevel=5\nLevel=2\nWins=1\nLosses=3\n");
  TGameJournal Again(Folder);
  Again.Load(Messages);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Again.ContinueLevel(), 2);
  EXPECT_EQ(Again.Wins(), 1);
  EXPECT_EQ(Again.Losses(), 3);
  Again.GameStands(1, 0, 0);  // "GAME OVER!": nothing in progress, the highest level stays
  EXPECT_FALSE(Again.InProgress());
  EXPECT_EQ(Again.ContinueLevel(), 5);
}

TEST_F(JournalTest, LevelNinetyNineStaysTheHighest) {
  TGameJournal Journal;
  Journal.LevelWon(99);
  EXPECT_EQ(Journal.HighestLevel(), 99);
}

// As the game window loads them: every line that reads is kept, a file that lost anything is
// kept aside under a dated name and written anew at once, and one message a file says what
// was lost and where the old file is; the next start finds nothing to say. A newer version's
// file is left alone.
TEST_F(JournalTest, DamagedFilesKeepWhatReadsAndTheOldFileAside) {
  struct Case {
    const char *What;
    const char *File;  // "Progress" or "Records"
    std::string Text;
    int32_t Highest;
    std::vector<int32_t> Game;  // level, wins, losses of the game in progress; empty: none
    TLevelRecord Level3;        // the records' row for level 3
    const char *Says;           // "" for no message
    bool Aside;                 // the old file kept aside (and the file written anew)
  };
  const std::string Huge(TGameJournal::MaxFileBytes + 1, '7');
  const TLevelRecord None{};
  const TLevelRecord Three{4, 1, 2, 20, 17, 9, 0.05f};
  const Case Cases[] = {
      {"good", "Progress", "Kelto3D progress 1\nHighestLevel=12\nLevel=5\nWins=2\nLosses=3\n", 12, {5, 2, 3}, None, "",
       false},
      {"written elsewhere (CR LF, spaces)", "Progress", "Kelto3D progress 1\r\n HighestLevel=4 \r\n\r\n", 4, {}, None,
       "", false},
      {"HighestLevel=7 followed by junk", "Progress", "Kelto3D progress 1\nHighestLevel=7\n\x01\xff\xfe junk\nLev", 7,
       {}, None, "2 damaged lines dropped (\"??? junk\", \"Lev\"), the rest kept", true},
      {"one bad value among good ones", "Progress",
       "Kelto3D progress 1\nHighestLevel=banana\nLevel=3\nWins=2\nLosses=1\n", 1, {3, 2, 1}, None,
       "1 damaged line dropped (\"HighestLevel=banana\")", true},
      {"a level out of range", "Progress", "Kelto3D progress 1\nHighestLevel=100\nLevel=2\nLosses=1\n", 1, {2, 0, 1},
       None, "1 damaged line dropped (\"HighestLevel=100\")", true},
      {"an unknown key", "Progress", "Kelto3D progress 1\nHighestLevel=3\nStars=3\n", 3, {}, None,
       "1 damaged line dropped (\"Stars=3\")", true},
      {"a negative score", "Progress", "Kelto3D progress 1\nHighestLevel=6\nLevel=3\nWins=-1\nLosses=2\n", 6, {3, 0, 2},
       None, "1 damaged line dropped (\"Wins=-1\")", true},
      {"a score no game stands at", "Progress", "Kelto3D progress 1\nHighestLevel=6\nLevel=6\nWins=9\nLosses=0\n", 6,
       {}, None, "2 damaged lines dropped (\"Wins=9\", \"Losses=0\")", true},
      {"not ours", "Progress", "\x89PNG\r\n\x1a\n", 1, {}, None,
       "could not be read (not a Kelto3D progress file): the game starts again from level 1", true},
      {"empty", "Progress", "", 1, {}, None, "could not be read (not a Kelto3D progress file)", true},
      {"huge", "Progress", Huge, 1, {}, None, "could not be read (larger than 65536 bytes)", true},
      {"newer", "Progress", "Kelto3D progress 7\nHighestLevel=40\nStars=3\n", 1, {}, None,
       "from a newer version of Kelto3D (progress 7); ignored and kept", false},
      {"records with a damaged row", "Records", "Kelto3D records 1\n3 4 1 2 20 17 9 0.05\n5 1 x\n", 1, {}, Three,
       "1 damaged line dropped (\"5 1 x\")", true},
      {"records with a negative row", "Records", "Kelto3D records 1\n3 -1 0 0 0 0 0 0\n3 4 1 2 20 17 9 0.05\n", 1, {},
       Three, "1 damaged line dropped (\"3 -1 0 0 0 0 0 0\")", true},
      {"records cut short", "Records", "Kelto3D records 1\n3 4 1 2 20 17 9 0.05\n4 2 0", 1, {}, Three,
       "1 damaged line dropped (\"4 2 0\")", true},
      {"a row won and lost but never played (an older game's)", "Records",
       "Kelto3D records 1\n3 0 1 2 20 17 9 0.05\n", 1, {}, TLevelRecord{3, 1, 2, 20, 17, 9, 0.05f}, "", false},
      {"records not ours", "Records", "Kelto3D progress 1\nHighestLevel=3\n", 1, {}, None,
       "could not be read (not a Kelto3D records file): the records start again", true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    Store(C.File, C.Text);
    TGameJournal Journal(Folder);
    std::vector<std::string> Messages;
    Journal.Load(Messages, TGameJournal::TDamaged::KeepAside);
    EXPECT_EQ(Journal.HighestLevel(), C.Highest);
    EXPECT_EQ(Journal.InProgress(), !C.Game.empty());
    if (!C.Game.empty()) {
      EXPECT_EQ(Journal.ContinueLevel(), C.Game[0]);
      EXPECT_EQ(Journal.Wins(), C.Game[1]);
      EXPECT_EQ(Journal.Losses(), C.Game[2]);
    }
    EXPECT_EQ(Journal.Level(3), C.Level3);
    EXPECT_EQ(Journal.HasRecords(), C.Level3 != None);

    std::vector<fs::path> Asides;
    for (const auto &Entry : fs::directory_iterator(Folder))
      if (Entry.path().extension() == ".damaged") Asides.push_back(Entry.path());
    if (*C.Says == '\0') {
      EXPECT_TRUE(Messages.empty()) << Messages.front();
    } else {
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_EQ(Messages[0].rfind(std::string(C.Aside ? "" : (Folder / "").string()) + C.File + ": ", 0), 0u)
          << Messages[0];
      EXPECT_NE(Messages[0].find(C.Says), std::string::npos) << Messages[0];
    }
    ASSERT_EQ(Asides.size(), C.Aside ? 1u : 0u);
    if (C.Aside) {
      const std::string Name = Asides[0].filename().string();
      EXPECT_EQ(Name.rfind(std::string(C.File) + "-20", 0), 0u) << Name << ": the file's name and the date";
      EXPECT_EQ(Stored(Name.c_str()), C.Text) << "the old file whole";
      EXPECT_NE(Messages[0].find("\r\nThe old file is kept as " + Asides[0].string()), std::string::npos)
          << Messages[0];
      const std::string Written = std::string(C.File) == "Progress" ? Journal.ProgressText() : Journal.RecordsText();
      EXPECT_EQ(Stored(C.File), Written) << "written anew from what was read";
    } else if (*C.Says != '\0') {
      EXPECT_EQ(Stored(C.File), C.Text) << "a newer version's file stays";
    }

    // The next start reads the file written anew: nothing to say, nothing lost, nothing more aside.
    TGameJournal Next(Folder);
    Messages.clear();
    Next.Load(Messages, TGameJournal::TDamaged::KeepAside);
    EXPECT_EQ(Messages.size(), std::string(C.What) == "newer" ? 1u : 0u);
    EXPECT_EQ(Next.HighestLevel(), C.Highest);
    EXPECT_EQ(Next.Level(3), C.Level3);
    size_t AsidesNow = 0;
    for (const auto &Entry : fs::directory_iterator(Folder)) AsidesNow += Entry.path().extension() == ".damaged";
    EXPECT_EQ(AsidesNow, Asides.size());
  }
}

// --records reads as the game does but writes nothing: the damaged file stays, nothing is
// kept aside, the message names the file's path.
TEST_F(JournalTest, ReadingOnlyReportsAndWritesNothing) {
  const std::string Text = "Kelto3D progress 1\nHighestLevel=7\n\x01junk\n";
  Store("Progress", Text);
  Store("Records", "Kelto3D something\n");
  TGameJournal Journal(Folder);
  std::vector<std::string> Messages;
  Journal.Load(Messages);
  EXPECT_EQ(Journal.HighestLevel(), 7);
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0], (Folder / "Progress").string() + ": 1 damaged line dropped (\"?junk\"), the rest kept");
  EXPECT_EQ(Messages[1], (Folder / "Records").string() +
                             ": could not be read (not a Kelto3D records file): the records start again");
  EXPECT_EQ(Stored("Progress"), Text);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2);
}

// A damaged file that cannot be kept aside (its folder read-only) is never written over.
TEST_F(JournalTest, AFileThatCannotBeKeptAsideIsNotWrittenOver) {
  Store("Progress", "Kelto3D progress 1\nHighestLevel=7\nStars\n");
  fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(Folder.c_str(), W_OK) == 0) {
    fs::permissions(Folder, fs::perms::owner_all);
    GTEST_SKIP() << "root writes in a read-only folder";
  }
  TGameJournal Journal(Folder);
  std::vector<std::string> Messages;
  Journal.Load(Messages, TGameJournal::TDamaged::KeepAside);
  EXPECT_EQ(Journal.HighestLevel(), 7);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("The old file could not be kept aside"), std::string::npos) << Messages[0];
  Journal.LevelWon(8);
  Messages.clear();
  Journal.Save(Messages);
  fs::permissions(Folder, fs::perms::owner_all);
  EXPECT_EQ(Stored("Progress"), "Kelto3D progress 1\nHighestLevel=7\nStars\n");
}

// The records lost while a game was in progress: the game continued from the progress still
// counts as played at its level, so the row, the table and the menu's RECORDS agree.
TEST_F(JournalTest, AGameContinuedAfterTheRecordsWereLostCountsAsPlayed) {
  TGameJournal Journal(Folder);
  Journal.GameStands(3, 4, 0);  // as the progress had it
  Journal.PointPlayed(3, true, 6, 0.02f);
  Journal.LevelWon(3);
  EXPECT_EQ(Journal.Level(3).Played, 1);
  EXPECT_EQ(Journal.Level(3).Won, 1);
  EXPECT_TRUE(Journal.HasRecords());
  EXPECT_EQ(Journal.RecordsRows().size(), 2u);
  TGameJournal Lost(Folder);
  Lost.LevelLost(5);  // a game over with nothing else known of it
  EXPECT_EQ(Lost.Level(5).Played, 1);
  EXPECT_TRUE(Lost.HasRecords());
}

TEST_F(JournalTest, AFolderThatCannotBeWrittenGivesAMessage) {
  Store("Blocker", "a file where the folder should be");
  TGameJournal Journal(Folder / "Blocker");
  std::vector<std::string> Messages;
  Journal.Save(Messages);
  EXPECT_FALSE(Messages.empty());
}

}  // namespace
