// The game console on a real game system: property parsing against the game's state,
// the listing, camera position, level limits, the options reached through the target,
// and what an invalid or empty line does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "options/KeltoOptions.h"
#include "sim/Exceptions.h"
#include "sim/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/ParticleSystems.h"

namespace {

// Every test shares one window, callback and game system. SetUp clears only what the tests read
// back: the messages, the level and the game state.
class ConsoleTest : public ::testing::Test {
 protected:
  // Settings saved by an earlier run are removed, and SDL gets its dummy audio driver, before
  // anything is built. The window comes first so that GL calls in the system and in the tests have
  // a context.
  static void SetUpTestSuite() {
    static std::string Config = std::filesystem::temp_directory_path() / "kelto-console-test-config";
    std::filesystem::remove_all(Config);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Window = new TGLTestWindow(480, 320);
    Callback = new TKeltoCallback;
    System = new TSystem(Callback);
  }
  // Objects are deleted in reverse order: the system before the callback it was built with, and
  // the window last.
  static void TearDownTestSuite() {
    delete System;
    delete Callback;
    delete Window;
  }
  // A fresh message list means MessageCount and NewestMessage see only this test's output.
  // SetLevel(1) and Restart undo game state that earlier tests changed, such as level 7.
  void SetUp() override {
    System->Messages = std::make_unique<TOutputMessages>();
    System->SetLevel(1);
    System->Restart(true);
  }

  // Types a line into the console as the player would and returns the error the window
  // would show, or "".
  static std::string Type(const std::string &Line) {
    // The line is typed as key presses and submitted with a carriage return. A parse error escapes
    // KeyPress as Exception, and its text is returned in place of the window's error box.
    TKeltoExecutor &E = *System->Executor;
    E.Active = true;
    try {
      for (char C : Line) E.KeyPress(C);
      E.KeyPress('\r');
    } catch (const Exception &Error) {
      return Error.what();
    }
    return "";
  }
  // Message 0 is read as the newest, and "" stands for an empty list.
  static std::string NewestMessage() {
    return System->Messages->MessageCount() > 0 ? System->Messages->GetMessage(0) : "";
  }

  static TGLTestWindow *Window;
  static TKeltoCallback *Callback;
  static TSystem *System;
};

// These stay null until SetUpTestSuite builds the shared objects.
TGLTestWindow *ConsoleTest::Window = nullptr;
TKeltoCallback *ConsoleTest::Callback = nullptr;
TSystem *ConsoleTest::System = nullptr;

// The hook appends names the way the window would. It is cleared afterwards so later tests in the
// shared system do not list or see them. The expected text lists executor methods first, then
// properties alphabetically, then the hook's names in the order pushed.
TEST_F(ConsoleTest, HelpListsMethodsThenSortedPropertiesThenTheWindowsNames) {
  System->Executor->OnListCommands = [](TExecutor &, std::vector<std::string> &List) {
    for (const char *Name : {"Fullscreen", "Version", "OpenGLDriver", "Quit", "StencilBits"}) List.push_back(Name);
  };
  EXPECT_EQ(Type("Help"), "");
  System->Executor->OnListCommands = nullptr;
  const std::string Expected =
      "Possible commands:\r\n\r\n"
      "Reset\r\nCameraPos\r\nCredits\r\nHelp\r\nOpenGLVersion\r\nOpenGLExtensions\r\nAddMusicFile\r\n"
      "AutoMoveCamera\r\nCullFace\r\nEnergyLoss\r\nEnergyMean\r\nEnergyStdDev\r\nFadeTime\r\nFog\r\nLevel\r\n"
      "MultiTexture\r\nName\r\nNewParticles\r\nPaintBackground\r\nParticleMeanVelocity\r\n"
      "ParticleVelocityStdDev\r\nTag\r\nTimeFactor\r\nWireframe\r\n"
      "Fullscreen\r\nVersion\r\nOpenGLDriver\r\nQuit\r\nStencilBits\r\n";
  EXPECT_EQ(NewestMessage(), Expected);
}

// Each coordinate is printed with two decimals: 1.5 becomes 1.50 and 0 becomes 0.00.
TEST_F(ConsoleTest, CameraPosPrintsTwoDecimals) {
  System->World.Camera.Position = Vec3Make(1.5f, 0, -2.25f);
  Type("CameraPos");
  EXPECT_EQ(NewestMessage(), "(1.50, 0.00, -2.25)");
}

// Levels 0 and 100 are refused without an error or a message, so 7 stays in force.
TEST_F(ConsoleTest, LevelOutsideOneToNinetyNineChangesNothing) {
  Type("Level 7");
  EXPECT_EQ(System->World.Level, 7);
  Type("Level 0");
  Type("Level 100");
  EXPECT_EQ(System->World.Level, 7);
  EXPECT_EQ(System->Messages->MessageCount(), 0);
}

// Property names match in any case ("timefactor", "FOG"). 1e39 is above the largest float, about
// 3.4e38, so it is refused and TimeFactor keeps 1. A bare switch such as AutoMoveCamera sets true.
TEST_F(ConsoleTest, GameStateAndOpenGLSwitches) {
  Type("TimeFactor 2");
  EXPECT_EQ(System->World.TimeFactor, 2.0f);
  Type("timefactor 1");
  // Beyond a Single: refused, where it would have been stored as infinity.
  EXPECT_EQ(Type("TimeFactor 1e39"), "'1e39' is not a valid floating point value");
  EXPECT_EQ(System->World.TimeFactor, 1.0f);
  Type("AutoMoveCamera false");
  EXPECT_FALSE(System->World.AutoMoveCamera);
  Type("AutoMoveCamera");
  EXPECT_TRUE(System->World.AutoMoveCamera);

  // Fog is compared against its state before, since a bare "Fog" toggles it. An argument makes the
  // line invalid.
  const bool FogBefore = glIsEnabled(GL_FOG) == GL_TRUE;
  Type("Fog");
  EXPECT_NE(glIsEnabled(GL_FOG) == GL_TRUE, FogBefore);
  Type("FOG");
  EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, FogBefore);
  EXPECT_EQ(Type("Fog 1"), "Invalid parameter: 1");

