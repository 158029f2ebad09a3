// The game's frames, pixel by pixel, against reference pictures: a change meant to draw the
// same picture faster must keep every scene below within 2 levels per channel on all but
// 0.5 % of the pixels. Each scene sets the world explicitly (ball, its orientation,
// paddles, camera, background phase, sparks from a seeded generator) and renders after no
// or a few short steps, so that changes to the simulation do not move what is drawn.
//
// KELTO_PICTURE_UPDATE=1 writes the references (tests/picture/references/) instead of
// comparing. A failing scene leaves NAME-actual.png and NAME-diff.png (differences
// magnified eight times) in picture-diffs/ under the current folder.
#include "../world_system/GLTestWindow.h"
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/NewGeometry.h"
#include "options/DisplayOptions.h"
#include "options/KeltoOptions.h"
#include "platform/GL.h"
#include "world/Background.h"
#include "sim/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/PaddleView.h"
#include "world/BallView.h"
#include "world/Lights.h"
#include "world/OutputMessages.h"
#include "sim/Paddle.h"
#include "world/ParticleSystems.h"
#include "world/Walls.h"
#include "engine/KeltoEngine.h"
#include "engine/ScaledPicture.h"

namespace {

constexpr int Width = 320, Height = 240;
constexpr int Tolerance = 2;              // levels per channel
constexpr double AllowedShare = 0.005;    // of the pixels beyond the tolerance

using TPicture = std::vector<uint8_t>;  // RGB rows, top row first

bool ReadPng(const std::string &Path, TPicture &Pixels, int W = Width, int H = Height) {
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return false;
  Image.format = PNG_FORMAT_RGB;
  if (Image.width != static_cast<png_uint_32>(W) || Image.height != static_cast<png_uint_32>(H)) {
    png_image_free(&Image);
    return false;
  }
  Pixels.assign(PNG_IMAGE_SIZE(Image), 0);
  return png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr) != 0;
}

void WritePng(const std::string &Path, const TPicture &Pixels, int W = Width, int H = Height) {
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = static_cast<png_uint_32>(W);
  Image.height = static_cast<png_uint_32>(H);
  Image.format = PNG_FORMAT_RGB;
  ASSERT_NE(png_image_write_to_file(&Image, Path.c_str(), 0, Pixels.data(), 0, nullptr), 0) << Path;
}

// A rotation by Angle about the unit axis (X, Y, Z), written out here so that the test
// does not depend on the game's own matrix helpers.
TMatrix4 Rotation(float X, float Y, float Z, float Angle) {
  const float c = std::cos(Angle), s = std::sin(Angle), t = 1 - c;
  return {t * X * X + c,     t * X * Y + s * Z, t * X * Z - s * Y, 0,
          t * X * Y - s * Z, t * Y * Y + c,     t * Y * Z + s * X, 0,
          t * X * Z + s * Y, t * Y * Z - s * X, t * Z * Z + c,     0,
          0,                 0,                 0,                 1};
}

// Fails unless Actual (W x H, top row first) keeps within the tolerance of the reference
// picture at Reference; leaves the pictures of a failure in picture-diffs/.
void CompareWithReference(const char *Name, const std::string &Reference, const TPicture &Actual, int W, int H) {
  TPicture Expected;
  ASSERT_TRUE(ReadPng(Reference, Expected, W, H)) << "no readable " << W << "x" << H << " reference " << Reference;

  TPicture Difference(Actual.size());
  size_t Off = 0, Changed = 0;
  int Largest = 0;
  for (size_t P = 0; P < Actual.size() / 3; ++P) {
    int Channel = 0;
    for (size_t C = 0; C < 3; ++C) {
      const int D = std::abs(Actual[3 * P + C] - Expected[3 * P + C]);
      Channel = std::max(Channel, D);
      Difference[3 * P + C] = static_cast<uint8_t>(std::min(255, 8 * D));
    }
    Largest = std::max(Largest, Channel);
    if (Channel > Tolerance) ++Off;
    if (Channel > 0) ++Changed;
  }
  std::printf("%s: %zu pixels differ, %zu by more than %d levels, largest difference %d\n", Name, Changed, Off,
              Tolerance, Largest);
  const size_t Allowed = static_cast<size_t>(AllowedShare * W * H);
  if (Off > Allowed) {
    std::filesystem::create_directories("picture-diffs");
    const std::string Base = (std::filesystem::current_path() / "picture-diffs" / Name).string();
    WritePng(Base + "-actual.png", Actual, W, H);
    WritePng(Base + "-diff.png", Difference, W, H);
    ADD_FAILURE() << Name << ": " << Off << " pixels differ by more than " << Tolerance
                  << " levels (at most " << Allowed << " may), largest difference " << Largest << "; see " << Base
                  << "-actual.png and -diff.png";
  }
}

struct TSettings {
  TModelDetail Detail = mdNormal;
  TTextureFiltering Filtering = tfMipMapLinear;
  bool StencilShadows = false;
  // The meshes uploaded again as OpenGL 1.1 display lists, as on a driver without buffer
  // objects; otherwise they must be in buffer objects (this driver has them).
  bool DisplayLists = false;
  bool operator==(const TSettings &) const = default;
};

