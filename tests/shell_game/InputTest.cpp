// The game window's mouse, controller, pause, resting, pacing and screenshot behaviour,
// driven by SDL events pushed into the real event queue and taken by the window's own
// message path (PeekMessage, DispatchMessage), as the loop takes them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sim/Geometry.h"
#include "options/Controls.h"
#include "options/WinKeltoOptions.h"
#include "platform/Input.h"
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

namespace fs = std::filesystem;

constexpr float Steer = TKeltoScreen::SteerSpeed;

class InputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const std::string Config = fs::temp_directory_path() / "kelto-input-test-config";
    fs::remove_all(Config);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    // An empty data folder for each suite: the points an earlier one recorded would add
    // REPLAYS to the menu whose entries these tests count.
    static const std::string Data = fs::temp_directory_path() / "kelto-input-test-data";
    fs::remove_all(Data);
    setenv("XDG_DATA_HOME", Data.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The virtual controller's buttons count although the test window may lack the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    {
      TWinKeltoOptions Options;
      Options.SetFullscreen(false);
      Options.Save();
    }
    Screen = new TKeltoScreen;
    ShowWindow(Screen->Handle());
    Pump();
  }
  static void TearDownTestSuite() {
    delete Screen;
    Screen = nullptr;
  }
  void SetUp() override {
    Pump();
    S().Executor->ClearLine();
    S().ShowingCredits = false;
    S().MenuShown = true;
    S().Menu->Current = S().Menu->Root.get();
    S().Menu->Root->ItemIndex = 0;
    S().Restart(true);
    Screen->WindowFocused = true;
    Screen->WindowMinimised = false;
    GlobalControls->Clear();
    Screen->UpdateMouseCapture();
  }
  static TSystem &S() { return *GlobalSystem; }
  // Takes every waiting message and hands it to its window, as the loop does.
  static void Pump() {
    TQueuedMessage Q;
    while (PeekMessage(Q)) DispatchMessage(Q);
  }
  static void Push(SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1) << SDL_GetError(); }
  static void PushWindowEvent(uint8_t Kind) {
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.windowID = Screen->Handle()->SystemId();
    E.window.event = Kind;
    Push(E);
  }
  static void PushMouseMotion(int Dx, int Dy) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = Screen->Handle()->SystemId();
    E.motion.xrel = Dx;
    E.motion.yrel = Dy;
    Push(E);
  }
  static void PushClick() {
    for (uint32_t Type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event E{};
      E.type = Type;
      E.button.windowID = Screen->Handle()->SystemId();
      E.button.button = SDL_BUTTON_LEFT;
      E.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      Push(E);
    }
  }
  static void PushKey(SDL_Keycode Key, SDL_Scancode Code) {
    for (uint32_t Type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event E{};
      E.type = Type;
      E.key.windowID = Screen->Handle()->SystemId();
      E.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      E.key.keysym.sym = Key;
      E.key.keysym.scancode = Code;
      Push(E);
    }
  }
  // A point running with the menu hidden and the pointer captured.
  static void StartPoint() {
    S().MenuShown = false;
    S().Restart(false);
    Screen->UpdateMouseCapture();
  }
  static TKeltoScreen *Screen;
};

TKeltoScreen *InputTest::Screen = nullptr;

TEST_F(InputTest, MouseMotionSteersThePaddleWithinTheKeysSpeed) {
  StartPoint();
  ASSERT_TRUE(MouseCaptured()) << SDL_GetError();
  Screen->FrameTime = 10;
  struct Case {
    int Dx, Dy;
    float Sensitivity;
    TVector3 Velocity;  // units per ms
  };
  // 0.03 units per pixel at sensitivity 1, spread over the 10 ms frame.
  const Case Cases[] = {
      {2, 0, 1, {0, -0.006f, 0}},      // right is -y, as cursor right
      {0, 3, 1, {0.009f, 0, 0}},       // down is +x, as cursor down
      {-1, -1, 2, {-0.006f, 0.006f, 0}},
      {0, 0, 1, {0, 0, 0}},
      {50, -50, 1, {-Steer, -Steer, 0}},  // as fast as the keys, no faster ...
  };
  for (const Case &C : Cases) {
    GlobalControls->SetMouseSensitivity(C.Sensitivity);
    PushMouseMotion(C.Dx, C.Dy);
    Pump();
    SteerFrame(*Screen);
    const TVector3 V = S().World.Paddles[0].FVelocity;
    EXPECT_NEAR(V.x, C.Velocity.x, 1e-6) << C.Dx << "," << C.Dy;
    EXPECT_NEAR(V.y, C.Velocity.y, 1e-6) << C.Dx << "," << C.Dy;
    EXPECT_EQ(V.z, 0);
  }
  // ... and the paddle catches up over the next frames: 1.5 units at 0.15 units a frame.
  for (int Frame = 1; Frame <= 10; ++Frame) {
    SteerFrame(*Screen);
    const float Want = Frame < 10 ? -Steer : 0;
    EXPECT_NEAR(S().World.Paddles[0].FVelocity.x, Want, 1e-5) << "frame " << Frame;
    EXPECT_NEAR(S().World.Paddles[0].FVelocity.y, Want, 1e-5) << "frame " << Frame;
  }
}

