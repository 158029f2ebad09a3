// The game window's keyboard and console hooks, driven by injected message records, and
// its frame timing across a timer wrap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "sim/Geometry.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/GL.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "shell/WinKelto.h"
#include "sim/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "sim/Paddle.h"
#include "world/glMenu.h"

namespace {

// The keys of one frame as the frame takes them: its input record, then the world steered by it.
void SteerFrame(TKeltoScreen &Screen) {
  Screen.ProcessKeys();
  GlobalSystem->ApplySteering(Screen.FrameInput);
}

TEST(FrameTiming, ElapsedTimeSurvivesTheTimerWrap) {
  struct Case {
    uint32_t Last, Now;
    float Elapsed;
  };
  for (const Case &C : {Case{1000, 1016, 16}, Case{0xFFFFFFF0u, 0x00000005u, 21}, Case{0xFFFFFFFFu, 0, 1}, Case{7, 7, 0}})
    EXPECT_EQ(ElapsedMilliseconds(C.Now, C.Last), C.Elapsed) << C.Last << " -> " << C.Now;
}

class KeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::string Config = std::filesystem::temp_directory_path() / "kelto-keys-test-config";
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    // An empty data folder: the points an earlier run recorded would add REPLAYS to the menu
    // whose entries these tests count.
    static std::string Data = std::filesystem::temp_directory_path() / "kelto-keys-test-data";
    std::filesystem::remove_all(Data);
    setenv("XDG_DATA_HOME", Data.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
      TWinKeltoOptions Options;  // a window, not the whole screen
      Options.SetFullscreen(false);
      Options.Save();
    }
    Screen = new TKeltoScreen;
  }
  static void TearDownTestSuite() {
    delete Screen;
    Screen = nullptr;
  }
  void SetUp() override {
    S().Executor->ClearLine();
    S().SetLevel(1);
    S().World.Wins = S().World.Losses = 0;
    S().ShowingCredits = false;
    S().MenuShown = true;
    S().Menu->Current = S().Menu->Root.get();
    S().Menu->Root->ItemIndex = 0;
    S().Restart(true);
    for (uint32_t Key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) Send(WM_KEYUP, Key);
  }
  static TSystem &S() { return *GlobalSystem; }
  static void Send(uint32_t Msg, uint32_t WParam) {
    TMessage M;
    M.Msg = Msg;
    M.WParam = WParam;
    Screen->WndProc(M);
  }
  static void Type(const std::string &Text) {
    for (char C : Text) Send(WM_CHAR, static_cast<uint8_t>(C));
  }
  // Hands every waiting message to its window, as the loop does.
  static void Pump() {
    TQueuedMessage Q;
    while (PeekMessage(Q)) DispatchMessage(Q);
  }
  static TKeltoScreen *Screen;
};

TKeltoScreen *KeysTest::Screen = nullptr;

TEST_F(KeysTest, CursorKeysSteerThePaddleWhileAPointRuns) {
  S().MenuShown = false;
  S().Restart(false);
  struct Case {
    std::vector<uint32_t> Held;
    TVector3 Velocity;
  };
  const Case Cases[] = {
      {{VK_LEFT, VK_RIGHT}, {0, 0, 0}},
      {{VK_LEFT, VK_UP}, {-0.015f, 0.015f, 0}},
      {{VK_DOWN}, {0.015f, 0, 0}},
      {{}, {0, 0, 0}},
  };
  for (const Case &C : Cases) {
    for (uint32_t Key : C.Held) Send(WM_KEYDOWN, Key);
    SteerFrame(*Screen);
    const TVector3 V = S().World.Paddles[0].FVelocity;
    EXPECT_EQ(V.x, C.Velocity.x);
    EXPECT_EQ(V.y, C.Velocity.y);
    EXPECT_EQ(V.z, 0);
    for (uint32_t Key : C.Held) Send(WM_KEYUP, Key);
  }
}

TEST_F(KeysTest, MenuShownTakesTheCursorKeysAndBlocksSteering) {
  S().Restart(false);
  S().MenuShown = true;
  S().World.Paddles[0].FVelocity = Vec3Make(0, 0, 0);
  Send(WM_KEYDOWN, VK_UP);  // wraps from the first entry to "QUIT"
  EXPECT_EQ(S().Menu->Current->ItemIndex, 2);
  Send(WM_KEYDOWN, VK_LEFT);
  SteerFrame(*Screen);
  EXPECT_EQ(S().World.Paddles[0].FVelocity.y, 0) << "no steering behind the menu";
  Send(WM_KEYDOWN, VK_DOWN);
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(S().Menu->Current->ItemIndex, 1);
}