enum class TStage {
  DemoMenu,        // behind the menu
  Play,            // menu hidden, texts of a decided point, a burst of sparks
  PlaySteps,       // Play, then three 10 ms updates
  FlaresOnly,      // both flare groups on a cleared frame, seen from 3 units in front of light 4
  BackgroundOnly,  // the background sheet on a cleared frame
  NoBackground,    // Play with the console's PaintBackground off
};

struct TScene {
  const char *Name;
  TSettings Settings;
  TStage Stage;
  const char *Reference = nullptr;  // the reference picture's name when not Name
};

void PrintTo(const TScene &Scene, std::ostream *Out) { *Out << Scene.Name; }

const TScene Scenes[] = {
    {"demo_menu", {}, TStage::DemoMenu},
    {"play", {}, TStage::Play},
    {"play_steps", {}, TStage::PlaySteps},
    {"stencil", {mdNormal, tfMipMapLinear, true}, TStage::Play},
    {"flares", {}, TStage::FlaresOnly},
    {"background", {}, TStage::BackgroundOnly},
    {"no_background", {}, TStage::NoBackground},
    {"low", {mdLow}, TStage::Play},
    {"high", {mdHigh}, TStage::Play},
    {"very_high", {mdVeryHigh}, TStage::Play},
    {"very_high_menu", {mdVeryHigh}, TStage::DemoMenu},
    {"very_high_stencil", {mdVeryHigh, tfMipMapLinear, true}, TStage::Play},
    {"linear", {mdNormal, tfLinear}, TStage::Play},
    {"nearest", {mdNormal, tfNearest}, TStage::Play},
    {"mipmap_nearest", {mdNormal, tfMipMapNearest}, TStage::Play},
    // The same pictures from display lists.
    {"demo_menu_display_lists", {mdNormal, tfMipMapLinear, false, true}, TStage::DemoMenu, "demo_menu"},
    {"very_high_display_lists", {mdVeryHigh, tfMipMapLinear, false, true}, TStage::Play, "very_high"},
    {"very_high_stencil_display_lists", {mdVeryHigh, tfMipMapLinear, true, true}, TStage::Play, "very_high_stencil"},
};

class PictureTestBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::string Config = std::filesystem::temp_directory_path() / "kelto-picture-regression-config";
    std::filesystem::remove_all(Config);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Window = new TGLTestWindow(Width, Height, 8);
    GLint StencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &StencilBits);
    ASSERT_GE(StencilBits, 1);
  }
  static void TearDownTestSuite() {
    System.reset();
    Callback.reset();
    delete Window;
  }

  // The game system built with these stored options; kept while the next scene asks for
  // the same ones (model detail and texture filtering take effect at construction only).
  static TSystem &SystemFor(const TSettings &Settings) {
    if (System == nullptr || !(Built == Settings)) {
      System.reset();
      {
        TKeltoOptions Options;
        Options.SetModelDetail(Settings.Detail);
        Options.SetTextureFiltering(Settings.Filtering);
        Options.SetSoundEnabled(false);
        Options.SetMusicEnabled(false);
        Options.SetStencilShadows(Settings.StencilShadows);
        Options.Save();
      }
      Callback = std::make_unique<TKeltoCallback>();
      System = std::make_unique<TSystem>(Callback.get());
      SetOptionsConsole(nullptr);  // no window to rebuild here
      Built = Settings;
      TTriangleMesh *const Meshes[] = {System->WallView->FTubeMesh.get(), System->WallView->FRingMesh.get(),
                                       System->BallView->FMesh.get(), System->PaddleViews[0]->FMesh.get(),
                                       System->PaddleViews[1]->FMesh.get()};
      if (Settings.DisplayLists) {
        // Cleared until the next system reads the context's extensions again. Only the
        // ball keeps its arrays: the others are filled again as their constructors do.
        kgl::BufferObjects = false;
        System->WallView->BuildMeshes();
        for (int I = 0; I < 2; ++I) {
          const TPaddle &Paddle = System->World.Paddles[I];
          TTriangleMesh &Mesh = *System->PaddleViews[I]->FMesh;
          TPaddleView::FillMesh(Mesh, I, Settings.Detail, Paddle.FRadius, Paddle.FHalfThickness);
          Mesh.Upload();
        }
        System->BallView->FMesh->Upload();
      }
      for (TTriangleMesh *Mesh : Meshes) {
        EXPECT_EQ(Mesh->FDisplayList != 0, Settings.DisplayLists);
        EXPECT_EQ(Mesh->FVertexBuffer != 0, !Settings.DisplayLists);
      }
    }
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1.5, 0.1, 300);
    glGetFloatv(GL_PROJECTION_MATRIX, System->ProjectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
    return *System;
  }

  // The world of every scene, set field by field.
  static void SetWorld(TSystem &S, bool Menu) {
    S.Restart(true);
    S.MenuShown = Menu;
    S.Executor->Active = false;
    if (S.Executor->PaintBackground() == false) S.Executor->ExecuteLine("PaintBackground");
    S.Messages = std::make_unique<TOutputMessages>();
    S.MessageText = "You won!";
    S.SubText = "Press space";
    S.OverlayColour = {0, 0, 0, 0};
    S.FadePhase = -1.3f;
    S.Background->FPhase = -0.9f;
    S.Particles->Clear();
    TBall &Ball = S.World.Ball;
    Ball.FPosition = Vec3Make(2.0f, -4.0f, -11.5f);
    Ball.FVelocity = Vec3Make(0.002f, 0.001f, 0.003f);
    Ball.FSpin = Vec3Make(0, 0, 0);
    Ball.FOrientation = Rotation(0.26726124f, 0.53452248f, 0.80178373f, 0.7f);
    for (int I = 0; I < 2; ++I) {
      TPaddle &Paddle = S.World.Paddles[I];
      Paddle.ComputerControlled = false;
      Paddle.FVelocity = Vec3Make(0, 0, 0);
    }
    S.World.Paddles[0].FPosition = Vec3Make(1.0f, 2.0f, -10.0f);
    S.World.Paddles[0].FAngle = 0.4f;
    S.World.Paddles[1].FPosition = Vec3Make(-2.5f, 1.5f, 10.0f);
    S.World.Paddles[1].FAngle = 1.1f;
  }

  static void Burst(TSystem &S) {
    S.Particles->Random().Seed = 20261214;
    S.Particles->EmitParticles(Vec3Make(0, 1, 0), Vec3Make(2.0f, -5.0f, -11.5f));
    S.Particles->Move(40);
  }

  // The bottom-left W x H pixels of the window, top row first.
  static TPicture ReadFrame(int W = Width, int H = Height) {
    glFinish();
    TPicture Rows(static_cast<size_t>(W) * H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, Rows.data());
    TPicture Pixels(Rows.size());  // OpenGL's rows run bottom up
    for (int Y = 0; Y < H; ++Y) std::copy_n(&Rows[(H - 1 - Y) * W * 3], W * 3, &Pixels[Y * W * 3]);
    return Pixels;
  }

  static TPicture Draw(const TScene &Scene) {
    TSystem &S = SystemFor(Scene.Settings);
    SetWorld(S, Scene.Stage == TStage::DemoMenu);
    switch (Scene.Stage) {
      case TStage::DemoMenu:
      case TStage::Play:
        Burst(S);
        break;
      case TStage::PlaySteps:
        Burst(S);
        for (int I = 0; I < 3; ++I) S.Update(10);
        break;
      case TStage::NoBackground:
        S.Executor->ExecuteLine("PaintBackground");
        break;
      case TStage::FlaresOnly:
      case TStage::BackgroundOnly:
        if (Scene.Stage == TStage::FlaresOnly) {
          // Looking along -x at light 4 (-9.5, 0, -11), screen up +y.
          S.World.Camera.Position = Vec3Make(-6.5f, 0.3f, -10.6f);
          S.World.Camera.Back = Vec3Make(1, 0, 0);
          S.World.Camera.Up = Vec3Make(0, 1, 0);
          S.World.Camera.Right = Vec3Make(0, 0, -1);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        S.World.Camera.GetViewMatrix(S.ViewMatrix);
        glLoadMatrixf(S.ViewMatrix.data());
        if (Scene.Stage == TStage::FlaresOnly) {
          S.Lights->RenderFlares(0);
          S.Lights->RenderFlares(1);
        } else {
          S.Background->Render();
        }
        return ReadFrame();
    }
    // The tube takes the colour the previous frame left current: a first frame settles it.
    S.Render();
    S.Render();
    return ReadFrame();
  }

  static TGLTestWindow *Window;
  static std::unique_ptr<TKeltoCallback> Callback;
  static std::unique_ptr<TSystem> System;
  static TSettings Built;
};

TGLTestWindow *PictureTestBase::Window = nullptr;
std::unique_ptr<TKeltoCallback> PictureTestBase::Callback;
std::unique_ptr<TSystem> PictureTestBase::System;
TSettings PictureTestBase::Built;

class PictureRegression : public PictureTestBase, public ::testing::WithParamInterface<TScene> {};

TEST_P(PictureRegression, FrameMatchesReference) {
  const TScene &Scene = GetParam();
  const TPicture Actual = Draw(Scene);
  const std::string Reference = std::string(KELTO_PICTURE_REFERENCES) + "/" +
                                (Scene.Reference != nullptr ? Scene.Reference : Scene.Name) + ".png";
  if (const char *Update = std::getenv("KELTO_PICTURE_UPDATE"); Update != nullptr && std::string(Update) == "1") {
    if (Scene.Reference != nullptr) GTEST_SKIP() << "shares " << Reference;
    WritePng(Reference, Actual);
    GTEST_SKIP() << "wrote " << Reference;
  }
  CompareWithReference(Scene.Name, Reference, Actual, Width, Height);
}