  Type("Wireframe true");
  // GL_POLYGON_MODE returns two values, and only the first is checked.
  GLint Mode[2];
  glGetIntegerv(GL_POLYGON_MODE, Mode);
  EXPECT_EQ(Mode[0], GL_LINE);
  Type("Wireframe false");
  glGetIntegerv(GL_POLYGON_MODE, Mode);
  EXPECT_EQ(Mode[0], GL_FILL);

  // This driver names GL_ARB_multitexture: the flag can be cleared and set again.
  ASSERT_TRUE(kgl::HasExtension("GL_ARB_multitexture"));
  Type("MultiTexture false");
  EXPECT_FALSE(kgl::ARB_multitexture);
  Type("MultiTexture true");
  EXPECT_TRUE(kgl::ARB_multitexture);
}

// NewParticles 0 throws no sparks. A comma is accepted as the decimal separator. With spread 0 and
// normal (0, 0, 1), z = 0.002 * (1.2 - 1) = 0.0004. The last three lines put the tuning back for
// the later tests that share this system.
TEST_F(ConsoleTest, ParticleTuningFeedsTheNextBurst) {
  Type("NewParticles 0");
  const int32_t Before = System->Particles->Particles().Count;
  System->Particles->EmitParticles(Vec3Make(0, 0, 1), Vec3Make(0, 0, 0));
  EXPECT_EQ(System->Particles->Particles().Count, Before);
  Type("NewParticles 3");
  Type("ParticleVelocityStdDev 0");
  Type("ParticleMeanVelocity 0,002");  // not a number with '.' as the separator
  EXPECT_EQ(System->Executor->ParticleTuning().ParticleMeanVelocity, 0.002f);
  System->Particles->Clear();
  System->Particles->EmitParticles(Vec3Make(0, 0, 1), Vec3Make(0, 0, 0));
  ASSERT_EQ(System->Particles->Particles().Count, 3);
  EXPECT_NEAR(System->Particles->Particles().Items[2].Velocity.z, 0.0004f, 1e-9f);
  Type("EnergyLoss 0.5");
  EXPECT_EQ(System->World.EnergyLoss, 0.5f);
  Type("NewParticles 100");
  Type("ParticleVelocityStdDev 0.005");
  Type("EnergyLoss 0.2");
}

