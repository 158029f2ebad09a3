// The game window's fullscreen switching when the display refuses the mode: at start-up
// the game's own error, from the console a window that keeps running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "options/DisplayOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "shell/WinKelto.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

namespace {

// A mode no display offers (kept within what a window could have, should the refusal ever
// fail to happen).
constexpr int HugeSide = 7000;

class KeltoScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const std::string Config = std::filesystem::temp_directory_path() / "kelto-screen-test-config";
    std::filesystem::remove_all(Config);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  static void StoreWindowOptions(bool Fullscreen, int Width, int Height) {
    TWinKeltoOptions Options;
    Options.SetFullscreen(Fullscreen);
    Options.SetWidth(Width);
    Options.SetHeight(Height);
    Options.Save();
  }
  static void Type(TKeltoScreen &Screen, const std::string &Text) {
    for (const char C : Text) {
      TMessage M{WM_CHAR, static_cast<uint8_t>(C), 0, 0};
      Screen.WndProc(M);
    }
  }
  // Hands every waiting message to its window, as the loop does.
  static void Pump() {
    TQueuedMessage Queued;
    while (PeekMessage(Queued)) DispatchMessage(Queued);
  }
  static std::string NewestMessage() {
    TOutputMessages &Messages = *GlobalSystem->Messages;
    return Messages.MessageCount() > 0 ? Messages.GetMessage(0) : "";
  }
};

TEST_F(KeltoScreenTest, AModeTheDisplayRefusesEndsStartUpWithTheGamesError) {
  StoreWindowOptions(true, HugeSide, HugeSide);
  try {
    TKeltoScreen Screen;
    ADD_FAILURE() << "started in a window of " << Screen.Width() << "x" << Screen.Height();
  } catch (const EInvalidOperation &E) {
    EXPECT_STREQ(E.what(), "Error switching to fullscreen.");
  }
  EXPECT_EQ(GlobalScreen, nullptr);
  EXPECT_EQ(GlobalSystem, nullptr);

  // Nothing of the refused mode stays behind: the next start in a window is a window.
  StoreWindowOptions(false, 320, 240);
  TKeltoScreen Screen;
  EXPECT_FALSE(Screen.Handle()->Fullscreen());
}

TEST_F(KeltoScreenTest, ConsoleFullscreenThatTheDisplayRefusesKeepsTheWindowAndItsGame) {
  StoreWindowOptions(false, 320, 240);
  TKeltoScreen Screen;
  GlobalWinOptions->SetWidth(HugeSide);  // as if stored so; the live window keeps its size
  GlobalWinOptions->SetHeight(HugeSide);
  GlobalSystem->World.Wins = 3;
  const uint32_t WindowId = Screen.Handle()->Id();
  Type(Screen, "cFullscreen\r");
  Pump();
  EXPECT_EQ(NewestMessage(), "Error: Error switching to fullscreen.");
  EXPECT_EQ(GlobalSystem->World.Wins, 3) << "the game goes on";
  EXPECT_EQ(Screen.Handle()->Id(), WindowId);
  EXPECT_FALSE(Screen.Handle()->Fullscreen());
  EXPECT_FALSE(GlobalWinOptions->Fullscreen());
  EXPECT_FALSE(Screen.Terminated());
}

// A game window whose fullscreen window cannot be built although the display offered the
// mode (here refused by its hook once the mode is recorded).
class TRefusingScreen : public TKeltoScreen {
 public:
  void BeforeCreateWindow() override {
    TKeltoScreen::BeforeCreateWindow();
    if (GlobalWinOptions->Fullscreen()) throw EPlatformError("The display went away.");
  }
};

TEST_F(KeltoScreenTest, ConsoleFullscreenThatFailsReturnsToAWindowWithAFreshGame) {
  StoreWindowOptions(false, 320, 240);
  TRefusingScreen Screen;
  GlobalSystem->World.Wins = 3;
  Type(Screen, "cFullscreen true\r");
  Pump();
  ASSERT_NE(Screen.Handle(), nullptr);
  ASSERT_NE(GlobalSystem, nullptr);
  EXPECT_EQ(GlobalSystem->World.Wins, 0) << "a fresh game";
  EXPECT_EQ(NewestMessage(), "Error: The display went away.");
  EXPECT_FALSE(Screen.Handle()->Fullscreen());
  EXPECT_TRUE(Screen.Handle()->Visible());
  EXPECT_FALSE(GlobalWinOptions->Fullscreen());
  EXPECT_EQ(Screen.Width(), 320);
  EXPECT_FALSE(Screen.Terminated());
  Screen.Idle();  // and it plays
  EXPECT_EQ(NewestMessage(), "Error: The display went away.");
}

