// The replay files as the menu's REPLAYS lists them: newest first from both folders, each
// line's date, level, score, length and kept mark, damaged files listed with the reader's
// message, keeping and removing. Files only; no window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/DataStore.h"
#include "replay/ReplayFile.h"
#include "world/ReplayList.h"

namespace fs = std::filesystem;

namespace {

// 2026-12-15 14:02:05 UTC.
constexpr uint64_t AtTwoPast = 1797343325;

// A replay recorded at At, played at Level and Wins-Losses, of frames lasting Lengths ms.
TReplay MadeReplay(uint64_t At, int32_t Level, int32_t Wins, int32_t Losses, const std::vector<float> &Lengths) {
  TReplay R;
  R.GameVersion = KELTO_VERSION;
  R.RecordedAt = At;
  R.Settings.Level = Level;
  R.Settings.ErrorSpreadA = 0.1f;
  R.Settings.ErrorSpreadB = 0.1f;
  R.Settings.Wins = Wins;
  R.Settings.Losses = Losses;
  for (float Length : Lengths) {
    TReplayRecord Record;
    Record.Input.DeltaTime = Length;
    R.Records.push_back(Record);
    ++R.FrameCount;
  }
  return R;
}

void WriteBytes(const fs::path &Path, const std::vector<uint8_t> &Bytes) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char *>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

void WriteReplay(const fs::path &Path, const TReplay &Replay) { WriteBytes(Path, EncodeReplay(Replay)); }

class ReplayListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dates read in local time: UTC here, whatever the machine's zone.
    setenv("TZ", "UTC", 1);
    tzset();
    Folder = fs::temp_directory_path() / ("kelto-replay-list-" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    Recent = Folder / "Replays";
    Kept = Folder / "Kept";
  }
  void TearDown() override { fs::remove_all(Folder); }

  std::vector<std::string> Lines(const TReplayList &List) const {
    std::vector<std::string> Out;
    for (const TReplayEntry &Entry : List.Entries()) Out.push_back(Entry.Text());
    return Out;
  }

  fs::path Folder, Recent, Kept;
};

TEST_F(ReplayListTest, NoFolderOrNoReplayFileOffersNothing) {
  TReplayList Missing(Recent, Kept, KELTO_VERSION);
  EXPECT_FALSE(Missing.AnyFile()) << "folders not there";
  Missing.Scan();
  EXPECT_TRUE(Missing.Entries().empty());
  TReplayList NoData("", "", KELTO_VERSION);
  EXPECT_FALSE(NoData.AnyFile()) << "no data folder";

  // Other files and a folder with the extension are no replays.
  WriteBytes(Recent / "notes.txt", {1, 2, 3});
  fs::create_directories(Kept / "folder.k3dreplay");
  EXPECT_FALSE(Missing.AnyFile());
  Missing.Scan();
  EXPECT_TRUE(Missing.Entries().empty());

  WriteBytes(Kept / "junk.k3dreplay", {1, 2, 3});
  EXPECT_TRUE(Missing.AnyFile()) << "a damaged file counts: the list shows it as damaged";
}

