// The game system: start state, levels and scoring, transitions, sub-stepping, the blink
// phase, the credits' fades and the collection of OpenGL errors. One system is built for
// the whole suite (it loads every texture) and put back into a known state per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestGameSystem.h"
#include "engine/KeltoEngine.h"
#include "sim/NewGeometry.h"
#include "engine/ScaledPicture.h"
#include "options/Bindings.h"
#include "options/KeltoOptions.h"
#include "sound/SoundSystem.h"
#include "sound/XAudioThreadPlayer.h"
#include "sim/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "sim/Paddle.h"
#include "world/glMenu.h"

namespace {

constexpr std::array<float, 4> Grey = {0.3f, 0.3f, 0.3f, 0.5f};
constexpr std::array<float, 4> Blue = {0.5f, 0.5f, 1.0f, 0.6f};
constexpr std::array<float, 4> None = {0, 0, 0, 0};

class SystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Rig = new TTestGameSystem("kelto-system-test-config", 480, 320, 1.5, false);
    System = Rig->System.get();
  }
  static void TearDownTestSuite() {
    delete Rig;
    System = nullptr;
  }
  void SetUp() override {
    // Back to the start of a game: level 1, 0-0, demo behind the menu.
    System->SetLevel(1);
    System->World.Wins = 0;
    System->World.Losses = 0;
    System->World.TimeFactor = 1;
    System->FadePhase = 0;
    System->ShowingCredits = false;
    System->MenuShown = true;
    System->Restart(false);
    System->Restart(true);
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  static TTestGameSystem *Rig;
  static TSystem *System;
};

TTestGameSystem *SystemTest::Rig = nullptr;
TSystem *SystemTest::System = nullptr;

TEST_F(SystemTest, StartsAsDemoBehindTheMenu) {
  TSystem &S = *System;
  EXPECT_EQ(GlobalSystem, &S);
  EXPECT_TRUE(S.MenuShown);
  EXPECT_TRUE(S.World.DemoMode);
  EXPECT_TRUE(S.World.Paddles[0].ComputerControlled);
  EXPECT_TRUE(S.World.Paddles[1].ComputerControlled);
  EXPECT_EQ(S.World.RoundState, 0);
  EXPECT_EQ(S.World.Level, 1);
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_EQ(S.World.Losses, 0);
  EXPECT_EQ(S.World.TimeFactor, 1.0f);
  EXPECT_TRUE(S.World.AutoMoveCamera);
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadA, 0.6f);
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadB, 0.4f);
  EXPECT_EQ(S.Messages->Capacity, 20);
  ASSERT_EQ(S.Menu->Root->Count(), 3);
  EXPECT_EQ(S.Menu->Root->Item(0).Caption, "NEW GAME");
  EXPECT_EQ(S.Menu->Root->Item(1).Caption, "CREDITS");
  EXPECT_EQ(S.Menu->Root->Item(2).Caption, "QUIT");
}

TEST_F(SystemTest, PointsDecideLevels) {
  struct Case {
    int Level, Wins, Losses;
    bool Won;
    int NewLevel, NewWins, NewLosses;
    const char *Title;
    std::array<float, 4> Tint;
  };
  const Case Cases[] = {
      {1, 4, 3, true, 2, 0, 0, "Level 2!", Blue},
      {1, 4, 4, true, 1, 5, 4, "You won!", Grey},
      {1, 5, 4, false, 1, 5, 5, "You lost!", Grey},
      {1, 6, 5, true, 2, 0, 0, "Level 2!", Blue},
      {1, 3, 4, false, 1, 0, 0, "GAME OVER!", Blue},
      {4, 3, 4, false, 1, 0, 0, "GAME OVER!", Blue},
      {1, 0, 0, true, 1, 1, 0, "You won!", Grey},
      {1, 5, 6, false, 1, 0, 0, "GAME OVER!", Blue},
      {99, 4, 2, true, 99, 0, 0, "Level 99!", Blue},
  };
  for (const Case &C : Cases) {
    SetUp();
    TSystem &S = *System;
    S.Restart(false);
    S.SetLevel(C.Level);
    S.World.Wins = C.Wins;
    S.World.Losses = C.Losses;
    if (C.Won)
      S.RoundWon();
    else
      S.RoundLost();
    const std::string Name = std::to_string(C.Wins) + "-" + std::to_string(C.Losses) + (C.Won ? " won" : " lost");
    EXPECT_EQ(S.World.RoundState, C.Won ? 2 : 1) << Name;
    EXPECT_EQ(S.World.Level, C.NewLevel) << Name;
    EXPECT_EQ(S.World.Wins, C.NewWins) << Name;
    EXPECT_EQ(S.World.Losses, C.NewLosses) << Name;
    EXPECT_EQ(S.MessageText, C.Title) << Name;
    EXPECT_EQ(S.SubText, "Press space to continue") << Name;
    EXPECT_EQ(S.OverlayColour, C.Tint) << Name;
    const float Factor = static_cast<float>(std::pow(0.8, S.World.Level - 1));
    EXPECT_FLOAT_EQ(S.World.ErrorSpreadA, 0.6f * Factor) << Name;
    EXPECT_FLOAT_EQ(S.World.ErrorSpreadB, 0.4f * Factor) << Name;
  }
}