// Where a world point lands in a picture (column, row from the top); false behind the eye.
bool ScreenPoint(const TSystem &S, const TVector3 &Q, int &X, int &Y) {
  const TVector4 Eye = Vec4Transform(Vec4FromVec3(Q, 1), S.ViewMatrix);
  const TVector4 Clip = Vec4Transform(Eye, S.ProjectionMatrix);
  if (Clip.w <= 0) return false;
  X = static_cast<int>((Clip.x / Clip.w + 1) / 2 * Width);
  Y = static_cast<int>((1 - Clip.y / Clip.w) / 2 * Height);
  return true;
}

// The brightest channel within Radius pixels of (X, Y).
int Brightest(const TPicture &P, int X, int Y, int Radius) {
  int Result = 0;
  for (int Row = std::max(0, Y - Radius); Row <= std::min(Height - 1, Y + Radius); ++Row)
    for (int Column = std::max(0, X - Radius); Column <= std::min(Width - 1, X + Radius); ++Column)
      for (int C = 0; C < 3; ++C) Result = std::max<int>(Result, P[(Row * Width + Column) * 3 + C]);
  return Result;
}

using PictureEffects = PictureTestBase;

TEST_F(PictureEffects, EachFlareGroupLightsUpItsOwnThreeLights) {
  TSystem &S = SystemFor({});
  SetWorld(S, false);
  S.World.Camera.GetViewMatrix(S.ViewMatrix);
  for (uint8_t Group = 0; Group < 2; ++Group) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadMatrixf(S.ViewMatrix.data());
    S.Lights->RenderFlares(Group);
    const TPicture Picture = ReadFrame();
    int Seen = 0;
    for (int Light = 0; Light < TLights::LightCount(); ++Light) {
      TVector4 L;
      S.Lights->GetLight(Light, L);
      int X = 0, Y = 0;
      if (!ScreenPoint(S, Vec3Make(L.x, L.y, L.z), X, Y) || X < 2 || Y < 2 || X >= Width - 2 || Y >= Height - 2)
        continue;
      ++Seen;
      const bool Drawn = Light / 3 == Group;
      if (Drawn)
        EXPECT_GT(Brightest(Picture, X, Y, 2), 40) << "group " << int(Group) << ", light " << Light;
      else
        EXPECT_LT(Brightest(Picture, X, Y, 2), 3) << "group " << int(Group) << ", light " << Light;
    }
    EXPECT_GE(Seen, 4) << "the camera sees most lights";
  }
}

TEST_F(PictureEffects, BackgroundFillsTheFarOpeningOnlyWhilePainted) {
  TSystem &S = SystemFor({});
  SetWorld(S, false);
  S.Render();
  const TPicture Painted = ReadFrame();
  S.Executor->ExecuteLine("PaintBackground");
  ASSERT_FALSE(S.Executor->PaintBackground());
  S.Render();
  const TPicture Bare = ReadFrame();
  S.Executor->ExecuteLine("PaintBackground");
  // A point just beyond the far opening, off the far paddle.
  int X = 0, Y = 0;
  ASSERT_TRUE(ScreenPoint(S, Vec3Make(4.0f, -5.0f, 20.0f), X, Y));
  EXPECT_EQ(Brightest(Bare, X, Y, 3), 0) << "the clear colour shows through";
  EXPECT_GT(Brightest(Painted, X, Y, 3), 20) << "the nebula shows through";
  size_t Changed = 0;
  for (size_t P = 0; P < Painted.size(); ++P) Changed += Painted[P] != Bare[P];
  EXPECT_GT(Changed, Painted.size() / 20);
}