TEST_F(ReplayListTest, EntriesComeNewestFirstWithTheirDateLevelScoreLengthAndKeptMark) {
  struct TCase {
    const char *File;
    bool InKept;
    TReplay Replay;
  };
  const TCase Cases[] = {
      {"point-a-0001.k3dreplay", false, MadeReplay(AtTwoPast, 3, 2, 1, {20000, 22400})},
      {"point-a-0002.k3dreplay", false, MadeReplay(AtTwoPast, 3, 2, 2, {500})},  // the same second, a later counter
      {"point-b-0003.k3dreplay", false, MadeReplay(AtTwoPast + 3600, 1, 0, 0, {61500})},
      {"Kelto3D-x.k3dreplay", true, MadeReplay(AtTwoPast, 3, 2, 1, {20000, 22400})},  // a kept copy of the first
      {"Kelto3D-y.k3dreplay", true, MadeReplay(AtTwoPast - 86400, 99, 12, 11, {3600000, 3600000, 300})},
  };
  for (const TCase &Case : Cases) WriteReplay((Case.InKept ? Kept : Recent) / Case.File, Case.Replay);

  TReplayList List(Recent, Kept, KELTO_VERSION);
  ASSERT_TRUE(List.AnyFile());
  List.Scan();
  const std::vector<std::string> Expected = {
      "2026-12-15 15:02  LEVEL 1  0-0  1:02",  // 61.5 s rounds up
      "2026-12-15 14:02  LEVEL 3  2-2  0:01",  // 0.5 s
      "2026-12-15 14:02  LEVEL 3  2-1  0:42",  // 42.4 s rounds down
      "2026-12-15 14:02  LEVEL 3  2-1  0:42  KEPT",
      "2026-12-14 14:02  LEVEL 99  12-11  120:00  KEPT",
  };
  EXPECT_EQ(Lines(List), Expected);
  ASSERT_EQ(List.Entries().size(), 5u);
  EXPECT_EQ(List.Entries()[1].Path.filename(), "point-a-0002.k3dreplay") << "a later counter within a second comes first";
  EXPECT_EQ(List.Entries()[3].Path.filename(), "Kelto3D-x.k3dreplay") << "a kept copy after the point it copies";
  EXPECT_TRUE(List.Entries()[3].Kept);
  EXPECT_FALSE(List.Entries()[2].Kept);
  EXPECT_EQ(List.Entries()[0].Level, 1);
  EXPECT_EQ(List.Entries()[4].Wins, 12);
  EXPECT_EQ(List.Entries()[4].Losses, 11);

  const TReplay Loaded = List.Load(2);
  EXPECT_EQ(Loaded.FrameCount, 2u);
  EXPECT_EQ(Loaded.RecordedAt, AtTwoPast);

  // Read again: a file written over since is read anew, a file gone is gone.
  WriteReplay(Recent / "point-b-0003.k3dreplay", MadeReplay(AtTwoPast + 3600, 7, 1, 1, {61500, 1000}));
  fs::remove(Kept / "Kelto3D-y.k3dreplay");
  List.Scan();
  ASSERT_EQ(List.Entries().size(), 4u);
  EXPECT_EQ(List.Entries()[0].Text(), "2026-12-15 15:02  LEVEL 7  1-1  1:03");
}