TEST_F(SystemTest, SecondEndOfTheSamePointAndDemoPointsCountNothing) {
  TSystem &S = *System;
  S.Restart(false);
  S.RoundLost();
  S.RoundWon();
  S.RoundLost();
  EXPECT_EQ(S.World.RoundState, 1);
  EXPECT_EQ(S.World.Losses, 1);
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_EQ(S.MessageText, "You lost!");

  S.Restart(true);
  S.RoundWon();
  EXPECT_EQ(S.World.RoundState, 2);
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_EQ(S.World.Losses, 1);
  EXPECT_EQ(S.MessageText, "You lost!") << "the demo keeps the last point's texts";
  EXPECT_EQ(S.OverlayColour, Grey);
}

TEST_F(SystemTest, LevelOutsideOneToNinetyNineIsIgnored) {
  TSystem &S = *System;
  S.SetLevel(7);
  for (int Bad : {0, 100, -1, 1000}) {
    S.SetLevel(Bad);
    EXPECT_EQ(S.World.Level, 7) << Bad;
  }
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadA, 0.6f * static_cast<float>(std::pow(0.8, 6)));
  S.Executor->ExecuteLine("Level 100");
  EXPECT_EQ(S.World.Level, 7);
  S.Executor->ExecuteLine("Level 2");
  EXPECT_EQ(S.World.Level, 2);
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadA, 0.48f);
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadB, 0.32f);
}