TEST_F(PictureEffects, BackgroundCutToItsBoxesDrawsTheSameFrame) {
  TSystem &S = SystemFor({});
  SetWorld(S, false);
  struct TView {
    const char *Name;
    TVector3 Position, Back, Right, Up;
    bool Cut;  // whether the boxes are bounded there
  };
  const TVector3 Up = Vec3Make(0, 1, 0);
  const TVector3 LookFar = Vec3Make(0, 0, -1), LookNear = Vec3Make(0, 0, 1), LookX = Vec3Make(-1, 0, 0);
  const TVector3 RightFar = Vec3Make(-1, 0, 0), RightNear = Vec3Make(1, 0, 0), RightX = Vec3Make(0, 0, 1);
  const TView Views[] = {
      {"the game's start", S.World.Camera.Position, S.World.Camera.Back, S.World.Camera.Right, S.World.Camera.Up, true},
      {"far before the near end", Vec3Make(0, 0, -60), LookFar, RightFar, Up, true},
      {"just before the near end, off the axis", Vec3Make(5, -3, -14), LookFar, RightFar, Up, true},
      {"inside, looking down the tube", Vec3Make(1, 2, -5), LookFar, RightFar, Up, true},
      {"inside, looking back out", Vec3Make(-2, 1, 6), LookNear, RightNear, Up, true},
      {"inside, looking at the wall", Vec3Make(0, 0, 0), LookX, RightX, Up, true},
      {"inside, against the wall", Vec3Make(9.95f, 0, 0), LookFar, RightFar, Up, false},
      {"before the near end, looking across", Vec3Make(0, 0, -20), LookX, RightX, Up, false},
      {"beyond the far end", Vec3Make(0, 0, 30), LookNear, RightNear, Up, false},
  };
  const auto Frame = [&](const TView &View, bool Cut) {
    S.World.Camera.Position = View.Position;
    S.World.Camera.Back = View.Back;
    S.World.Camera.Right = View.Right;
    S.World.Camera.Up = View.Up;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    S.World.Camera.GetViewMatrix(S.ViewMatrix);
    glLoadMatrixf(S.ViewMatrix.data());
    glColor3f(1, 1, 1);  // the tube takes the current colour
    S.WallView->Render(S.World.Ball, *S.Lights);
    std::vector<TWindowBox> Boxes;
    const bool Bounded = BackgroundBoxes(S.World.Wall, S.World.Camera, Boxes);
    EXPECT_EQ(Bounded, View.Cut);
    size_t Area = 0;
    if (Cut && Bounded) {
      glEnable(GL_SCISSOR_TEST);
      for (const TWindowBox &Box : Boxes) {
        Area += static_cast<size_t>(std::max(0, Box[2])) * static_cast<size_t>(std::max(0, Box[3]));
        glScissor(Box[0], Box[1], Box[2], Box[3]);
        S.Background->Render();
      }
      glDisable(GL_SCISSOR_TEST);
      // At the game's own start the boxes leave most of the view out.
      if (&View == &Views[0]) {
        EXPECT_LT(Area, static_cast<size_t>(Width * Height / 2));
      }
    } else {
      S.Background->Render();
    }
    return ReadFrame();
  };
  for (const TView &View : Views) {
    SCOPED_TRACE(View.Name);
    const TPicture Whole = Frame(View, false);
    const TPicture Cut = Frame(View, true);
    size_t Differ = 0;
    for (size_t P = 0; P < Whole.size(); ++P) Differ += Whole[P] != Cut[P];
    EXPECT_EQ(Differ, 0u);
  }
}

// The picture drawn at a stored size off screen and scaled to a screen of other proportions
// with black bars, as the desktop's fullscreen shows it; and the window's own proportions.
class ScaledPictures : public PictureTestBase {
 protected:
  static constexpr int PictureWidth = 160, PictureHeight = 120;  // the stored size, 4:3

