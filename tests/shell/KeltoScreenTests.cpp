// The game window's fullscreen switching when the display refuses the mode: at start-up
// the game's own error, from the console a window that keeps running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// What a start or a console line refused for a size no mode of the display reaches says.
std::string TooLarge() {
  const std::vector<TDisplaySize> Sizes = ListDisplaySizes();
  EXPECT_FALSE(Sizes.empty());
  return "Fullscreen at 7000x7000 is larger than this display can show (" + std::to_string(Sizes.at(0).Width) + "x" +
         std::to_string(Sizes.at(0).Height) +
         " at most): choose a smaller size or Desktop in Kelto3DConfig, or play in a window.";
}

TEST_F(KeltoScreenTest, AModeTheDisplayRefusesEndsStartUpWithTheGamesError) {
  StoreWindowOptions(true, HugeSide, HugeSide);
  try {
    TKeltoScreen Screen;
    ADD_FAILURE() << "started in a window of " << Screen.Width() << "x" << Screen.Height();
  } catch (const EInvalidOperation &E) {
    EXPECT_EQ(E.what(), TooLarge()) << "the cause, and what to do";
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
  EXPECT_EQ(NewestMessage(), "Error: " + TooLarge());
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
    bool Switched = false;  // the display's mode was switched
  };
  const TCase Cases[] = {
      {"", true, 320, 240},  // the default: no mode switch
      // The virtual server has no 320x240 mode to switch to: scaled as without the switch,
      // never the stored picture stretched over the screen's own mode.
      {"ExclusiveFullscreen=true\n", true, 320, 240},
      {"DesktopResolution=true\n", false, Desktop.Width, Desktop.Height},
      {"DesktopResolution=true\nExclusiveFullscreen=true\n", false, Desktop.Width, Desktop.Height, true},  // its one mode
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
    EXPECT_EQ(Screen.ModeSwitched(), Case.Switched);
    Screen.Idle();
    Screen.Idle();
    EXPECT_EQ(NewestMessage(), Case.Offscreen && Case.Display[0] != '\0' ? "No 320x240 mode: picture scaled" : "")
        << "frames without errors";
  }
  StoreDisplay("");
}

// The design's fixed aspect of 1.5 belongs to its 4:3 pictures; "Desktop" and stored sizes of
// any other shape take their own proportions, in a window and in fullscreen.
TEST_F(KeltoScreenTest, APictureNotOfTheDesignsShapeTakesItsOwnProportions) {
  TDisplaySize Desktop;
  ASSERT_TRUE(GetDesktopDisplaySize(Desktop));
  struct TCase {
    const char *What;
    bool Fullscreen;
    int Width, Height;
    const char *Display;
    bool Own;
  };
  const TCase Cases[] = {
      {"a 4:3 window", false, 320, 240, "", false},
      {"a 16:9 window", false, 320, 180, "", true},
      {"a 5:4 window", false, 300, 240, "", true},
      {"Desktop in a window", false, 320, 240, "DesktopResolution=true\n", true},
      {"4:3 fullscreen", true, 320, 240, "", false},
      {"16:9 fullscreen", true, 320, 180, "", true},
      {"Desktop fullscreen", true, 320, 240, "DesktopResolution=true\n", true},
      {"the window's proportions chosen", false, 320, 240, "WindowProportions=true\n", true},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.What);
    StoreDisplay(Case.Display);
    StoreWindowOptions(Case.Fullscreen, Case.Width, Case.Height);
    TKeltoScreen Screen;
    int W = 0, H = 0;
    Screen.Handle()->GetClientSize(W, H);
    EXPECT_EQ(Screen.OwnProportions(), Case.Own);
    // Own proportions: the shown picture's width to height; otherwise the design's 1.5.
    EXPECT_DOUBLE_EQ(Screen.Layout().Aspect,
                     Case.Own ? static_cast<double>(Screen.Layout().Width) / Screen.Layout().Height : 1.5);
    if (Case.Own) {
      EXPECT_NEAR(Screen.Layout().Aspect, static_cast<double>(W) / H, 0.01) << "fills the drawable";
    }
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