// The spreads of every level are the floats nearest to 0.6 * 0.8^(Level - 1) and
// 0.4 * 0.8^(Level - 1) (worked out exactly, as the fractions 3 * 4^n / 5^(n + 1) and
// 2 * 4^n / 5^(n + 1) with n = Level - 1). Rounding in float after each step misses by one
// float step at 53 of the 99 levels.
TEST_F(SystemTest, ErrorSpreadsOfEveryLevelAreRoundedOnce) {
  struct TSpreads {
    float A, B;
  };
  const TSpreads Levels[99] = {
    {0.600000024f, 0.400000006f}, {0.479999989f, 0.319999993f}, {0.384000003f, 0.256000012f},
    {0.307200015f, 0.204799995f}, {0.245759994f, 0.163839996f}, {0.196608007f, 0.131072f},
    {0.157286406f, 0.104857601f}, {0.125829116f, 0.0838860795f}, {0.100663297f, 0.0671088621f},
    {0.080530636f, 0.0536870919f}, {0.0644245073f, 0.0429496728f}, {0.0515396073f, 0.0343597382f},
    {0.0412316844f, 0.0274877902f}, {0.0329853483f, 0.0219902322f}, {0.0263882782f, 0.0175921861f},
    {0.0211106241f, 0.0140737491f}, {0.0168884993f, 0.0112589989f}, {0.013510799f, 0.00900719967f},
    {0.0108086392f, 0.00720575918f}, {0.00864691101f, 0.00576460734f}, {0.00691752881f, 0.00461168587f},
    {0.00553402305f, 0.00368934893f}, {0.00442721881f, 0.00295147905f}, {0.00354177481f, 0.00236118329f},
    {0.00283341995f, 0.00188894663f}, {0.002266736f, 0.00151115726f}, {0.00181338878f, 0.00120892585f},
    {0.00145071093f, 0.000967140659f}, {0.00116056879f, 0.000773712527f}, {0.000928455032f, 0.000618970022f},
    {0.000742764038f, 0.000495176006f}, {0.000594211218f, 0.000396140822f}, {0.000475368986f, 0.000316912658f},
    {0.000380295183f, 0.000253530132f}, {0.000304236135f, 0.0002028241f}, {0.000243388917f, 0.000162259283f},
    {0.00019471113f, 0.00012980742f}, {0.00015576891f, 0.000103845938f}, {0.000124615122f, 8.30767531e-05f},
    {9.96921008e-05f, 6.64613981e-05f}, {7.97536777e-05f, 5.31691185e-05f}, {6.38029451e-05f, 4.25352955e-05f},
    {5.10423561e-05f, 3.40282349e-05f}, {4.08338856e-05f, 2.72225898e-05f}, {3.2667107e-05f, 2.17780707e-05f},
    {2.61336863e-05f, 1.74224569e-05f}, {2.09069494e-05f, 1.39379654e-05f}, {1.67255585e-05f, 1.11503723e-05f},
    {1.33804469e-05f, 8.92029766e-06f}, {1.07043579e-05f, 7.13623831e-06f}, {8.56348652e-06f, 5.70899056e-06f},
    {6.85078885e-06f, 4.56719272e-06f}, {5.48063099e-06f, 3.65375399e-06f}, {4.38450479e-06f, 2.92300319e-06f},
    {3.50760388e-06f, 2.33840251e-06f}, {2.8060831e-06f, 1.87072214e-06f}, {2.24486644e-06f, 1.49657762e-06f},
    {1.79589324e-06f, 1.19726212e-06f}, {1.43671457e-06f, 9.57809675e-07f}, {1.14937166e-06f, 7.66247751e-07f},
    {9.19497325e-07f, 6.12998235e-07f}, {7.35597837e-07f, 4.90398577e-07f}, {5.88478315e-07f, 3.92318867e-07f},
    {4.70782624e-07f, 3.13855082e-07f}, {3.76626105e-07f, 2.5108406e-07f}, {3.01300872e-07f, 2.00867262e-07f},
    {2.41040709e-07f, 1.60693801e-07f}, {1.92832559e-07f, 1.28555044e-07f}, {1.54266047e-07f, 1.02844034e-07f},
    {1.23412846e-07f, 8.22752284e-08f}, {9.87302755e-08f, 6.58201813e-08f}, {7.89842218e-08f, 5.26561443e-08f},
    {6.31873718e-08f, 4.21249169e-08f}, {5.05499003e-08f, 3.36999335e-08f}, {4.04399216e-08f, 2.69599472e-08f},
    {3.23519345e-08f, 2.15679581e-08f}, {2.58815493e-08f, 1.7254365e-08f}, {2.07052384e-08f, 1.38034926e-08f},
    {1.65641918e-08f, 1.10427942e-08f}, {1.32513529e-08f, 8.83423557e-09f}, {1.06010827e-08f, 7.06738845e-09f},
    {8.48086579e-09f, 5.65391067e-09f}, {6.78469281e-09f, 4.52312854e-09f}, {5.42775425e-09f, 3.61850283e-09f},
    {4.34220349e-09f, 2.89480218e-09f}, {3.47376261e-09f, 2.31584174e-09f}, {2.77901013e-09f, 1.85267346e-09f},
    {2.22320806e-09f, 1.48213875e-09f}, {1.77856652e-09f, 1.18571097e-09f}, {1.42285317e-09f, 9.48568779e-10f},
    {1.13828258e-09f, 7.58855034e-10f}, {9.10626019e-10f, 6.0708405e-10f}, {7.28500815e-10f, 4.85667229e-10f},
    {5.82800641e-10f, 3.88533788e-10f}, {4.66240546e-10f, 3.10827031e-10f}, {3.72992415e-10f, 2.48661619e-10f},
    {2.98393948e-10f, 1.9892929e-10f}, {2.38715159e-10f, 1.59143435e-10f}, {1.90972127e-10f, 1.27314742e-10f},
  };
  for (int32_t Level = 1; Level <= 99; ++Level) {
    System->SetLevel(Level);
    EXPECT_EQ(System->World.ErrorSpreadA, Levels[Level - 1].A) << "level " << Level;
    EXPECT_EQ(System->World.ErrorSpreadB, Levels[Level - 1].B) << "level " << Level;
  }
}