TEST_F(KeysTest, EscapeTogglesTheMenuAndEnterChooses) {
  Send(WM_KEYDOWN, VK_DOWN);
  Type("\x1b");
  EXPECT_FALSE(S().MenuShown);
  Type("\x1b");
  EXPECT_TRUE(S().MenuShown);
  EXPECT_EQ(S().Menu->Current->ItemIndex, 1) << "the selection survives hiding";
  Type("\r");  // "CREDITS"
  EXPECT_TRUE(S().ShowingCredits);
  EXPECT_FALSE(S().MenuShown);
  Type("x");  // any character ends the credits
  EXPECT_FALSE(S().ShowingCredits);
  EXPECT_TRUE(S().MenuShown);
}

TEST_F(KeysTest, SpaceStartsPlayOnlyAfterAPointOrFromTheDemo) {
  S().MenuShown = false;
  S().World.Wins = 2;
  Type(" ");  // demo with the menu hidden: play starts, scores stay
  EXPECT_FALSE(S().World.DemoMode);
  EXPECT_EQ(S().World.Wins, 2);
  S().World.Ball.FPosition.z = 5;
  Type(" ");  // the point is running: nothing
  EXPECT_EQ(S().World.Ball.FPosition.z, 5);
  S().RoundLost();
  EXPECT_EQ(S().MessageText, "You lost!");
  Type(" ");
  EXPECT_EQ(S().World.RoundState, 0);
  EXPECT_EQ(S().MessageText, "");
}

TEST_F(KeysTest, CharacterCOpensTheConsoleEvenOverTheMenu) {
  Type("c");
  EXPECT_TRUE(S().Executor->Active);
  EXPECT_TRUE(S().MenuShown);
  Type("C\x1b");  // now everything goes to the console, Escape included
  EXPECT_EQ(S().Executor->Line(), "C");
  EXPECT_TRUE(S().MenuShown);
  Send(WM_KEYDOWN, VK_DOWN);
  S().Executor->ClearLine();
}

// The letter keys fly the camera by one step per frame, only while the camera does not
// follow the play by itself and no menu or console takes the keyboard.
// JOIN GAME's address line takes the keys that would otherwise open the console, pause,
// steer or start a game; a refused address stays on it; Escape returns to the menu.
TEST_F(KeysTest, TheAddressLineTakesEveryKeyUntilEscape) {
  const auto Press = [](uint32_t Key, char Typed) {
    Send(WM_KEYDOWN, Key);
    if (Typed != 0) Type(std::string(1, Typed));
    Send(WM_KEYUP, Key);
  };
  S().Restart(false);  // a point runs behind the line
  S().MenuShown = false;
  S().ShowAddressEntry();
  S().AddressLine.SetText("");
  Press('C', 'c');
  Press('P', 'p');
  Send(WM_KEYDOWN, VK_LEFT);
  SteerFrame(*Screen);
  Send(WM_KEYUP, VK_LEFT);
  EXPECT_FALSE(S().Executor->Active) << "a typed c opens no console";
  EXPECT_FALSE(S().Paused) << "P holds no point";
  EXPECT_FALSE(Screen->FrameInput.Paddles[0].Steered) << "no steering";
  S().Restart(true);
  Press(VK_SPACE, ' ');
  EXPECT_TRUE(S().World.DemoMode) << "Space starts no game";
  Type("..x");
  EXPECT_EQ(S().AddressLine.Text(), "cp..x");
  EXPECT_TRUE(S().EnteringAddress);

  Press(VK_RETURN, '\r');
  EXPECT_TRUE(S().EnteringAddress);
  EXPECT_EQ(S().AddressProblem.rfind("Not an address: ", 0), 0u) << S().AddressProblem;
  EXPECT_EQ(Screen->Net, nullptr);
  Press(VK_ESCAPE, '\x1b');
  EXPECT_FALSE(S().EnteringAddress);
  EXPECT_TRUE(S().MenuShown);
  EXPECT_FALSE(S().Executor->Active);
}