TEST_F(InputTest, MouseAndKeysTogetherKeepTheKeysLimit) {
  StartPoint();
  Screen->FrameTime = 10;
  PushMouseMotion(0, -2);  // up: -0.006 in x
  Pump();
  Screen->Keys[VK_LEFT] = true;
  SteerFrame(*Screen);
  Screen->Keys[VK_LEFT] = false;
  EXPECT_NEAR(S().World.Paddles[0].FVelocity.x, -0.006f, 1e-6);
  EXPECT_EQ(S().World.Paddles[0].FVelocity.y, Steer);
}

TEST_F(InputTest, ThePointerIsCapturedOnlyWhileAPointRuns) {
  struct Case {
    const char *What;
    bool Menu, Demo, Console, Credits, Paused, Focused;
    float Sensitivity;
    bool Captured;
  };
  const Case Cases[] = {
      {"point", false, false, false, false, false, true, 1, true},
      {"menu", true, false, false, false, false, true, 1, false},
      {"demo", false, true, false, false, false, true, 1, false},
      {"console", false, false, true, false, false, true, 1, false},
      {"credits", false, false, false, true, false, true, 1, false},
      {"paused", false, false, false, false, true, true, 1, false},
      {"background", false, false, false, false, false, false, 1, false},
      {"mouse off", false, false, false, false, false, true, 0, false},
  };
  for (const Case &C : Cases) {
    S().Restart(C.Demo);
    S().MenuShown = C.Menu;
    S().Executor->Active = C.Console;
    S().ShowingCredits = C.Credits;
    S().Paused = C.Paused;
    Screen->WindowFocused = C.Focused;
    GlobalControls->SetMouseSensitivity(C.Sensitivity);
    Screen->UpdateMouseCapture();
    EXPECT_EQ(MouseCaptured(), C.Captured) << C.What;
  }
  S().Executor->Active = false;
  S().ShowingCredits = false;
}

TEST_F(InputTest, MotionWhileReleasedDoesNotSteerLater) {
  StartPoint();
  S().MenuShown = true;
  Screen->UpdateMouseCapture();
  PushMouseMotion(40, 40);
  Pump();
  S().MenuShown = false;
  Screen->UpdateMouseCapture();
  SteerFrame(*Screen);
  EXPECT_EQ(S().World.Paddles[0].FVelocity.x, 0);
  EXPECT_EQ(S().World.Paddles[0].FVelocity.y, 0);
}

TEST_F(InputTest, LeftClickDoesWhatSpaceDoes) {
  S().MenuShown = false;
  PushClick();  // from the demo: play starts
  Pump();
  EXPECT_FALSE(S().World.DemoMode);
  S().RoundLost();
  ASSERT_EQ(S().World.RoundState, 1);
  PushClick();  // after a point: the next one
  Pump();
  EXPECT_EQ(S().World.RoundState, 0);
  EXPECT_EQ(S().MessageText, "");
  S().Executor->Active = true;  // not while typing on the console
  S().RoundLost();
  PushClick();
  Pump();
  EXPECT_EQ(S().World.RoundState, 1);
  EXPECT_EQ(S().Executor->Line(), "");
}