TEST_F(SystemTest, NewGameKeepsTheOldSpreadsUntilTheNextLevelChange) {
  TSystem &S = *System;
  S.SetLevel(3);
  S.World.Wins = 2;
  S.World.Losses = 1;
  S.MessageText = "GAME OVER!";
  S.OverlayColour = Blue;
  S.Menu->Root->Item(0).Click();  // "NEW GAME"
  EXPECT_FALSE(S.MenuShown);
  EXPECT_FALSE(S.World.DemoMode);
  EXPECT_FALSE(S.World.Paddles[0].ComputerControlled);
  EXPECT_EQ(S.World.Level, 1);
  EXPECT_EQ(S.World.Wins, 0);
  EXPECT_EQ(S.World.Losses, 0);
  EXPECT_EQ(S.MessageText, "");
  EXPECT_EQ(S.OverlayColour, None);
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadA, 0.6f * 0.64f);
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadB, 0.4f * 0.64f);
  S.World.Losses = 4;
  S.RoundLost();  // 0-5: game over recomputes the spreads of level 1
  EXPECT_EQ(S.MessageText, "GAME OVER!");
  EXPECT_FLOAT_EQ(S.World.ErrorSpreadA, 0.6f);
}

TEST_F(SystemTest, RestartPutsTheCameraBehindTheNearEnd) {
  TSystem &S = *System;
  S.World.Camera.Position = Vec3Make(1, 2, 3);
  S.World.RoundState = 2;
  S.Restart(false);
  EXPECT_EQ(S.World.RoundState, 0);
  EXPECT_FALSE(S.World.DemoMode);
  const TCamera &C = S.World.Camera;
  EXPECT_EQ(C.Position.x, 9.8f);
  EXPECT_EQ(C.Position.z, -27.27f);
  EXPECT_EQ(C.Right.y, -1.0f);
  EXPECT_EQ(C.Up.x, -0.9378986f);
  EXPECT_EQ(C.Back.z, -0.9378986f);
  EXPECT_EQ(S.World.Ball.FPosition.x, 0);
}

TEST_F(SystemTest, CreditsAndQuitFromTheMenu) {
  TSystem &S = *System;
  bool QuitSeen = false;
  S.Executor->OnCommand = [&](TExecutor &, const std::string &Command, const std::string &, bool &Handled) {
    QuitSeen = SameText(Command, "Quit");
    Handled = true;
  };
  S.CreditsTime = 1234;
  S.Menu->Root->Item(1).Click();
  EXPECT_TRUE(S.ShowingCredits);
  EXPECT_FALSE(S.MenuShown);
  EXPECT_EQ(S.CreditsTime, 0);
  S.Menu->Root->Item(2).Click();
  EXPECT_TRUE(QuitSeen);
  EXPECT_EQ(S.Messages->MessageCount(), 0) << "QUIT adds no message";
  S.Executor->OnCommand = nullptr;
}