  // The play scene drawn with the given viewport and projection into what is bound.
  static void DrawPlay(TSystem &S, int ViewportWidth, int ViewportHeight, double Aspect) {
    glViewport(0, 0, ViewportWidth, ViewportHeight);
    LoadScreenProjection(Aspect);
    glGetFloatv(GL_PROJECTION_MATRIX, S.ProjectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
    SetWorld(S, false);
    Burst(S);
    S.Render();
    S.Render();
  }
  static void RestoreView(TSystem &S) {
    glViewport(0, 0, Width, Height);
    LoadScreenProjection(1.5);
    glGetFloatv(GL_PROJECTION_MATRIX, S.ProjectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
  }
};

TEST_F(ScaledPictures, LetterboxedOnWideAndSquareScreensKeepsTheProportions) {
  TSystem &S = SystemFor({});
  ASSERT_TRUE(kgl::FramebufferObjects) << "this driver has framebuffer objects";
  // The same scene drawn straight at the stored size: what the scaled picture must show.
  DrawPlay(S, PictureWidth, PictureHeight, 1.5);
  const TPicture Straight = ReadFrame(PictureWidth, PictureHeight);

  const std::unique_ptr<TScaledPicture> Target = TScaledPicture::Create(PictureWidth, PictureHeight, false);
  ASSERT_NE(Target, nullptr);
  struct TScreen {
    const char *Name;
    int W, H;
    const char *File;  // KELTO_PICTURE_KEEP set: the shown screen is kept as letterbox-File.png
  };
  // Screens inside the test window; the picture window's pixels beyond them are not looked at.
  for (const TScreen &Screen : {TScreen{"16:9", 320, 180, "16x9"}, TScreen{"4:3", 320, 240, "4x3"},
                               TScreen{"21:9", 315, 135, "21x9"}}) {
    SCOPED_TRACE(Screen.Name);
    const TPictureLayout L = LayoutPicture({Screen.W, Screen.H, PictureWidth, PictureHeight, true, false, true});
    ASSERT_TRUE(L.Offscreen);
    EXPECT_EQ(L.Height, Screen.H);
    EXPECT_NEAR(static_cast<double>(L.Width) / L.Height, 4.0 / 3, 0.01);
    Target->Bind();
    DrawPlay(S, PictureWidth, PictureHeight, 1.5);
    Target->Present(Screen.W, Screen.H, L.X, L.Y, L.Width, L.Height);
    const TPicture Shown = ReadFrame(Screen.W, Screen.H);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Outside the picture: black, exactly. Rows of Shown run top down.
    size_t Lit = 0, BarPixels = 0;
    for (int Y = 0; Y < Screen.H; ++Y)
      for (int X = 0; X < Screen.W; ++X) {
        const int GLY = Screen.H - 1 - Y;
        if (X >= L.X && X < L.X + L.Width && GLY >= L.Y && GLY < L.Y + L.Height) continue;
        ++BarPixels;
        for (int C = 0; C < 3; ++C) Lit += Shown[(Y * Screen.W + X) * 3 + C] != 0;
      }
    EXPECT_EQ(Lit, 0u) << "of " << BarPixels << " bar pixels";
    EXPECT_EQ(BarPixels, static_cast<size_t>(Screen.W - L.Width) * Screen.H);

    // Inside: the straight picture, scaled. Each stored pixel's centre is looked up where it
    // lands; linear filtering blends neighbours, so edges may differ, most pixels must not.
    size_t Far = 0;
    for (int Y = 0; Y < PictureHeight; ++Y)
      for (int X = 0; X < PictureWidth; ++X) {
        const int SX = L.X + static_cast<int>((X + 0.5) * L.Width / PictureWidth);
        const int SY = (Screen.H - L.Y - L.Height) + static_cast<int>((Y + 0.5) * L.Height / PictureHeight);
        int Largest = 0;
        for (int C = 0; C < 3; ++C)
          Largest = std::max(Largest, std::abs(Shown[(SY * Screen.W + SX) * 3 + C] -
                                               Straight[(Y * PictureWidth + X) * 3 + C]));
        Far += Largest > 48;
      }
    EXPECT_LT(Far, static_cast<size_t>(PictureWidth * PictureHeight / 20)) << "pixels far from the straight picture";
    if (std::getenv("KELTO_PICTURE_KEEP") != nullptr)
      WritePng(std::string("letterbox-") + Screen.File + ".png", Shown, Screen.W, Screen.H);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  RestoreView(S);
}

class ScreenShapes : public ScaledPictures {
 protected:
  // The far opening's width to height as the screen shows it, from what the background changes:
  // the nebula shows only through the far opening. Layout is drawn as the game window does.
  double FarOpeningProportions(TSystem &S, int ScreenWidth, int ScreenHeight, const TPictureLayout &L) {
    const auto Shown = [&] {
      glViewport(0, 0, ScreenWidth, ScreenHeight);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      std::unique_ptr<TScaledPicture> Target;
      if (L.Offscreen) {
        Target = TScaledPicture::Create(L.TargetWidth, L.TargetHeight, false);
        if (Target == nullptr) return TPicture();
        Target->Bind();
      }
      glViewport(L.Offscreen ? 0 : L.X, L.Offscreen ? 0 : L.Y, L.TargetWidth, L.TargetHeight);
      LoadScreenProjection(L.Aspect);
      glGetFloatv(GL_PROJECTION_MATRIX, S.ProjectionMatrix.data());
      glMatrixMode(GL_MODELVIEW);
      S.Render();
      S.Render();
      if (Target) Target->Present(ScreenWidth, ScreenHeight, L.X, L.Y, L.Width, L.Height);
      glFinish();
      TPicture Rows(static_cast<size_t>(ScreenWidth) * ScreenHeight * 3);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, ScreenWidth, ScreenHeight, GL_RGB, GL_UNSIGNED_BYTE, Rows.data());
      return Rows;
    };
    // On the tube's axis behind its near end, looking along it: the near opening lies
    // outside every view, the far one (radius 10, 33 units away) in the middle of it. The
    // ball is out of sight behind the camera.
    SetWorld(S, false);
    S.MessageText = S.SubText = "";
    S.World.Camera.Position = Vec3Make(0, 0, -20);
    S.World.Camera.Back = Vec3Make(0, 0, -1);
    S.World.Camera.Up = Vec3Make(0, 1, 0);
    S.World.Camera.Right = Vec3Make(-1, 0, 0);
    S.World.Ball.FPosition = Vec3Make(0, 0, -30);
    const TPicture Painted = Shown();
    S.Executor->ExecuteLine("PaintBackground");
    const TPicture Bare = Shown();
    S.Executor->ExecuteLine("PaintBackground");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (Painted.empty() || Bare.empty()) return 0;
    // The pixels the nebula changes, connected to the screen's middle: the far opening.
    const auto Changed = [&](int X, int Y) {
      for (int C = 0; C < 3; ++C)
        if (Painted[(Y * ScreenWidth + X) * 3 + C] != Bare[(Y * ScreenWidth + X) * 3 + C]) return true;
      return false;
    };
    int Left = ScreenWidth, Right = -1, Bottom = ScreenHeight, Top = -1;
    std::vector<bool> Seen(static_cast<size_t>(ScreenWidth) * ScreenHeight);
    std::vector<std::pair<int, int>> Open{{ScreenWidth / 2, ScreenHeight / 2}};
    while (!Open.empty()) {
      const auto [X, Y] = Open.back();
      Open.pop_back();
      if (X < 0 || Y < 0 || X >= ScreenWidth || Y >= ScreenHeight || Seen[Y * ScreenWidth + X] || !Changed(X, Y))
        continue;
      Seen[Y * ScreenWidth + X] = true;
      Left = std::min(Left, X);
      Right = std::max(Right, X);
      Bottom = std::min(Bottom, Y);
      Top = std::max(Top, Y);
      for (const auto &[DX, DY] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        Open.emplace_back(X + DX, Y + DY);
    }
    if (Right < Left || Top < Bottom) return 0;
    if (std::getenv("KELTO_PICTURE_KEEP") != nullptr) {
      TPicture TopDown(Painted.size());  // glReadPixels' rows run bottom up
      for (int Y = 0; Y < ScreenHeight; ++Y)
        std::copy_n(&Painted[(ScreenHeight - 1 - Y) * ScreenWidth * 3], ScreenWidth * 3, &TopDown[Y * ScreenWidth * 3]);
      WritePng("far-opening-" + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) +
                   (L.Offscreen ? "-scaled.png" : ".png"),
               TopDown, ScreenWidth, ScreenHeight);
    }
    return static_cast<double>(Right - Left + 1) / (Top - Bottom + 1);
  }
};

// On every screen shape: "Desktop" shows the far opening in its true proportions, filling the
// screen (hor+); the stored 4:3 picture of an exclusive mode the display refused shows it as the
// design's picture does, scaled as a whole between bars. Neither stretches it with the screen.
TEST_F(ScreenShapes, DesktopAndARefusedModeSwitchKeepTheProportionsOnEveryScreen) {
  TSystem &S = SystemFor({});
  ASSERT_TRUE(kgl::FramebufferObjects);
  // The true proportions: a square picture with a square projection.
  const double True = FarOpeningProportions(S, 200, 200, LayoutPicture({200, 200, 200, 200, false, true, true}));
  ASSERT_GT(True, 0.5);
  // The design's picture: 4:3 with its fixed aspect of 1.5, drawn straight.
  const double Design =
      FarOpeningProportions(S, PictureWidth, PictureHeight, LayoutPicture({PictureWidth, PictureHeight, PictureWidth,
                                                                           PictureHeight, false, false, true}));
  EXPECT_NEAR(Design / True, (4.0 / 3) / 1.5, 0.05);

  TDisplayOptions Desktop;
  Desktop.SetDesktopResolution(true);
  TDisplayOptions Exclusive;  // the mode switch asked for and refused: the scaled fullscreen
  Exclusive.SetExclusiveFullscreen(true);
  struct TScreen {
    const char *Name;
    int W, H;
  };
  for (const TScreen &Screen : {TScreen{"16:9", 320, 180}, TScreen{"21:9", 315, 135}, TScreen{"16:10", 320, 200},
                                TScreen{"4:3", 320, 240}, TScreen{"5:4", 300, 240}}) {
    SCOPED_TRACE(Screen.Name);
    // Desktop: drawn at the screen's own size (the stored size plays no part).
    const TPictureLayout Own = LayoutPicture({Screen.W, Screen.H, Screen.W, Screen.H, true,
                                              Desktop.OwnProportions(PictureWidth, PictureHeight), true});
    EXPECT_EQ(Own.Width, Screen.W) << "Desktop fills the screen";
    EXPECT_EQ(Own.Height, Screen.H);
    EXPECT_NEAR(FarOpeningProportions(S, Screen.W, Screen.H, Own) / True, 1.0, 0.05) << "Desktop";
    // The refused mode switch: the stored 4:3 picture, scaled with its proportions.
    const TPictureLayout Scaled = LayoutPicture({Screen.W, Screen.H, PictureWidth, PictureHeight, true,
                                                 Exclusive.OwnProportions(PictureWidth, PictureHeight), true});
    EXPECT_NEAR(FarOpeningProportions(S, Screen.W, Screen.H, Scaled) / Design, 1.0, 0.05) << "refused mode switch";
  }
  RestoreView(S);
}

TEST_F(ScaledPictures, WindowProportionsAtSixteenToNineMatchTheirReference) {
  constexpr int W = 320, H = 180;
  TSystem &S = SystemFor({});
  DrawPlay(S, W, H, static_cast<double>(W) / H);
  const TPicture Actual = ReadFrame(W, H);
  RestoreView(S);
  const std::string Reference = std::string(KELTO_PICTURE_REFERENCES) + "/window_proportions_16x9.png";
  if (const char *Update = std::getenv("KELTO_PICTURE_UPDATE"); Update != nullptr && std::string(Update) == "1") {
    WritePng(Reference, Actual, W, H);
    GTEST_SKIP() << "wrote " << Reference;
  }
  CompareWithReference("window_proportions_16x9", Reference, Actual, W, H);
}

// A window narrower than the design, with its own proportions: the overlay shrinks to keep
// its longest line whole, at some distance from both sides.
TEST_F(ScaledPictures, WindowProportionsNarrowerThanTheDesignKeepTheTextOnScreen) {
  TSystem &S = SystemFor({});
  for (const auto &[W, H] : {std::pair{160, 160}, std::pair{160, 120}}) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    const auto DrawWith = [&, W = W, H = H](const char *Sub) {
      glViewport(0, 0, W, H);
      LoadScreenProjection(static_cast<double>(W) / H);
      glGetFloatv(GL_PROJECTION_MATRIX, S.ProjectionMatrix.data());
      glMatrixMode(GL_MODELVIEW);
      SetWorld(S, false);
      S.MessageText = "You lost!";
      S.SubText = Sub;
      S.Render();
      S.Render();
      return ReadFrame(W, H);
    };
    const TPicture With = DrawWith("Press space to continue");
    const TPicture Without = DrawWith("");
    int Left = W, Right = -1;  // the columns the line touches
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X)
        for (int C = 0; C < 3; ++C)
          if (With[(Y * W + X) * 3 + C] != Without[(Y * W + X) * 3 + C]) {
            Left = std::min(Left, X);
            Right = std::max(Right, X);
          }
    ASSERT_LE(Left, Right) << "the line shows";
    EXPECT_GT(Left, 2);
    EXPECT_LT(Right, W - 3);
  }
  RestoreView(S);
}