// Damaged or unreadable files are listed, dated by their last write, with the reader's own
// message; loading one raises it; the rest of the list is as it would be without them.
TEST_F(ReplayListTest, DamagedFilesAreListedWithTheReadersMessage) {
  const std::vector<uint8_t> Good = EncodeReplay(MadeReplay(AtTwoPast, 2, 1, 0, {16, 16}));
  std::vector<uint8_t> Truncated(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Good.size() / 2));
  std::vector<uint8_t> BadCrc = Good;
  BadCrc.back() ^= 0x5a;
  std::vector<uint8_t> OtherVersion = EncodeReplay([] {
    TReplay R = MadeReplay(AtTwoPast, 2, 1, 0, {16});
    R.GameVersion = "0.9";
    return R;
  }());
  struct TCase {
    const char *File;
    std::vector<uint8_t> Bytes;
    const char *Problem;  // a part of the reader's message
  };
  const std::vector<TCase> Cases = {
      {"point-1.k3dreplay", Truncated, "truncated"},
      {"point-2.k3dreplay", BadCrc, "damaged"},
      {"point-3.k3dreplay", {'h', 'e', 'l', 'l', 'o'}, "not a Kelto3D replay"},
      {"point-4.k3dreplay", {}, "not a Kelto3D replay"},
      {"point-5.k3dreplay", OtherVersion, "0.9"},
  };
  // Written an hour after the good one was recorded: they come first.
  const auto WrittenAt = fs::file_time_type::clock::from_sys(
      std::chrono::sys_seconds(std::chrono::seconds(static_cast<int64_t>(AtTwoPast + 3600))));
  for (const TCase &Case : Cases) {
    WriteBytes(Recent / Case.File, Case.Bytes);
    fs::last_write_time(Recent / Case.File, WrittenAt);
  }
  WriteBytes(Recent / "point-9.k3dreplay", Good);
  fs::create_directories(Kept);
  fs::permissions(Recent / "point-1.k3dreplay", fs::perms::none);  // unreadable too, unless run as root

  TReplayList List(Recent, Kept, KELTO_VERSION);
  List.Scan();
  ASSERT_EQ(List.Entries().size(), Cases.size() + 1);
  for (size_t i = 0; i < Cases.size(); ++i) {
    const TReplayEntry &Entry = List.Entries()[i];
    SCOPED_TRACE(Entry.Path.filename().string());
    EXPECT_TRUE(Entry.Damaged);
    EXPECT_EQ(Entry.Text(), "2026-12-15 15:02  DAMAGED");
    const TCase &Case = *std::find_if(Cases.begin(), Cases.end(), [&](const TCase &C) { return Entry.Path.filename() == C.File; });
    if (Case.File != std::string("point-1.k3dreplay") || ::geteuid() == 0) {
      EXPECT_NE(Entry.Problem.find(Case.Problem), std::string::npos) << Entry.Problem;
    }
    EXPECT_THROW(List.Load(i), EReplayError);
    fs::path Copy;
    EXPECT_EQ(List.Keep(i, Copy), "A damaged replay is not kept");
  }
  EXPECT_FALSE(List.Entries().back().Damaged);
  EXPECT_EQ(List.Entries().back().Text(), "2026-12-15 14:02  LEVEL 2  1-0  0:00");
  EXPECT_TRUE(fs::is_empty(Kept));
  fs::permissions(Recent / "point-1.k3dreplay", fs::perms::owner_all);
}

TEST_F(ReplayListTest, KeepingCopiesIntoTheKeptFolderAndOnlyKeptOnesAreRemoved) {
  const TReplay Point = MadeReplay(AtTwoPast, 4, 3, 3, {1000});
  WriteReplay(Recent / "point-1.k3dreplay", Point);
  TReplayList List(Recent, Kept, KELTO_VERSION);
  List.Scan();
  fs::path Copy;
  ASSERT_EQ(List.Keep(0, Copy), "");
  EXPECT_EQ(Copy, Kept / "Kelto3D-2026-12-15_14-02-05.k3dreplay");
  fs::path Second;
  ASSERT_EQ(List.Keep(0, Second), "") << "kept twice: a second name";
  EXPECT_EQ(Second, Kept / "Kelto3D-2026-12-15_14-02-05-2.k3dreplay");

  List.Scan();
  ASSERT_EQ(List.Entries().size(), 3u);
  EXPECT_FALSE(List.Entries()[0].Kept);
  EXPECT_EQ(List.Entries()[1].Text(), "2026-12-15 14:02  LEVEL 4  3-3  0:01  KEPT");
  EXPECT_EQ(EncodeReplay(List.Load(1)), EncodeReplay(Point)) << "the same bytes";
  EXPECT_EQ(List.Keep(1, Copy), "This replay is kept already");

  EXPECT_EQ(List.Remove(0), "Only kept replays can be removed");
  EXPECT_TRUE(fs::exists(Recent / "point-1.k3dreplay"));
  const fs::path Removed = List.Entries()[1].Path;
  EXPECT_EQ(List.Remove(1), "");
  EXPECT_FALSE(fs::exists(Removed));
  List.Scan();
  ASSERT_EQ(List.Entries().size(), 2u);
  EXPECT_TRUE(List.Entries()[1].Kept);
  EXPECT_NE(List.Entries()[1].Path, Removed);

  TReplayList NoData(Recent, "", KELTO_VERSION);
  NoData.Scan();
  EXPECT_EQ(NoData.Keep(0, Copy), "Replay not kept: no data folder (HOME is not set)");
}

}  // namespace