// The simulation reads the projection (the camera's auto-move: clip y / w); the window's
// proportions change only what it never reads, so a point plays out bit for bit alike.
TEST_F(SystemTest, CameraPathIsTheSameWithTheWindowsProportions) {
  const auto Projection = [](double Aspect) {
    TMatrix4 M;
    LoadScreenProjection(Aspect);
    glGetFloatv(GL_PROJECTION_MATRIX, M.data());
    glMatrixMode(GL_MODELVIEW);
    return M;
  };
  const TMatrix4 Fixed = Projection(1.5);
  for (const double Aspect : {16.0 / 9, 4.0 / 3, 21.0 / 9, 0.5}) {
    const TMatrix4 Wide = Projection(Aspect);
    for (int Row = 0; Row < 4; ++Row)
      for (const int Column : {1, 3})  // what y and w are made of
        EXPECT_EQ(std::bit_cast<uint32_t>(Wide[Row * 4 + Column]), std::bit_cast<uint32_t>(Fixed[Row * 4 + Column]))
            << Aspect << ": " << Row << ", " << Column;
    EXPECT_FLOAT_EQ(Wide[0], Fixed[0] * static_cast<float>(1.5 / Aspect));
  }

  // A point of the demo, 40 s of frames of 16 ms, once with each projection; with a silent
  // sound system, so that the audio thread has nothing queued for the tests after this one.
  const bool Sound = GlobalOptions->SoundEnabled(), Music = GlobalOptions->MusicEnabled();
  GlobalOptions->SetSoundEnabled(false);
  GlobalOptions->SetMusicEnabled(false);
  std::unique_ptr<TSoundSystem> Silent = std::make_unique<TSoundSystem>();
  std::swap(System->Sound, Silent);
  const auto Path = [&](double Aspect) {
    System->ProjectionMatrix = Projection(Aspect);
    System->World.Random.Seed = 20261214;
    System->Restart(true);
    System->World.AutoMoveCamera = true;
    std::vector<std::array<float, 6>> Camera;
    for (int Frame = 0; Frame < 2500; ++Frame) {
      System->Update(16);
      const TCamera &C = System->World.Camera;
      Camera.push_back({C.Position.x, C.Position.y, C.Position.z, C.Back.x, C.Back.y, C.Back.z});
    }
    return Camera;
  };
  const auto FixedPath = Path(1.5);
  const auto WidePath = Path(16.0 / 9);
  ASSERT_EQ(FixedPath.size(), WidePath.size());
  for (size_t I = 0; I < FixedPath.size(); ++I)
    for (size_t K = 0; K < 6; ++K)
      ASSERT_EQ(std::bit_cast<uint32_t>(FixedPath[I][K]), std::bit_cast<uint32_t>(WidePath[I][K])) << "frame " << I;
  EXPECT_NE(FixedPath.front(), FixedPath.back()) << "the camera moved";
  System->ProjectionMatrix = Projection(1.5);
  std::swap(System->Sound, Silent);
  GlobalOptions->SetSoundEnabled(Sound);
  GlobalOptions->SetMusicEnabled(Music);
}

TEST(SubSteps, SplitTheFrameAtCollisionsAndAtMostEveryHundredMs) {
  struct Case {
    const char *Name;
    float Remaining;
    std::vector<float> CollisionAt;  // what each step shortens Info.Time to (negative: no collision)
    std::vector<float> Steps;
  };
  const Case Cases[] = {
      {"250 ms", 250, {}, {100, 100, 50}},
      {"500 ms (time factor 2)", 500, {}, {100, 100, 100, 100, 100}},
      {"zero", 0, {}, {0}},
      {"exactly 100", 100, {}, {100}},
      {"collision at 30", 250, {30}, {30, 100, 100, 20}},
      {"collision at 0", 50, {0}, {0, 50}},
      {"negative", -16, {}, {-16}},
      {"infinite", INFINITY, {}, {100}},
      {"beyond float resolution", 1e30f, {}, {100}},
      // A contact a hair after the start does not end the frame: the rest follows.
      {"contact too soon to count", 70, {1e-7f}, {1e-7f, 70}},
      {"contact too soon to count, far beyond float resolution", 1e30f, {1e-7f}, {1e-7f, 100}},
      // Every step a contact that vanishes in the rounding of what is left: the frame ends
      // once that rounding reaches a hundredth of a ms.
      {"contacts every 50 ms, far beyond float resolution", 1e30f, std::vector<float>(10, 50.0f), {50}},
      // Contacts answering each other at one instant end the frame after 16 steps.
      {"contacts at one instant", 50, std::vector<float>(50, 0.0f), std::vector<float>(16, 0.0f)},
      // However many contacts a frame holds, all of its time is simulated.
      {"a contact every 0.01 ms", 50, std::vector<float>(3000, 0.01f), [] {
         std::vector<float> Steps(3000, 0.01f);
         float Remaining = 50;
         for (int i = 0; i < 3000; ++i) Remaining -= 0.01f;
         Steps.push_back(Remaining);
         return Steps;
       }()},
      {"contacts at one instant, then on", 50, std::vector<float>(15, 0.0f), [] {
         std::vector<float> Steps(15, 0.0f);
         Steps.push_back(50);
         return Steps;
       }()},
  };
  for (const Case &C : Cases) {
    TDetectionInfo Info;
    std::vector<float> Steps;
    RunSubSteps(C.Remaining, Info, [&](TDetectionInfo &I) {
      const size_t n = Steps.size();
      if (n < C.CollisionAt.size() && C.CollisionAt[n] >= 0) I.Time = C.CollisionAt[n];
      Steps.push_back(I.Time);
      ASSERT_LE(Steps.size(), 10000u) << C.Name;
    });
    EXPECT_EQ(Steps, C.Steps) << C.Name;
  }
}