TEST_F(InputTest, PKeyPausesARunningPointAndTheWorldStops) {
  StartPoint();
  Screen->Idle();
  PushKey(SDLK_p, SDL_SCANCODE_P);
  Pump();
  ASSERT_TRUE(S().Paused);
  EXPECT_FALSE(MouseCaptured()) << "a paused point releases the pointer";
  EXPECT_TRUE(Screen->Resting());
  const TVector3 Ball = S().World.Ball.FPosition;
  const float Phase = S().FadePhase;
  SDL_Delay(30);
  EXPECT_EQ(Screen->IdleWait(), 0) << "one still picture after the key";
  Screen->Idle();
  EXPECT_LT(Screen->IdleWait(), 0) << "then the loop waits for messages";
  SDL_Delay(30);
  Screen->Idle();
  EXPECT_EQ(S().World.Ball.FPosition.z, Ball.z) << "no game time passes";
  EXPECT_EQ(S().FadePhase, Phase);

  PushKey(SDLK_PAUSE, SDL_SCANCODE_PAUSE);  // the Pause key continues
  Pump();
  EXPECT_FALSE(S().Paused);
  EXPECT_FALSE(Screen->Resting());
  Screen->Idle();
  EXPECT_LT(Screen->FrameTime, 25) << "the rest is not counted as one long frame";
  SDL_Delay(20);
  Screen->Idle();
  EXPECT_NE(S().World.Ball.FPosition.z, Ball.z) << "the world moves again";
}

TEST_F(InputTest, PauseNeedsARunningPointWithNothingOverIt) {
  struct Case {
    const char *What;
    bool Demo, Menu, Console;
    uint8_t RoundState;
    bool Pauses;
  };
  const Case Cases[] = {
      {"point", false, false, false, 0, true},  {"demo", true, false, false, 0, false},
      {"menu", false, true, false, 0, false},   {"console", false, false, true, 0, false},
      {"lost", false, false, false, 1, false},
  };
  for (const Case &C : Cases) {
    S().Restart(C.Demo);
    S().MenuShown = C.Menu;
    S().Executor->Active = C.Console;
    S().World.RoundState = C.RoundState;
    Screen->TogglePause();
    EXPECT_EQ(S().Paused, C.Pauses) << C.What;
    S().Executor->ClearLine();
  }
  S().Restart(false);
  S().MenuShown = false;
  Screen->TogglePause();
  S().NewGame();
  EXPECT_FALSE(S().Paused) << "a new game starts unpaused";
}

TEST_F(InputTest, FocusLossPausesThePointAndTheGameRests) {
  StartPoint();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Pump();
  EXPECT_FALSE(Screen->WindowFocused);
  EXPECT_TRUE(S().Paused);
  EXPECT_FALSE(MouseCaptured());
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  EXPECT_TRUE(S().Paused) << "coming back does not continue by itself";

  // The demo behind the menu rests in the background and runs again with the focus.
  S().Restart(true);
  S().MenuShown = true;
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Pump();
  EXPECT_FALSE(S().Paused);
  EXPECT_TRUE(Screen->Resting());
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  EXPECT_FALSE(Screen->Resting());

  // Without PauseOnFocusLoss the game plays on in the background.
  GlobalControls->SetPauseOnFocusLoss(false);
  StartPoint();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Pump();
  EXPECT_FALSE(S().Paused);
  EXPECT_FALSE(Screen->Resting());
}

TEST_F(InputTest, MinimisedGameDrawsNothingAndWaits) {
  StartPoint();
  GlobalControls->SetPauseOnFocusLoss(false);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Pump();
  EXPECT_TRUE(Screen->WindowMinimised);
  EXPECT_TRUE(S().Paused) << "a point cannot be played unseen";
  EXPECT_LT(Screen->IdleWait(), 0) << "no still picture either";
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Pump();
  EXPECT_FALSE(Screen->WindowMinimised);
}

// Plugs in a virtual controller with a standard layout (SDL's own order of buttons and
// axes) and opens it for the test's hand on its controls.
void AttachVirtualPad(uint16_t Product, const char *Name, int &Device, SDL_Joystick *&Joystick) {
  SDL_VirtualJoystickDesc Desc{};
  Desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  Desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  Desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  Desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  Desc.vendor_id = 0x1234;
  Desc.product_id = Product;
  Desc.name = Name;
  Device = SDL_JoystickAttachVirtualEx(&Desc);
  ASSERT_GE(Device, 0) << SDL_GetError();
  char Guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(Device), Guid, sizeof Guid);
  const std::string Mapping = std::string(Guid) + "," + Name +
                              ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                              "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,"
                              "dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
  ASSERT_GE(SDL_GameControllerAddMapping(Mapping.c_str()), 0) << SDL_GetError();
  Joystick = SDL_JoystickOpen(Device);
  ASSERT_NE(Joystick, nullptr);
}

