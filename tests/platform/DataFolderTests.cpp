// Where the data is found: the current folder first, then beside the program, then the
// install's share/kelto3d/Data; game paths mapped into that folder; the player's own music.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/DataStore.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TScratch {
 public:
  TScratch() {
    std::string Pattern = (fs::temp_directory_path() / "kelto-data-XXXXXX").string();
    if (mkdtemp(Pattern.data()) != nullptr) FRoot = Pattern;
  }
  ~TScratch() {
    std::error_code Error;
    fs::remove_all(FRoot, Error);
  }
  const fs::path &Root() const { return FRoot; }
  // Creates Relative (and its folders) holding a few bytes.
  void File(const fs::path &Relative) const {
    fs::create_directories((FRoot / Relative).parent_path());
    std::ofstream(FRoot / Relative) << "x";
  }
  void Folder(const fs::path &Relative) const { fs::create_directories(FRoot / Relative); }

 private:
  fs::path FRoot;
};

class TEnv {
 public:
  TEnv(const char *Name, const char *Value) : FName(Name) {
    if (const char *Old = getenv(Name)) FOld = Old;
    if (Value != nullptr)
      setenv(Name, Value, 1);
    else
      unsetenv(Name);
  }
  ~TEnv() {
    if (FOld)
      setenv(FName.c_str(), FOld->c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

}  // namespace

TEST(DataFolder, TheFirstFolderThatHoldsTheFontIsChosen) {
  TScratch S;
  ASSERT_FALSE(S.Root().empty());
  // Two installed prefixes, a build folder with the program beside its data, and working
  // folders with and without data (a Data/ without Font.TGA is not the game's).
  S.File("usr/share/kelto3d/Data/Font.TGA");
  S.Folder("usr/games");
  S.File("local/share/kelto3d/Data/Font.TGA");
  S.Folder("local/bin");
  S.File("build/Data/Font.TGA");
  S.File("work/Data/Font.TGA");
  S.File("home/Data/notes.txt");
  S.Folder("empty");
  const fs::path R = S.Root();
  const struct {
    fs::path Current, Executable, Expected;
  } Cases[] = {
      {R / "work", R / "build", R / "work" / "Data"},   // the current folder wins
      {R / "home", R / "build", R / "build" / "Data"},  // beside the program
      {R / "home", R / "usr/games", R / "usr/games/../share/kelto3d/Data"},
      {R / "empty", R / "local/bin", R / "local/bin/../share/kelto3d/Data"},
      {R / "empty", R / "empty", R / "empty" / "Data"},  // nowhere: the current folder's, which fails to open
      {R / "home", fs::path(), R / "home" / "Data"},     // the program's folder unknown
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(FindDataFolder(Case.Current, Case.Executable), Case.Expected)
        << Case.Current << " " << Case.Executable;
}

TEST(DataFolder, OnlyPathsBelowDataMoveIntoTheFolderFound) {
  const struct {
    const char *GamePath;
    fs::path Folder;
    std::string Expected;
  } Cases[] = {
      {"Data\\Ball.bmp", "/usr/share/kelto3d/Data", "/usr/share/kelto3d/Data/Ball.bmp"},
      {"Data\\Music\\Afterglow.mp3", "/opt/k/share/kelto3d/Data", "/opt/k/share/kelto3d/Data/Music/Afterglow.mp3"},
      {"Data", "/p/Data", "/p/Data"},
      {"Data\\Ball.bmp", "Data", "Data/Ball.bmp"},  // started in the game's folder: unchanged
      {"Database\\x.mp3", "/p/Data", "Database/x.mp3"},
      {"data\\Ball.bmp", "/p/Data", "data/Ball.bmp"},
      {"/home/me/song.mp3", "/p/Data", "/home/me/song.mp3"},
      {"song.mp3", "/p/Data", "song.mp3"},
  };
  for (const auto &Case : Cases) EXPECT_EQ(DataFileNameIn(Case.GamePath, Case.Folder), Case.Expected) << Case.GamePath;
}

TEST(DataFolder, ThePlayersMusicFolderFollowsXdgDataHome) {
  const struct {
    const char *DataHome, *Home;
    fs::path Expected;
  } Cases[] = {
      {"/x/data", "/home/me", "/x/data/Quiltmark/Kelto3D/Music"},
      {nullptr, "/home/me", "/home/me/.local/share/Quiltmark/Kelto3D/Music"},
      {"", "/home/me", "/home/me/.local/share/Quiltmark/Kelto3D/Music"},
      {"relative/data", "/home/me", "/home/me/.local/share/Quiltmark/Kelto3D/Music"},
      {nullptr, nullptr, fs::path()},
      {nullptr, "not/absolute", fs::path()},
  };
  for (const auto &Case : Cases) {
    TEnv DataHome("XDG_DATA_HOME", Case.DataHome);
    TEnv Home("HOME", Case.Home);
    EXPECT_EQ(UserMusicFolder(), Case.Expected) << (Case.DataHome ? Case.DataHome : "(unset)");
  }
}

// Runs in build/, whose Data/Music holds the generated pieces.
TEST(DataFolder, ThePlayersMp3FilesFollowTheGamesMusic) {
  TScratch S;
  ASSERT_FALSE(S.Root().empty());
  const fs::path Mine = S.Root() / "Quiltmark/Kelto3D/Music";
  S.File("Quiltmark/Kelto3D/Music/Mine.MP3");
  S.File("Quiltmark/Kelto3D/Music/notes.txt");
  S.File("Quiltmark/Kelto3D/Music/back\\slash.mp3");
  TEnv DataHome("XDG_DATA_HOME", S.Root().c_str());

  ASSERT_TRUE(fs::is_directory(DataFolder() / "Music")) << "needs the generated data (target kelto_data)";
  const std::vector<std::string> Files = MusicFileNames();
  std::vector<std::string> Game;
  for (const auto &Entry : fs::directory_iterator(DataFolder() / "Music"))
    Game.push_back("Data\\Music\\" + Entry.path().filename().string());
  ASSERT_FALSE(Game.empty());
  std::vector<std::string> Expected = Game;
  Expected.push_back((Mine / "Mine.MP3").string());
  EXPECT_EQ(Files, Expected);

  fs::remove_all(S.Root() / "Quiltmark");  // a missing folder adds nothing
  EXPECT_EQ(MusicFileNames(), Game);
}

// A data folder the player may not write in: the message names the folder, the real cause
// and what to do, never the file that could not be made because of it.
TEST(DataStore, AFolderThatCannotBeWrittenNamesTheCause) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const TScratch Scratch;
  struct TCase {
    const char *What;
    fs::path Folder;  // made read-only (empty: none)
    fs::path File;    // written
    std::string Expected;
  };
  const fs::path Root = Scratch.Root();
  Scratch.Folder("locked");
  Scratch.Folder("locked-data/Quiltmark/Kelto3D");
  Scratch.File("plain");
  const std::string Remedy = " (make it writable, or set XDG_DATA_HOME to a folder you can write in)";
  const TCase Cases[] = {
      {"a folder to make in a read-only one", Root / "locked", Root / "locked/Quiltmark/Kelto3D/Progress",
       "cannot make the folder " + (Root / "locked/Quiltmark/Kelto3D").string() + ": Permission denied" + Remedy},
      {"a read-only folder", Root / "locked-data/Quiltmark/Kelto3D", Root / "locked-data/Quiltmark/Kelto3D/Records",
       "cannot write in " + (Root / "locked-data/Quiltmark/Kelto3D").string() + ": Permission denied" + Remedy},
      {"a file where a folder should be", {}, Root / "plain/Replays/point",
       "cannot make the folder " + (Root / "plain/Replays").string() + ": Not a directory"},
  };
  for (const TCase &Case : Cases) {
    if (!Case.Folder.empty()) fs::permissions(Case.Folder, fs::perms::owner_read | fs::perms::owner_exec);
    std::string Error;
    EXPECT_FALSE(WriteFileAtomically(Case.File, {1, 2, 3}, Error)) << Case.What;
    EXPECT_EQ(Error, Case.Expected) << Case.What;
    if (!Case.Folder.empty()) fs::permissions(Case.Folder, fs::perms::owner_all);
  }
  std::string Error;
  EXPECT_TRUE(WriteFileAtomically(Root / "locked/Quiltmark/Kelto3D/Progress", {1}, Error)) << "writable again: " << Error;
}