// A ball at the highest speeds bounces every fraction of a microsecond: steps far below a
// float step of what is left of the frame still add up to the whole frame.
TEST(SubSteps, StepsTooShortToShowInTheFramesLengthAddUpToIt) {
  for (const float Frame : {16.0f, 200.0f, 4000.0f}) {
    TDetectionInfo Info;
    double Simulated = 0;
    long Steps = 0;
    const float Returned = RunSubSteps(Frame, Info, [&](TDetectionInfo &I) {
      ++Steps;
      if (Steps <= 100000) I.Time = std::min(I.Time, 1e-6f * Frame / 16);
      Simulated += I.Time;
      ASSERT_LE(Steps, 200000);
    });
    EXPECT_NEAR(Simulated, Frame, 0.011) << Frame << " ms";
    EXPECT_NEAR(Returned, Frame, 0.011) << Frame << " ms";
    EXPECT_LE(Steps, 100000 + static_cast<long>(Frame / 100) + 2) << Frame << " ms";
  }
}

TEST(SubSteps, EveryStepStartsFromAClearedRecord) {
  TDetectionInfo Info;
  TVector3 Target{};
  int Step = 0;
  RunSubSteps(150, Info, [&](TDetectionInfo &I) {
    EXPECT_EQ(I.VelocityTarget, nullptr) << "step " << Step;
    EXPECT_FALSE(I.OnCollision) << "step " << Step;
    I.VelocityTarget = &Target;
    I.OnCollision = [](TDetectionInfo &) {};
    ++Step;
  });
  EXPECT_EQ(Step, 2);
}

TEST(MusicPitch, FollowsTheBallSpeed) {
  struct Case {
    float Speed, Pitch;
  };
  for (const Case &C : {Case{0.02f, 1.0f}, Case{0.03f, 1.05f}, Case{0, 0.9f}, Case{0.01f, 0.95f}})
    EXPECT_NEAR(MusicPitch(C.Speed), C.Pitch, 1e-6) << C.Speed;
}

// "TimeFactor 100000" on the console used to freeze the game: every frame simulated its
// real time 100000-fold in 100 ms sub-steps, the next frame took longer still, up to minutes.
TEST(FrameGameTime, ScalesByTheTimeFactorUpToTheCapAndNeverGivesNaN) {
  const float Inf = std::numeric_limits<float>::infinity();
  struct Case {
    float DeltaTime, TimeFactor, GameTime;
  };
  for (const Case &C : {Case{16, 1, 16}, Case{16, 0.5f, 8}, Case{16, 10, 160}, Case{0, 10, 0}, Case{16, 0, 0},
                        Case{16, -1, -16}, Case{16, 6250, MaxFrameGameTime}, Case{16, 100000, MaxFrameGameTime},
                        Case{5000, 1e30f, MaxFrameGameTime}, Case{16, Inf, MaxFrameGameTime}, Case{0, Inf, 0}}) {
    EXPECT_EQ(FrameGameTime(C.DeltaTime, C.TimeFactor), C.GameTime) << C.DeltaTime << " x " << C.TimeFactor;
  }
  EXPECT_EQ(FrameGameTime(std::numeric_limits<float>::quiet_NaN(), 1), 0);
}

TEST_F(SystemTest, UpdateAgesMessagesAndTurnsTheBlinkPhaseInGameTime) {
  TSystem &S = *System;
  S.Messages->AddMessage("hello");
  S.FadePhase = 0;
  // 1 radian of phase at 0.007 rad/ms, in two sub-steps (100 + 42.857 ms).
  S.Update(1 / 0.007f);
  EXPECT_NEAR(S.FadePhase, 1 - 6.2831855f, 1e-4);
  EXPECT_NEAR(S.Messages->GetMessageLife(0), 4 - 0.0005f / 0.007f, 1e-4);

  S.World.TimeFactor = 0;
  const float Phase = S.FadePhase;
  const TVector3 Ball = S.World.Ball.FPosition;
  const float Credits = S.CreditsTime;
  S.Update(500);
  EXPECT_EQ(S.FadePhase, Phase);
  EXPECT_EQ(S.World.Ball.FPosition.z, Ball.z);
  EXPECT_NEAR(S.Messages->GetMessageLife(0), 4 - 0.0005f / 0.007f, 1e-4) << "no ageing while time stands still";
  EXPECT_EQ(S.CreditsTime, Credits + 500) << "the credits run in real time";
  S.Messages->Update(100);
}

