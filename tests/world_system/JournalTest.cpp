// Progress and records: what play adds, the stored files read back, and stored files that are
// missing, damaged, from a newer version or huge giving the defaults and a message (a newer
// one is never written over).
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

TEST_F(JournalTest, StoredFilesGiveTheDefaultsAndAMessageWhenTheyCannotBeRead) {
  struct Case {
    const char *What;
    const char *Progress;  // nullptr: no file
    std::string Records;
    int32_t Highest;
    size_t Messages;
    const char *Says;
    bool Rewritten;  // Save writes the progress anew
  };
  const std::string Huge(TGameJournal::MaxFileBytes + 1, '7');
  const Case Cases[] = {
      {"missing", nullptr, "", 1, 0, "", true},
      {"good", "Kelto3D progress 1\nHighestLevel=12\n", "Kelto3D records 1\n12 1 0 0 3 1 5 0.05\n", 12, 0, "", true},
      {"damaged", "Kelto3D progress 1\nHighestLevel=banana\n", "", 1, 1, "damaged", true},
      {"level out of range", "Kelto3D progress 1\nHighestLevel=100\n", "", 1, 1, "damaged", true},
      {"unknown key", "Kelto3D progress 1\nHighestLevel=3\nStars=3\n", "", 1, 1, "damaged", true},
      {"negative score", "Kelto3D progress 1\nLevel=3\nWins=-1\n", "", 1, 1, "damaged", true},
      {"not ours", "\x89PNG\r\n", "", 1, 1, "not a Kelto3D progress file", true},
      {"empty", "", "", 1, 1, "not a Kelto3D progress file", true},
      {"newer", "Kelto3D progress 7\nHighestLevel=40\nStars=3\n", "", 1, 1, "from a newer version", false},
      {"damaged records", "Kelto3D progress 1\nHighestLevel=5\n", "Kelto3D records 1\n3 1 x\n", 5, 1, "damaged", true},
      {"negative records", nullptr, "Kelto3D records 1\n3 -1 0 0 0 0 0 0\n", 1, 1, "damaged", true},
      {"huge", Huge.c_str(), "", 1, 1, "larger than", true},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    fs::remove(Folder / "Progress");
    fs::remove(Folder / "Records");
    if (C.Progress != nullptr) Store("Progress", C.Progress);
    if (!C.Records.empty()) Store("Records", C.Records);
    TGameJournal Journal(Folder);
    std::vector<std::string> Messages;
    Journal.Load(Messages);
    EXPECT_EQ(Journal.HighestLevel(), C.Highest);
    ASSERT_EQ(Messages.size(), C.Messages);
    if (!Messages.empty()) {
      EXPECT_NE(Messages[0].find(C.Says), std::string::npos) << Messages[0];
    }
    Messages.clear();
    Journal.Save(Messages);
    EXPECT_TRUE(Messages.empty());
    if (C.Rewritten) {
      EXPECT_EQ(Stored("Progress"), Journal.ProgressText());
    } else {
      EXPECT_EQ(Stored("Progress"), C.Progress) << "a newer version's file stays";
    }
  }
}

TEST_F(JournalTest, AFolderThatCannotBeWrittenGivesAMessage) {
  Store("Blocker", "a file where the folder should be");
  TGameJournal Journal(Folder / "Blocker");
  std::vector<std::string> Messages;
  Journal.Save(Messages);
  EXPECT_FALSE(Messages.empty());
}

}  // namespace