// Display.ini, written beside the stored values (an empty text removes it).
void StoreDisplay(const std::string &Text) {
  const std::filesystem::path Folder = std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "Quiltmark" / "Kelto3D";
  std::filesystem::create_directories(Folder);
  if (Text.empty())
    std::filesystem::remove(Folder / "Display.ini");
  else
    std::ofstream(Folder / "Display.ini") << Text;
}

TEST_F(KeltoScreenTest, FullscreenCoversTheDesktopAndScalesTheStoredSizeUnlessTheModeIsSwitched) {
  StoreWindowOptions(true, 320, 240);  // 4:3 on the virtual server's 1024x768: no bars
  TDisplaySize Desktop;
  ASSERT_TRUE(GetDesktopDisplaySize(Desktop));
  struct TCase {
    const char *Display;
    bool Offscreen;
    int TargetWidth, TargetHeight;
  };
  const TCase Cases[] = {
      {"", true, 320, 240},                                           // the default: no mode switch
      {"ExclusiveFullscreen=true\n", false, Desktop.Width, Desktop.Height},  // switched (a virtual server grants its one mode)
      {"DesktopResolution=true\n", false, Desktop.Width, Desktop.Height},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Display);
    StoreDisplay(Case.Display);
    TKeltoScreen Screen;
    int W = 0, H = 0;
    Screen.Handle()->GetClientSize(W, H);
    EXPECT_EQ(W, Desktop.Width);
    EXPECT_EQ(H, Desktop.Height);
    EXPECT_TRUE(Screen.Handle()->Fullscreen());
    EXPECT_EQ(Screen.Layout().Offscreen, Case.Offscreen);
    EXPECT_EQ(Screen.Picture() != nullptr, Case.Offscreen);
    EXPECT_EQ(Screen.Layout().TargetWidth, Case.TargetWidth);
    EXPECT_EQ(Screen.Layout().TargetHeight, Case.TargetHeight);
    Screen.Idle();
    Screen.Idle();
    EXPECT_EQ(NewestMessage(), "") << "frames without errors";
  }
  StoreDisplay("");
}

TEST_F(KeltoScreenTest, TheConsoleReachesTheDisplaySettings) {
  StoreDisplay("");
  StoreWindowOptions(false, 320, 240);
  TKeltoScreen Screen;
  EXPECT_DOUBLE_EQ(Screen.Layout().Aspect, 1.5);
  const TMatrix4 Fixed = GlobalSystem->ProjectionMatrix;
  // The proportions take effect with the next frame, in the same window and game.
  GlobalSystem->World.Wins = 3;
  Type(Screen, "cWindowProportions\r");
  Screen.Idle();
  EXPECT_DOUBLE_EQ(Screen.Layout().Aspect, 320.0 / 240);
  EXPECT_NE(GlobalSystem->ProjectionMatrix[0], Fixed[0]);
  EXPECT_EQ(GlobalSystem->ProjectionMatrix[5], Fixed[5]);
  EXPECT_EQ(GlobalSystem->World.Wins, 3);
  // The drawn size rebuilds the window after the frame: a window of the desktop's size.
  Type(Screen, "cDesktopResolution True\r");
  Screen.Idle();
  Pump();
  TDisplaySize Desktop;
  ASSERT_TRUE(GetDesktopDisplaySize(Desktop));
  EXPECT_EQ(Screen.Width(), Desktop.Width);
  EXPECT_EQ(Screen.Height(), Desktop.Height);
  EXPECT_EQ(GlobalSystem->World.Wins, 0) << "a fresh game";
  EXPECT_TRUE(GlobalDisplayOptions->WindowProportions()) << "console changes survive the rebuild";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "Quiltmark" / "Kelto3D" /
                                       "Display.ini"))
      << "nothing is saved";
}

}  // namespace