// Device is the index the controller had when it was plugged in; those plugged in after it
// move down when an earlier one goes, so an open one is found by its instance.
void DetachVirtualPad(int &Device, SDL_Joystick *&Joystick) {
  if (Joystick != nullptr) {
    const SDL_JoystickID Instance = SDL_JoystickInstanceID(Joystick);
    for (int Index = 0; Index < SDL_NumJoysticks(); ++Index)
      if (SDL_JoystickGetDeviceInstanceID(Index) == Instance) Device = Index;
    SDL_JoystickClose(Joystick);
  }
  if (Device >= 0 && SDL_JoystickIsVirtual(Device)) SDL_JoystickDetachVirtual(Device);
  Joystick = nullptr;
  Device = -1;
}

// Controllers: a virtual one with a standard layout, plugged in while the game runs.
class GamepadTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_TRUE(GamepadsEnabled());
    AttachVirtualPad(0x5678, "Kelto test pad", Device, Joystick);
    Pump();
    ASSERT_EQ(GamepadCount(), 1) << "plugged in while the game runs, it works at once";
  }
  void TearDown() override {
    DetachVirtualPad(Device, Joystick);
    Pump();
  }
  void Axis(int Index, float Deflection) {
    SDL_JoystickSetVirtualAxis(Joystick, Index, static_cast<int16_t>(std::lround(Deflection * 32767)));
    Pump();
  }
  void Press(int Button) {
    SDL_JoystickSetVirtualButton(Joystick, Button, SDL_PRESSED);
    Pump();
    SDL_JoystickSetVirtualButton(Joystick, Button, SDL_RELEASED);
    Pump();
  }
  int Device = -1;
  SDL_Joystick *Joystick = nullptr;
};

TEST_F(GamepadTest, StickSteersWithADeadZoneAndAnalogueScaling) {
  StartPoint();
  struct Case {
    float X, Y;
    TVector3 Velocity;
  };
  const Case Cases[] = {
      {0.2f, 0, {0, 0, 0}},                    // inside the dead zone
      {1, 0, {0, -Steer, 0}},                  // full right: the keys' speed
      {0.625f, 0, {0, -Steer * 0.5f, 0}},      // half-way between dead zone and rim
      {0, -1, {-Steer, 0, 0}},                 // full up
      {0, 0, {0, 0, 0}},
  };
  for (const Case &C : Cases) {
    Axis(SDL_CONTROLLER_AXIS_LEFTX, C.X);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, C.Y);
    SteerFrame(*Screen);
    const TVector3 V = S().World.Paddles[0].FVelocity;
    EXPECT_NEAR(V.x, C.Velocity.x, 1e-4) << C.X << "," << C.Y;
    EXPECT_NEAR(V.y, C.Velocity.y, 1e-4) << C.X << "," << C.Y;
  }
}

