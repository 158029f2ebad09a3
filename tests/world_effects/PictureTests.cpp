// What the player sees of the effects, read back from a real frame: the ball's stencil
// shadows darken part of the picture (and only part), and sparks light up pixels.
#include "../world_system/GLTestWindow.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "options/KeltoOptions.h"
#include "platform/GL.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/ParticleSystems.h"

namespace {

constexpr int Width = 480, Height = 320;

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::string Config = std::filesystem::temp_directory_path() / "kelto-picture-test-config";
    std::filesystem::remove_all(Config);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Window = new TGLTestWindow(Width, Height, 8);
    Callback = new TKeltoCallback;
    System = new TSystem(Callback);
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1.5, 0.1, 300);
    glGetFloatv(GL_PROJECTION_MATRIX, System->ProjectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
  }
  static void TearDownTestSuite() {
    delete System;
    delete Callback;
    delete Window;
  }
  void SetUp() override {
    System->Restart(true);
    System->MenuShown = false;
    System->OverlayColour = {0, 0, 0, 0};
    System->Particles->Clear();
    // The ball hangs still near the wall, in full view of the camera.
    System->World.Ball.FPosition = Vec3Make(0, -7.5f, 0);
    System->World.Ball.FVelocity = Vec3Make(0, 0, 0);
  }

  // A frame as the game draws it, without the text overlay's messages. The tube takes the
  // colour the previous frame left current, so a first frame settles that.
  static std::vector<uint8_t> Frame() {
    System->Messages = std::make_unique<TOutputMessages>();
    System->Render();
    System->Render();
    glFinish();
    std::vector<uint8_t> Pixels(Width * Height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Pixels.data());
    return Pixels;
  }
  static int Brightness(const std::vector<uint8_t> &P, size_t Pixel) {
    return P[3 * Pixel] + P[3 * Pixel + 1] + P[3 * Pixel + 2];
  }

  static TGLTestWindow *Window;
  static TKeltoCallback *Callback;
  static TSystem *System;
};

TGLTestWindow *PictureTest::Window = nullptr;
TKeltoCallback *PictureTest::Callback = nullptr;
TSystem *PictureTest::System = nullptr;

TEST_F(PictureTest, StencilShadowsDarkenTheWallBehindTheBallOnly) {
  GLint StencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &StencilBits);
  ASSERT_GE(StencilBits, 1);
  SetOptionsConsole(nullptr);  // no window here to rebuild: switch the option alone
  GlobalOptions->SetStencilShadows(false);
  const std::vector<uint8_t> Plain = Frame();
  GlobalOptions->SetStencilShadows(true);
  const std::vector<uint8_t> WithShadows = Frame();
  GlobalOptions->SetStencilShadows(false);

  size_t Darker = 0, Brighter = 0;
  for (size_t I = 0; I < Plain.size() / 3; ++I) {
    const int Before = Brightness(Plain, I), After = Brightness(WithShadows, I);
    if (After < Before * 0.8 && Before > 30) ++Darker;
    if (After > Before + 6) ++Brighter;
  }
  const size_t All = Plain.size() / 3;
  EXPECT_GT(Darker, 200u) << "the shadow volumes darken the wall around the ball";
  EXPECT_LT(Darker, All / 2) << "a stencil buffer keeps the darkening to the shadows";
  EXPECT_EQ(Brighter, 0u);
}

TEST_F(PictureTest, SparksAppearAfterABounce) {
  const std::vector<uint8_t> Before = Frame();
  // A burst at the ball, as a wall hit throws it, then 60 ms of flight.
  System->Particles->EmitParticles(Vec3Make(0, 1, 0), Vec3Make(0, -8.5f, 0));
  System->Particles->Move(60);
  const std::vector<uint8_t> After = Frame();
  size_t Lit = 0;
  for (size_t I = 0; I < Before.size() / 3; ++I)
    if (Brightness(After, I) > Brightness(Before, I) + 30) ++Lit;
  EXPECT_GT(Lit, 100u);
}

}  // namespace