TEST_F(SystemTest, UpdateShowsWhatTheAudioThreadCouldNotPlay) {
  TSystem &S = *System;
  ASSERT_TRUE(S.Sound->Player() != nullptr && S.Sound->Player()->Running());
  S.Sound->PlaySound("Data\\NoSuchSound.mp3");
  const auto Shown = [&S] {
    for (int I = 0; I < S.Messages->MessageCount(); ++I)
      if (S.Messages->GetMessage(I) == "Cannot play sound file: NoSuchSound.mp3") return true;
    return false;
  };
  // The audio thread reports it a moment later; each frame's update takes what is there.
  for (int Frame = 0; Frame < 3000 && !Shown(); ++Frame) {
    S.Update(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(S.Sound->Player()->Running()) << "one missing file does not silence the game";
  S.Messages->Update(100);
}

TEST_F(SystemTest, DecidedPointOutOfRangeHandsOverToTheDemo) {
  TSystem &S = *System;
  S.Restart(false);
  S.RoundLost();
  S.Update(0);
  EXPECT_FALSE(S.World.DemoMode) << "still in range";
  S.World.Camera.Position = Vec3Make(0, 0, -200);
  S.World.AutoMoveCamera = false;
  S.Update(0);
  S.World.AutoMoveCamera = true;
  EXPECT_TRUE(S.World.DemoMode);
  EXPECT_EQ(S.World.RoundState, 0);
  EXPECT_EQ(S.MessageText, "You lost!") << "the title stays until the next real point";
  EXPECT_EQ(S.OverlayColour, Grey);
}

TEST_F(SystemTest, PendingOpenGLErrorBecomesOneMessage) {
  TSystem &S = *System;
  const int Before = S.Messages->MessageCount();
  S.Render();
  EXPECT_EQ(S.Messages->MessageCount(), Before) << "no error, no message";
  glEnable(0x7FFF);  // GL_INVALID_ENUM
  S.Render();
  ASSERT_EQ(S.Messages->MessageCount(), Before + 1);
  EXPECT_EQ(S.Messages->GetMessage(0), reinterpret_cast<const char *>(gluErrorString(GL_INVALID_ENUM)));
  // The frame leaves depth test on, blending off and 2D texturing on.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  S.Messages->Update(100);
}

// The overlay's alpha and the credits' position, read back through feedback mode: the
// title's glyphs carry the fade factor as their alpha.
class OverlayTest : public SystemTest {
 protected:
  struct TPolygon {
    float MinX, MinY, Alpha;
  };
  std::vector<TPolygon> CaptureOverlay() {
    // Eye coordinates at depth -1 map straight onto a 200 x 200 window.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, 200, 200);
    std::vector<GLfloat> Buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(Buffer.size()), GL_3D_COLOR, Buffer.data());
    glRenderMode(GL_FEEDBACK);
    System->DrawOverlay();
    const GLint Used = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    std::vector<TPolygon> Result;
    for (GLint i = 0; i < Used;) {
      const int Token = static_cast<int>(Buffer[i++]);
      if (Token != GL_POLYGON_TOKEN) break;
      const int N = static_cast<int>(Buffer[i++]);
      TPolygon P{1e9f, 1e9f, Buffer[i + 6]};
      for (int v = 0; v < N; ++v, i += 7) {
        P.MinX = std::min(P.MinX, Buffer[i] / 100 - 1);
        P.MinY = std::min(P.MinY, Buffer[i + 1] / 100 - 1);
      }
      Result.push_back(P);
    }
    return Result;
  }
};

TEST_F(OverlayTest, CreditsFadeTheOverlayAndRiseThroughTheView) {
  TSystem &S = *System;
  S.Restart(false);
  S.MessageText = "T";  // a title of one glyph, at the origin's height
  S.SubText = "";
  S.ShowCredits();
  struct Case {
    float C;
    float TitleAlpha;  // negative: no title drawn (the credits are)
  };
  for (const Case &K : {Case{0, 1}, Case{100, 0.6f}, Case{8100, 0.4f}, Case{4000, -1}}) {
    S.ShowingCredits = true;
    S.MenuShown = false;
    S.CreditsTime = K.C;
    const auto Polygons = CaptureOverlay();
    if (K.TitleAlpha >= 0) {
      // The title "T" is centred on x: its glyph spans x from -0.05 to 0.05 at scale 0.1,
      // its lower edge half a line above the centre.
      bool Found = false;
      for (const TPolygon &P : Polygons)
        if (std::fabs(P.MinX + 0.05f) < 1e-3f && std::fabs(P.MinY - 0.05f) < 1e-3f) {
          EXPECT_NEAR(P.Alpha, K.TitleAlpha, 1e-3) << "C = " << K.C;
          Found = true;
        }
      EXPECT_TRUE(Found) << "C = " << K.C;
    } else {
      // "CREDITS:" heads an 11-line block centred on y = 0 at scale 0.03: its lower edge
      // sits 5.5 lines up, the line centred on x = 0.
      float Top = -1e9f, Left = 1e9f;
      for (const TPolygon &P : Polygons) Top = std::max(Top, P.MinY);
      for (const TPolygon &P : Polygons)
        if (std::fabs(P.MinY - Top) < 1e-4f) Left = std::min(Left, P.MinX);
      EXPECT_NEAR(Top, 5.5f * 0.03f, 1e-4);
      EXPECT_NEAR(Left, -4 * 0.03f, 1e-4);
    }
  }
}

TEST_F(OverlayTest, TheFrameThatRunsTheCreditsOutEndsThemAndDrawsTheMenu) {
  TSystem &S = *System;
  // Credits roll over a running point and over a held one alike.
  for (const bool Held : {false, true}) {
    S.Restart(false);
    S.MessageText = "T";
    S.SubText = "";
    S.ShowCredits();
    S.Paused = Held;
    S.CreditsTime = 8200;
    S.Advance(49);
    EXPECT_TRUE(S.ShowingCredits) << "held " << Held << ": 1 ms before their end";
    EXPECT_FALSE(S.MenuShown);
    S.Advance(1);
    EXPECT_FALSE(S.ShowingCredits) << "held " << Held << ": at 8250 ms";
    EXPECT_TRUE(S.MenuShown);
    // That frame draws the menu in place of the title.
    for (const TPolygon &P : CaptureOverlay())
      EXPECT_FALSE(std::fabs(P.MinX + 0.05f) < 1e-3f && std::fabs(P.MinY - 0.05f) < 1e-3f) << "held " << Held;
    S.Paused = false;
  }
}

// The line under "PAUSED" names the key that continues: the system's own text while Pause
// keeps its default keys, the first bound input's name once the player rebinds it.
TEST(PausedSubTextTest, NamesTheFirstInputBoundToPause) {
  EXPECT_EQ(TSystem::PausedSubText(nullptr), "Press P to continue");
  struct Case {
    std::vector<std::pair<std::string, std::string>> Lines;
    std::string Expected;
  };
  const Case Cases[] = {
      {{}, "Press P to continue"},
      {{{"PadPause", "x"}}, "Press P to continue"},
      {{{"Pause", "Foo"}}, "Press P to continue"},  // refused: the default stays
      {{{"Pause", "Space"}}, "Press Space to continue"},
      {{{"Pause", "F5, P"}}, "Press F5 to continue"},
      {{{"Pause", "Mouse Right"}}, "Press Mouse Right to continue"},
      {{{"SteerLeft", "P"}}, "Press Pause to continue"},  // P taken from Pause's defaults
  };
  for (const Case &C : Cases) {
    TBindings Bindings;
    for (const auto &[Key, Value] : C.Lines) Bindings.ReadLine(Key, Value);
    Bindings.Resolve();
    EXPECT_EQ(TSystem::PausedSubText(&Bindings), C.Expected) << (C.Lines.empty() ? "defaults" : C.Lines[0].second);
  }
}

}  // namespace