TEST_F(GamepadTest, DPadSteersLikeTheCursorKeys) {
  StartPoint();
  SDL_JoystickSetVirtualButton(Joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(Joystick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED);
  Pump();
  SteerFrame(*Screen);
  EXPECT_EQ(S().World.Paddles[0].FVelocity.x, Steer);
  EXPECT_EQ(S().World.Paddles[0].FVelocity.y, Steer);
  SDL_JoystickSetVirtualButton(Joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_RELEASED);
  SDL_JoystickSetVirtualButton(Joystick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_RELEASED);
  Pump();
}

TEST_F(GamepadTest, ButtonsDriveTheMenuAndThePause) {
  Press(SDL_CONTROLLER_BUTTON_DPAD_UP);  // wraps to "QUIT"
  EXPECT_EQ(S().Menu->Current->ItemIndex, 2);
  Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(S().Menu->Current->ItemIndex, 1);
  Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  Press(SDL_CONTROLLER_BUTTON_A);  // Enter on "NEW GAME"
  EXPECT_FALSE(S().MenuShown);
  EXPECT_FALSE(S().World.DemoMode);
  Press(SDL_CONTROLLER_BUTTON_START);  // pauses the running point
  EXPECT_TRUE(S().Paused);
  Press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_FALSE(S().Paused);
  Press(SDL_CONTROLLER_BUTTON_B);  // Escape shows the menu
  EXPECT_TRUE(S().MenuShown);
  Press(SDL_CONTROLLER_BUTTON_START);  // over the menu, Start hides it
  EXPECT_FALSE(S().MenuShown);
  S().RoundLost();
  Press(SDL_CONTROLLER_BUTTON_A);  // Space after a point
  EXPECT_EQ(S().World.RoundState, 0);
  EXPECT_EQ(S().MessageText, "");
}

TEST_F(GamepadTest, AReboundButtonContinuesAndTheOldOneNoLonger) {
  GlobalControls->LoadFromText("PadContinue=x\n");
  StartPoint();
  S().RoundLost();
  Press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(S().World.RoundState, 1) << "A no longer starts the next point";
  Press(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(S().World.RoundState, 0);
}

TEST_F(GamepadTest, UnpluggingMidPointPauses) {
  StartPoint();
  SDL_JoystickClose(Joystick);
  Joystick = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(Device), 0);
  Device = -1;
  Pump();
  EXPECT_EQ(GamepadCount(), 0);
  EXPECT_TRUE(S().Paused);
}

// Two controllers, player one's plugged in first. In a match each steers its own player's
// paddle, player two's from the far end (left and right swapped); outside a match both
// steer the near paddle together, as one controller does.
class TwoGamepadsTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ASSERT_TRUE(GamepadsEnabled());
    for (size_t I = 0; I < 2; ++I) {
      AttachVirtualPad(static_cast<uint16_t>(0x5680 + I), I == 0 ? "Kelto first pad" : "Kelto second pad",
                       Devices[I], Joysticks[I]);
      Pump();  // opened in this order
    }
    ASSERT_EQ(GamepadCount(), 2);
  }
  void TearDown() override {
    S().World.TwoPlayers = false;
    for (size_t I = 0; I < 2; ++I) DetachVirtualPad(Devices[I], Joysticks[I]);
    Pump();
  }
  void StartMatch() {
    S().NewMatch();
    Screen->UpdateMouseCapture();
    ASSERT_TRUE(S().World.TwoPlayers);
  }
  // Every control of both controllers at rest.
  void Release() {
    for (SDL_Joystick *J : Joysticks) {
      if (J == nullptr) continue;  // unplugged
      for (int Axis = 0; Axis < SDL_CONTROLLER_AXIS_MAX; ++Axis) SDL_JoystickSetVirtualAxis(J, Axis, 0);
      for (int Button = 0; Button < SDL_CONTROLLER_BUTTON_MAX; ++Button)
        SDL_JoystickSetVirtualButton(J, Button, SDL_RELEASED);
    }
    Pump();
  }
  std::array<int, 2> Devices{-1, -1};
  std::array<SDL_Joystick *, 2> Joysticks{};
};