// A burst is bounded so that a collision cannot freeze the game or exhaust memory; the
// bound itself is accepted, and a refused value leaves the last one in force.
TEST_F(ConsoleTest, NewParticlesRefusesBurstsBeyondTheBound) {
  // The bound itself is accepted. Past it, decimal and '$' hexadecimal values alike parse and then
  // meet the bound's message, not a parse error, and 100 stays. A negative count is accepted and
  // throws nothing, like 0.
  const int32_t Max = TKeltoExecutor::MaxNewParticles;
  EXPECT_EQ(Type("NewParticles " + std::to_string(Max)), "");
  EXPECT_EQ(System->Executor->ParticleTuning().NewParticles, Max);
  Type("NewParticles 100");
  const std::string Refusal = "NewParticles must not exceed " + std::to_string(Max);
  for (const std::string &Arg : {std::to_string(Max + 1), std::string("2000000000"), std::string("$7FFFFFFF")}) {
    EXPECT_EQ(Type("NewParticles " + Arg), Refusal) << Arg;
    EXPECT_EQ(System->Executor->ParticleTuning().NewParticles, 100) << Arg;
  }
  EXPECT_EQ(Type("NewParticles -5"), "") << "none at all, as 0";
  System->Particles->Clear();
  System->Particles->EmitParticles(Vec3Make(0, 0, 1), Vec3Make(0, 0, 0));
  EXPECT_EQ(System->Particles->Particles().Count, 0);
  Type("NewParticles 100");
}

// Option names and their enum values are reached through the console too, matched in any case. An
// unknown enum value is an invalid parameter. The filtering is set back at the end.
TEST_F(ConsoleTest, OptionsAreReachedThroughTheTarget) {
  const bool Before = GlobalOptions->ShowFrameRate();
  Type("ShowFrameRate");
  EXPECT_NE(GlobalOptions->ShowFrameRate(), Before);
  Type("TextureFiltering TFNEAREST");
  EXPECT_EQ(GlobalOptions->TextureFiltering(), tfNearest);
  EXPECT_EQ(Type("ModelDetail mdHuge"), "Invalid parameter: mdHuge");
  Type("TextureFiltering tfMipMapLinear");
}

// Submitting any line closes the console. An empty line adds no message, a leading space makes the
// line invalid, and names that only the list hook supplied are not commands. Stray bytes before a
// command are reported, not thrown, while an integer of 5000 digits throws a parse error.
TEST_F(ConsoleTest, SubmittingClosesTheConsoleAndInvalidLinesAreReported) {
  Type("");
  EXPECT_FALSE(System->Executor->Active);
  EXPECT_EQ(System->Messages->MessageCount(), 0);

  Type(" Fog");
  EXPECT_FALSE(System->Executor->Active);
  EXPECT_EQ(NewestMessage(), "Invalid instruction: \" Fog\".");
  Type("Fullscreen");
  EXPECT_EQ(NewestMessage(), "Invalid instruction: \"Fullscreen\".");
  // Odd bytes, control characters and a huge number: reported or rejected, never fatal.
  EXPECT_EQ(Type(std::string("\x01\xff\x7f Level") + std::string(5000, '9')), "");
  EXPECT_EQ(Type("Level " + std::string(5000, '9')), "'" + std::string(5000, '9') + "' is not a valid integer value");
}

// Neither a missing file nor a missing argument produces an error or a message.
TEST_F(ConsoleTest, AddMusicFileIgnoresAMissingPathOrNone) {
  EXPECT_EQ(Type("AddMusicFile /no/such/file.mp3"), "");
  EXPECT_EQ(Type("AddMusicFile"), "");
  EXPECT_EQ(System->Messages->MessageCount(), 0);
}

// ShowingCredits is cleared again so the credits do not carry over into later tests.
TEST_F(ConsoleTest, ResetAndCreditsCommands) {
  System->MessageText = "You lost!";
  Type("Reset");
  EXPECT_FALSE(System->World.DemoMode);
  EXPECT_EQ(System->MessageText, "");
  Type("Credits");
  EXPECT_TRUE(System->ShowingCredits);
  EXPECT_FALSE(System->MenuShown);
  EXPECT_EQ(System->CreditsTime, 0);
  System->ShowingCredits = false;
}

// rfind(..., 0) == 0 checks only the prefix. Past index 20, just after the header's line break, no
// space appears: the extensions are split by line breaks, one per line.
TEST_F(ConsoleTest, OpenGLInformation) {
  Type("OpenGLVersion");
  EXPECT_EQ(NewestMessage().rfind("OpenGL information: \r\nVender: ", 0), 0u);
  Type("OpenGLExtensions");
  const std::string Text = NewestMessage();
  EXPECT_EQ(Text.rfind("OpenGL extensions: \r\n", 0), 0u);
  EXPECT_NE(Text.find("\r\nGL_ARB_multitexture\r\n"), std::string::npos);
  EXPECT_EQ(Text.find(' ', 20), std::string::npos);
}

}  // namespace
