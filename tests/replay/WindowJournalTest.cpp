// The game window's side of progress and records: a damaged file found at start-up is kept
// aside, and the player is told in the window, once, what was lost and where the old file
// is, in lines that fit the window; the next start has nothing to say.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "options/WinKeltoOptions.h"
#include "shell/WinKelto.h"
#include "world/GameJournal.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

namespace fs = std::filesystem;

namespace {

// The window's messages, newest first.
std::vector<std::string> WindowMessages() {
  std::vector<std::string> List;
  const TOutputMessages &Messages = *GlobalSystem->Messages;
  for (int i = 0; i < Messages.MessageCount(); ++i) List.push_back(Messages.GetMessage(i));
  return List;
}

// Splits only on CRLF; text with no break gives one element, and a trailing break gives an empty
// last one.
std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> List;
  size_t Start = 0;
  for (size_t Break; (Break = Text.find("\r\n", Start)) != std::string::npos; Start = Break + 2)
    List.push_back(Text.substr(Start, Break - Start));
  List.push_back(Text.substr(Start));
  return List;
}

TEST(WindowJournal, ADamagedProgressIsToldInTheWindowOnceWithWhereTheOldFileIs) {
  char Template[] = "/tmp/kelto-window-journal-XXXXXX";
  const fs::path Top = mkdtemp(Template);
  // Every folder lies under Top, so none of the machine's stored options or progress is read; the
  // long data folder name makes the kept file's path long enough to wrap over several window
  // lines.
  setenv("XDG_CONFIG_HOME", (Top / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (Top / "a-data-folder-deep-enough-to-wrap").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    TWinKeltoOptions Options;
    Options.SetFullscreen(false);
    // Saved before any screen starts, so the window opens at 320 by 240, and the 32-character line
    // limit checked below applies to it.
    Options.SetWidth(320);
    Options.SetHeight(240);
    Options.Save();
  }
  const fs::path Data = Top / "a-data-folder-deep-enough-to-wrap" / "Quiltmark" / "Kelto3D";
  fs::create_directories(Data);
  // Only the fourth line, Wins=x, is damaged; HighestLevel=7 is read before it, which is where
  // ContinueLevel's 7 comes from.
  const std::string Damaged = "Kelto3D progress 1\nHighestLevel=7\nLevel=3\nWins=x\n";
  std::ofstream(Data / "Progress", std::ios::binary) << Damaged;

  {
    TKeltoScreen Screen;
    ASSERT_NE(GlobalSystem, nullptr);
    ASSERT_NE(GlobalSystem->Journal(), nullptr);
    EXPECT_EQ(GlobalSystem->Journal()->ContinueLevel(), 7) << "the level read before the damaged line";
    // Exactly one file ending in .damaged must appear, and it must hold the old bytes unchanged.
    std::vector<fs::path> Asides;
    for (const auto &Entry : fs::directory_iterator(Data))
      if (Entry.path().extension() == ".damaged") Asides.push_back(Entry.path());
    ASSERT_EQ(Asides.size(), 1u);
    std::ifstream In(Asides[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Damaged);

    std::string Told;
    for (const std::string &Message : WindowMessages())
      if (Message.rfind("Progress:", 0) == 0) Told = Message;
    ASSERT_FALSE(Told.empty()) << "no message in the window";
    std::string Joined;
    for (const std::string &Line : Lines(Told)) {
      EXPECT_LE(Line.size(), 32u) << "a line wider than the window: " << Line;
      Joined += Line;
    }
    // Lines break after a space (dropped) or a slash.
    const auto Spaceless = [](std::string Text) {
      std::erase(Text, ' ');
      return Text;
    };
    // Spaces are removed on both sides because a break after a space drops that space; otherwise
    // the text must match whole.
    EXPECT_NE(Spaceless(Joined).find(Spaceless("1 damaged line dropped (\"Wins=x\")")), std::string::npos) << Told;
    EXPECT_NE(Spaceless(Joined).find("Theoldfileiskeptas/"), std::string::npos) << Told;
    // The path is looked for without removing spaces, so a break after a slash must keep every
    // character of the path.
    EXPECT_NE(Joined.find(Asides[0].string()), std::string::npos) << Told << ": the old file's whole path";
  }
  {
    // A second screen over the same folders: the damaged file is already set aside, so no progress
    // message may appear, and the level read earlier is still there.
    TKeltoScreen Again;
    for (const std::string &Message : WindowMessages())
      EXPECT_EQ(Message.find("Progress"), std::string::npos) << "told again: " << Message;
    EXPECT_EQ(GlobalSystem->Journal()->ContinueLevel(), 7);
  }
  fs::remove_all(Top);
}

}  // namespace