TEST_F(TwoGamepadsTest, InAMatchEachControllerSteersItsOwnPaddle) {
  GlobalControls->LoadFromText("PadP2SteerUp=x\n");
  ASSERT_TRUE(GlobalControls->Bindings().Refusals().empty());
  StartMatch();
  constexpr int Stick = -1;  // the case moves the left stick sideways, not a button
  struct TCase {
    const char *Name;
    size_t Pad;
    int Button;     // held, or Stick
    float StickX;   // the left stick's deflection when Button is Stick
    TVector3 Near, Far;
  };
  const TCase Cases[] = {
      {"first stick right", 0, Stick, 1, {0, -Steer, 0}, {0, 0, 0}},
      {"second stick right: their right", 1, Stick, 1, {0, 0, 0}, {0, Steer, 0}},
      {"second stick half left", 1, Stick, -0.625f, {0, 0, 0}, {0, -Steer * 0.5f, 0}},
      {"second stick in its dead zone", 1, Stick, 0.2f, {0, 0, 0}, {0, 0, 0}},
      {"first D-pad left", 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, {0, Steer, 0}, {0, 0, 0}},
      {"second D-pad left: their left", 1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, {0, 0, 0}, {0, -Steer, 0}},
      {"second D-pad up", 1, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, {0, 0, 0}, {-Steer, 0, 0}},
      {"second D-pad down", 1, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, {0, 0, 0}, {Steer, 0, 0}},
      {"player two's own button on their controller", 1, SDL_CONTROLLER_BUTTON_X, 0, {0, 0, 0}, {-Steer, 0, 0}},
      {"player two's own button on player one's", 0, SDL_CONTROLLER_BUTTON_X, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    Release();
    if (C.Button == Stick)
      SDL_JoystickSetVirtualAxis(Joysticks[C.Pad], SDL_CONTROLLER_AXIS_LEFTX,
                                 static_cast<int16_t>(std::lround(C.StickX * 32767)));
    else
      SDL_JoystickSetVirtualButton(Joysticks[C.Pad], C.Button, SDL_PRESSED);
    Pump();
    SteerFrame(*Screen);
    for (const auto &[Paddle, Expected] : {std::pair{0, C.Near}, std::pair{1, C.Far}}) {
      const TVector3 V = S().World.Paddles[static_cast<size_t>(Paddle)].FVelocity;
      EXPECT_NEAR(V.x, Expected.x, 1e-4) << "paddle " << Paddle;
      EXPECT_NEAR(V.y, Expected.y, 1e-4) << "paddle " << Paddle;
    }
  }
  Release();
}

TEST_F(TwoGamepadsTest, OutsideAMatchBothSteerThePlayersPaddle) {
  StartPoint();
  ASSERT_FALSE(S().World.TwoPlayers);
  SDL_JoystickSetVirtualAxis(Joysticks[1], SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Pump();
  SteerFrame(*Screen);
  EXPECT_NEAR(S().World.Paddles[0].FVelocity.y, -Steer, 1e-4);
  SDL_JoystickSetVirtualAxis(Joysticks[0], SDL_CONTROLLER_AXIS_LEFTX, -32767);
  Pump();
  SteerFrame(*Screen);
  EXPECT_NEAR(S().World.Paddles[0].FVelocity.y, 0, 1e-4) << "the two sticks add up, as before";
  Release();
}

TEST_F(TwoGamepadsTest, WhenPlayerOnesControllerGoesTheOtherTakesItsPlace) {
  StartMatch();
  DetachVirtualPad(Devices[0], Joysticks[0]);
  Pump();
  ASSERT_EQ(GamepadCount(), 1);
  EXPECT_TRUE(S().Paused);
  S().TogglePause();
  SDL_JoystickSetVirtualAxis(Joysticks[1], SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Pump();
  SteerFrame(*Screen);
  EXPECT_NEAR(S().World.Paddles[0].FVelocity.y, -Steer, 1e-4) << "one controller steers player one, as always";
  EXPECT_NEAR(S().World.Paddles[1].FVelocity.y, 0, 1e-4);
  Release();
}

// Bindings read from Controls.ini drive the game through the real event path: the rebound
// key steers and the old one no longer does; a rebound console key opens the console on
// key-down although it types nothing, and the typed 'c' then no longer opens it.
TEST_F(InputTest, ReboundKeysDriveTheGameAndTheOldOnesNoLonger) {
  GlobalControls->LoadFromText("SteerLeft=A\nConsole=F1\n");
  ASSERT_TRUE(GlobalControls->Bindings().Refusals().empty());
  StartPoint();
  const auto Hold = [](SDL_Keycode Key, SDL_Scancode Code, bool Down) {
    SDL_Event E{};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = Screen->Handle()->SystemId();
    E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.key.keysym.sym = Key;
    E.key.keysym.scancode = Code;
    Push(E);
    Pump();
  };
  struct Case {
    SDL_Keycode Key;
    SDL_Scancode Code;
    float Velocity;  // y, units per ms
  };
  for (const Case &C : {Case{SDLK_a, SDL_SCANCODE_A, Steer}, Case{SDLK_LEFT, SDL_SCANCODE_LEFT, 0}}) {
    Hold(C.Key, C.Code, true);
    SteerFrame(*Screen);
    EXPECT_EQ(S().World.Paddles[0].FVelocity.y, C.Velocity) << SDL_GetKeyName(C.Key);
    Hold(C.Key, C.Code, false);
  }
  const TVector3 Camera = S().World.Camera.Position;
  S().World.AutoMoveCamera = false;
  Hold(SDLK_a, SDL_SCANCODE_A, true);
  SteerFrame(*Screen);
  Hold(SDLK_a, SDL_SCANCODE_A, false);
  S().World.AutoMoveCamera = true;
  EXPECT_EQ(S().World.Camera.Position.z, Camera.z) << "A no longer flies the free camera";

  Screen->TypeCharacter('c');
  EXPECT_FALSE(S().Executor->Active) << "c is no longer the console's key";
  PushKey(SDLK_F1, SDL_SCANCODE_F1);
  Pump();
  EXPECT_TRUE(S().Executor->Active);
  S().Executor->Active = false;
}

TEST_F(InputTest, ControlSettingsAnswerOnTheConsoleAndHelpStaysTheSame) {
  std::vector<std::string> Names;
  S().Executor->GetCommands(Names);
  EXPECT_EQ(Names.size(), 29u) << "the settings are reached by name but not listed";
  for (const char *Line : {"cMaxFrameRate 60\r", "cMouseSensitivity 2.5\r", "cvsync true\r", "cPauseOnFocusLoss false\r",
                           "cGamepad false\r"})
    for (const char *C = Line; *C != '\0'; ++C) Screen->TypeCharacter(*C);
  EXPECT_EQ(GlobalControls->MaxFrameRate(), 60);
  EXPECT_FLOAT_EQ(GlobalControls->MouseSensitivity(), 2.5f);
  EXPECT_TRUE(GlobalControls->VSync());
  EXPECT_FALSE(GlobalControls->PauseOnFocusLoss());
  EXPECT_FALSE(GlobalControls->Gamepad());
  Screen->Idle();  // applied with the next frame
  EXPECT_EQ(Screen->Pacer.Rate(), 60);
  EXPECT_FALSE(GamepadsEnabled());
  const int Before = S().Messages->MessageCount();
  for (const char *C = "cMaxFrameRate -1\r"; *C != '\0'; ++C) Screen->TypeCharacter(*C);
  ASSERT_EQ(S().Messages->MessageCount(), Before + 1);
  EXPECT_EQ(S().Messages->GetMessage(0), "Error: Invalid parameter: -1");
  EXPECT_EQ(GlobalControls->MaxFrameRate(), 60);
  GlobalControls->Clear();
  Screen->Idle();
  EXPECT_TRUE(GamepadsEnabled());
  EXPECT_EQ(Screen->Pacer.Rate(), 0);
}

TEST_F(InputTest, F12SavesTheFrameAsAPngPicture) {
  const fs::path Pictures = fs::temp_directory_path() / "kelto-input-test-pictures";
  fs::remove_all(Pictures);
  setenv("XDG_PICTURES_DIR", Pictures.c_str(), 1);
  PushKey(SDLK_F12, SDL_SCANCODE_F12);
  Pump();
  Screen->Idle();
  ASSERT_GE(S().Messages->MessageCount(), 1);
  EXPECT_EQ(S().Messages->GetMessage(0), "Screenshot saved");
  std::vector<fs::path> Files;
  for (const auto &Entry : fs::directory_iterator(Pictures / "Kelto3D")) Files.push_back(Entry.path());
  ASSERT_EQ(Files.size(), 1u);
  std::ifstream In(Files[0], std::ios::binary);
  const std::string Head(std::istreambuf_iterator<char>(In), {});
  ASSERT_GT(Head.size(), 24u);
  EXPECT_EQ(Head.substr(0, 8), "\x89PNG\r\n\x1a\n");
  int Width = 0, Height = 0;
  Screen->Handle()->GetClientSize(Width, Height);
  const auto Big = [&](size_t At) {
    return (static_cast<uint8_t>(Head[At]) << 24) | (static_cast<uint8_t>(Head[At + 1]) << 16) |
           (static_cast<uint8_t>(Head[At + 2]) << 8) | static_cast<uint8_t>(Head[At + 3]);
  };
  EXPECT_EQ(Big(16), Width);
  EXPECT_EQ(Big(20), Height);

  // A folder that cannot be made: a clear message, and the game goes on.
  fs::remove_all(Pictures);
  std::ofstream(Pictures.string()) << "a file where the folder should be";
  PushKey(SDLK_F12, SDL_SCANCODE_F12);
  Pump();
  Screen->Idle();
  EXPECT_EQ(S().Messages->GetMessage(0).rfind("Screenshot failed: cannot create ", 0), 0u)
      << S().Messages->GetMessage(0);
  fs::remove_all(Pictures);
  unsetenv("XDG_PICTURES_DIR");
}

}  // namespace