// A match's picture: player one's end and player two's, side by side in a window at least
// twice as wide as tall, else one above the other; the overlay once over the whole.
TEST_F(ScaledPictures, SplitScreenShowsEachPlayersEnd) {
  TSystem &S = SystemFor({});
  struct TSplit {
    const char *Name;
    int W, H;
    bool SideBySide;
  };
  for (const TSplit &Split : {TSplit{"split_side_by_side", 320, 120, true}, TSplit{"split_stacked", 320, 240, false}}) {
    SCOPED_TRACE(Split.Name);
    const double Aspect = static_cast<double>(Split.W) / Split.H;
    const int HalfW = Split.SideBySide ? Split.W / 2 : Split.W, HalfH = Split.SideBySide ? Split.H : Split.H / 2;
    const double HalfAspect = Split.SideBySide ? Aspect / 2 : Aspect * 2;

    // Player one's end alone, drawn as one player sees the world in a window of a half's
    // size: with no title the overlay only shows the score at the top right.
    S.World.TwoPlayers = false;
    DrawPlay(S, HalfW, HalfH, HalfAspect);
    S.MessageText.clear();
    S.SubText.clear();
    S.Render();
    const TPicture Alone = ReadFrame(HalfW, HalfH);
    if (std::getenv("KELTO_PICTURE_KEEP") != nullptr) WritePng(std::string(Split.Name) + "-alone.png", Alone, HalfW, HalfH);

    glViewport(0, 0, Split.W, Split.H);
    LoadScreenProjection(Aspect);
    glGetFloatv(GL_PROJECTION_MATRIX, S.ProjectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
    S.World.TwoPlayers = true;
    S.MessageText.clear();
    S.SubText.clear();
    S.Render();
    const TPicture Actual = ReadFrame(Split.W, Split.H);
    S.World.TwoPlayers = false;
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Player one's half (left, or the top: rows of Actual run top down) is that picture, but
    // for the score's corner. The wall's shading may differ by a few levels, nothing more.
    size_t Differ = 0, Looked = 0;
    for (int Y = HalfH / 4; Y < HalfH; ++Y)
      for (int X = 0; X < HalfW * 3 / 4; ++X) {
        ++Looked;
        int Largest = 0;
        for (int C = 0; C < 3; ++C)
          Largest = std::max(Largest, std::abs(Actual[(Y * Split.W + X) * 3 + C] - Alone[(Y * HalfW + X) * 3 + C]));
        Differ += Largest > 24;
      }
    EXPECT_LT(Differ, Looked / 100) << "of " << Looked;
    // Player two's half is another picture: the world from the far end.
    const int X2 = Split.SideBySide ? HalfW : 0, Y2 = Split.SideBySide ? 0 : Split.H - HalfH;
    size_t Same = 0;
    for (int Y = HalfH / 4; Y < HalfH; ++Y)
      for (int X = 0; X < HalfW * 3 / 4; ++X)
        Same += Actual[((Y2 + Y) * Split.W + X2 + X) * 3] == Alone[(Y * HalfW + X) * 3];
    EXPECT_LT(Same, static_cast<size_t>(HalfW * HalfH / 2));

    const std::string Reference = std::string(KELTO_PICTURE_REFERENCES) + "/" + Split.Name + ".png";
    if (const char *Update = std::getenv("KELTO_PICTURE_UPDATE"); Update != nullptr && std::string(Update) == "1") {
      WritePng(Reference, Actual, Split.W, Split.H);
      continue;
    }
    CompareWithReference(Split.Name, Reference, Actual, Split.W, Split.H);
  }
  RestoreView(S);
}

INSTANTIATE_TEST_SUITE_P(Scenes, PictureRegression, ::testing::ValuesIn(Scenes),
                         [](const ::testing::TestParamInfo<TScene> &Info) { return std::string(Info.param.Name); });

}  // namespace