TEST_F(KeysTest, LetterKeysFlyTheFreeCameraOnly) {
  const auto Turned = [](const TVector3 &Axis, float Angle, const TVector3 &V) {
    return Vec3Transform3(V, Mat3Rotation(Axis, Angle));
  };
  struct Case {
    uint32_t Key;
    bool AutoMove, Menu;
    bool Moves;
  };
  const Case Cases[] = {
      {'A', false, false, true}, {'Z', false, false, true}, {'E', false, false, true}, {'D', false, false, true},
      {'S', false, false, true}, {'F', false, false, true}, {'A', true, false, false}, {'E', true, false, false},
      {'A', false, true, false}, {'F', false, true, false},
  };
  for (const Case &C : Cases) {
    S().Restart(false);
    S().MenuShown = C.Menu;
    S().World.AutoMoveCamera = C.AutoMove;
    const TCamera &Start = S().World.Camera;
    const TVector3 StartRight = Start.Right, StartUp = Start.Up;
    TVector3 Position = Start.Position, Right = Start.Right, Up = Start.Up, Back = Start.Back;
    if (C.Moves) {
      switch (C.Key) {
        case 'A': Position = Vec3Sub(Position, Vec3Scale(Back, 0.1f)); break;  // forward
        case 'Z': Position = Vec3Add(Position, Vec3Scale(Back, 0.1f)); break;  // backward
        case 'E': Back = Turned(StartRight, -0.01f, Back); Up = Turned(StartRight, -0.01f, Up); break;
        case 'D': Back = Turned(StartRight, 0.01f, Back); Up = Turned(StartRight, 0.01f, Up); break;
        case 'S': Back = Turned(StartUp, -0.01f, Back); Right = Turned(StartUp, -0.01f, Right); break;
        case 'F': Back = Turned(StartUp, 0.01f, Back); Right = Turned(StartUp, 0.01f, Right); break;
      }
    }
    Send(WM_KEYDOWN, C.Key);
    SteerFrame(*Screen);
    TFrameInput Moves = Screen->FrameInput;  // the free camera moves with the world's frame
    Moves.DeltaTime = 0;
    S().World.Frame(Moves);
    Send(WM_KEYUP, C.Key);
    const TCamera &Now = S().World.Camera;
    const char Name = static_cast<char>(C.Key);
    for (const auto &[Got, Want] : {std::pair{Now.Position, Position}, std::pair{Now.Right, Right},
                                    std::pair{Now.Up, Up}, std::pair{Now.Back, Back}}) {
      EXPECT_FLOAT_EQ(Got.x, Want.x) << Name << " auto " << C.AutoMove << " menu " << C.Menu;
      EXPECT_FLOAT_EQ(Got.y, Want.y) << Name << " auto " << C.AutoMove << " menu " << C.Menu;
      EXPECT_FLOAT_EQ(Got.z, Want.z) << Name << " auto " << C.AutoMove << " menu " << C.Menu;
    }
  }
  S().World.AutoMoveCamera = true;
}

TEST_F(KeysTest, WindowCommandsAnswerOnTheConsole) {
  const int Before = S().Messages->MessageCount();
  Type("cversion\r");
  ASSERT_EQ(S().Messages->MessageCount(), Before + 1);
  EXPECT_EQ(S().Messages->GetMessage(0), std::string("Version: ") + KELTO_VERSION);
  EXPECT_FALSE(S().Executor->Active) << "submitting a line closes the console";

  Type("cStencilBits x\r");  // the conversion error reaches the typed-character guard
  ASSERT_EQ(S().Messages->MessageCount(), Before + 2);
  EXPECT_EQ(S().Messages->GetMessage(0).rfind("Error: ", 0), 0u) << S().Messages->GetMessage(0);

  std::vector<std::string> List;
  S().Executor->GetCommands(List);
  ASSERT_GE(List.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(List.end() - 5, List.end()),
            (std::vector<std::string>{"Fullscreen", "Version", "OpenGLDriver", "Quit", "StencilBits"}));
}

// Runs last in this suite: the rebuild replaces the game system.
TEST_F(KeysTest, ZStencilBitsRebuildsAfterTheCommandReturns) {
  TSystem *Old = GlobalSystem;
  S().World.Wins = 3;
  Type("cstencilbits 8\r");
  EXPECT_EQ(GlobalSystem, Old) << "nothing is rebuilt while the command runs";
  Pump();
  ASSERT_NE(GlobalSystem, nullptr);
  EXPECT_EQ(Screen->StencilBits(), 8);
  EXPECT_EQ(S().World.Wins, 0) << "a fresh game";
  EXPECT_TRUE(S().MenuShown);
  TSystem *Rebuilt = GlobalSystem;
  Type("cStencilBits 8\r");
  Pump();
  EXPECT_EQ(GlobalSystem, Rebuilt) << "the same value changes nothing";
}

}  // namespace

// Runs after the stencil test: switching stencil shadows on from the console rebuilds
// the window with a stencil buffer, and the rebuilt game keeps what the console set.
TEST_F(KeysTest, ZZStencilShadowsSurviveTheRebuildTheyAskFor) {
  Type("cStencilBits 0\r");
  Pump();
  ASSERT_EQ(Screen->StencilBits(), 0);
  Type("cShowFrameRate true\r");
  Type("cStencilShadows true\r");
  Pump();
  ASSERT_NE(GlobalOptions, nullptr);
  EXPECT_EQ(Screen->StencilBits(), 1);
  EXPECT_TRUE(GlobalOptions->StencilShadows());
  EXPECT_TRUE(GlobalOptions->ShowFrameRate());
  GLint Bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &Bits);
  EXPECT_GE(Bits, 1);

  Type("cStencilShadows\r");  // toggled off: back to no stencil buffer
  Pump();
  EXPECT_EQ(Screen->StencilBits(), 0);
  EXPECT_FALSE(GlobalOptions->StencilShadows());
  EXPECT_TRUE(GlobalOptions->ShowFrameRate());
}

// A driver library that cannot be loaded (here the command word itself, as a line with
// no argument gives) brings the window back on the default libraries with a fresh game.
TEST_F(KeysTest, ZZZOpenGLDriverThatCannotLoadFallsBackToTheDefault) {
  for (const char *Line : {"cOpenGLDriver\r", "cOpenGLDriver /no/such/libGL.so.1\r"}) {
    // The new system may be built where the old one was freed: the old one is marked by a
    // message, which a new one does not have.
    S().Messages->AddMessage("the system before the switch");
    const int Marked = S().Messages->MessageCount();
    Type(Line);
    EXPECT_GE(S().Messages->MessageCount(), Marked) << "the switch waits for its posted message";
    Pump();
    ASSERT_NE(GlobalSystem, nullptr);
    EXPECT_EQ(S().Messages->MessageCount(), 0) << "a new system after " << Line;
    EXPECT_TRUE(kgl::OpenGLLoaded());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    S().Render();
    EXPECT_EQ(S().Messages->MessageCount(), 0) << "no OpenGL error after the switch";
  }
  EXPECT_EQ(Screen->DriverName, "/no/such/libGL.so.1");
}

// The console's Fullscreen switches the window between fullscreen and a window of the
// stored size, after the command has returned; a bad argument is refused.
TEST_F(KeysTest, ZZZZFullscreenSwitchesTheWindow) {
  ASSERT_FALSE(Screen->Handle()->Fullscreen());
  Type("cFullscreen\r");
  EXPECT_FALSE(Screen->Handle()->Fullscreen()) << "nothing happens while the command runs";
  Pump();
  EXPECT_TRUE(Screen->Handle()->Fullscreen());
  EXPECT_TRUE(GlobalWinOptions->Fullscreen());
  Type("cfullscreen true\r");  // already so: nothing is rebuilt
  TSystem *Same = GlobalSystem;
  Pump();
  EXPECT_EQ(GlobalSystem, Same);
  Type("cFullscreen False\r");
  Pump();
  EXPECT_FALSE(Screen->Handle()->Fullscreen());
  EXPECT_EQ(Screen->Width(), GlobalWinOptions->Width());
  EXPECT_EQ(Screen->Height(), GlobalWinOptions->Height());
  Type("cFullscreen maybe\r");
  Pump();
  ASSERT_GT(S().Messages->MessageCount(), 0);
  EXPECT_EQ(S().Messages->GetMessage(0), "Error: Invalid parameter: maybe");
  EXPECT_FALSE(Screen->Handle()->Fullscreen());
}
