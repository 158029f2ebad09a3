// Scene rendering: the world in its fixed order, the full-screen tints, the overlay and
// the collection of OpenGL errors.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ScaledPicture.h"
#include "options/KeltoOptions.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "world/Background.h"
#include "world/BallView.h"
#include "world/KeltoSystems.h"
#include "world/Lights.h"
#include "world/OutputMessages.h"
#include "world/PaddleView.h"
#include "world/ParticleSystems.h"
#include "world/Walls.h"

namespace {

// The design's width-to-height ratio; the overlay is laid out for it.
constexpr float DesignAspect = 1.5f;

// The projection's width-to-height ratio (the design's before the first resize).
float ViewAspect(const TMatrix4 &Projection) {
  const float Aspect = Projection[5] / Projection[0];
  return std::isfinite(Aspect) && Aspect > 0 ? Aspect : DesignAspect;
}

// Player two's view: the camera turned half round the picture's vertical, the world's x
// axis, so that it stands beyond the far end looking back along -z with the same up.
TVector3 FromFarEnd(const TVector3 &V) { return Vec3Make(V.x, -V.y, -V.z); }

}  // namespace

void TSystem::Render() {
  *Camera = World.Camera;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::array<GLint, 4> Viewport{};
  glGetIntegerv(GL_VIEWPORT, Viewport.data());
  if (World.TwoPlayers && SoleView == 1)
    RenderFromFarEnd();
  else if (World.TwoPlayers && SoleView < 0 && Viewport[2] >= 2 && Viewport[3] >= 2)
    RenderSplit({Viewport[0], Viewport[1], Viewport[2], Viewport[3]});
  else
    RenderScene();

  static constexpr std::array<float, 4> NoTint = {0, 0, 0, 0};
  if (std::memcmp(OverlayColour.data(), NoTint.data(), sizeof NoTint) != 0) DrawTintQuad(OverlayColour);
  // A paused point is dimmed like the menu, once when both show.
  if (MenuShown || Paused) DrawTintQuad({0.3f, 0.3f, 0.3f, 0.5f});
  // A window narrower than the design with its own proportions would cut the text at its
  // sides: the overlay shrinks as a whole until the design's width fits. At the design's
  // proportions or wider nothing changes.
  const float Fit = ViewAspect(ProjectionMatrix) / DesignAspect;
  if (Fit < 1) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glScalef(Fit, Fit, 1);
    glMatrixMode(GL_MODELVIEW);
  }
  DrawOverlay();
  if (Fit < 1) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  ReportGLErrors();
}

// Player one's end on the left (or at the top), player two's on the right (or below): side
// by side once the window is at least twice as wide as tall, so that each half keeps about
// the design's shape, else one above the other. Each half's projection keeps the whole
// picture's pixel proportions; the whole viewport and projection are back afterwards, and
// ViewMatrix is player one's.
void TSystem::RenderSplit(const std::array<int, 4> &Viewport) {
  const auto [X, Y, W, H] = Viewport;
  TMatrix4 Projection{};
  glGetFloatv(GL_PROJECTION_MATRIX, Projection.data());
  const float Aspect = ViewAspect(Projection);
  const bool SideBySide = W >= 2 * H;
  // {x, y, width, height} of player one's half, then player two's.
  const std::array<std::array<int, 4>, 2> Halves =
      SideBySide ? std::array<std::array<int, 4>, 2>{{{X, Y, W / 2, H}, {X + W / 2, Y, W - W / 2, H}}}
                 : std::array<std::array<int, 4>, 2>{{{X, Y + H / 2, W, H - H / 2}, {X, Y, W, H / 2}}};
  const float HalfAspect = SideBySide ? Aspect / 2 : Aspect * 2;

  for (int Player : {1, 0}) {
    const std::array<int, 4> &Half = Halves[static_cast<size_t>(Player)];
    glViewport(Half[0], Half[1], Half[2], Half[3]);
    LoadScreenProjection(HalfAspect);
    glMatrixMode(GL_MODELVIEW);
    if (Player == 1)
      RenderFromFarEnd();
    else
      RenderScene();
  }
  glViewport(X, Y, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(Projection.data());
  glMatrixMode(GL_MODELVIEW);
}

void TSystem::RenderFromFarEnd() {
  const TVector3 Position = Camera->Position, Back = Camera->Back, Right = Camera->Right, Up = Camera->Up;
  Camera->Position = FromFarEnd(Position);
  Camera->Back = FromFarEnd(Back);
  Camera->Right = FromFarEnd(Right);
  Camera->Up = FromFarEnd(Up);
  RenderScene();
  Camera->Position = Position;
  Camera->Back = Back;
  Camera->Right = Right;
  Camera->Up = Up;
}

void TSystem::RenderScene() {
  glLoadIdentity();
  Camera->GetViewMatrix(ViewMatrix);
  glLoadMatrixf(ViewMatrix.data());

  WallView->Render(World.Ball, *Lights);  // with the ball's flat shadows on the wall
  // Behind the drawn tube and ring the background's pixels fail the depth test: it is
  // drawn only within the boxes where it can still show (a pixel in two boxes is drawn
  // twice alike).
  static std::vector<TWindowBox> Boxes;  // main thread only
  if (BackgroundBoxes(World.Wall, *Camera, Boxes)) {
    glEnable(GL_SCISSOR_TEST);
    for (const TWindowBox &Box : Boxes) {
      if (Box[2] <= 0 || Box[3] <= 0) continue;
      glScissor(Box[0], Box[1], Box[2], Box[3]);
      Background->Render();
    }
    glDisable(GL_SCISSOR_TEST);
  } else {
    Background->Render();
  }
  if (GlobalOptions->StencilShadows()) {
    for (int i = 0; i < TLights::LightCount(); ++i) {
      TVector4 L;
      Lights->GetLight(i, L);
      RenderBallShadowVolume(Vec3Make(L.x, L.y, L.z));
    }
  }
  BallView->Render(World.Ball);
  Particles->Render();
  Lights->RenderFlares(0);
  // Far paddle first, the near one last; each where it is shown.
  for (const int i : {1, 0}) {
    const TVector3 &Offset = PaddleShownOffset[i];
    if (Offset.x == 0 && Offset.y == 0 && Offset.z == 0) {
      PaddleViews[i]->Render(World.Paddles[i], *Lights);
    } else {
      TPaddle Shown = World.Paddles[i];
      Shown.FPosition = Vec3Add(Shown.FPosition, Offset);
      PaddleViews[i]->Render(Shown, *Lights);
    }
  }
  Lights->RenderFlares(1);
}

// A quad over the whole view at eye depth -1, blended with source alpha. Leaves depth
// test on, blending off and 2D texturing on.
void TSystem::DrawTintQuad(const std::array<float, 4> &Colour) {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4fv(Colour.data());
  glLoadIdentity();
  // The quad reaches the sides of the design's picture (x = +-0.62 at z = -1) with room to
  // spare; a window far wider than the design gets a wider one.
  const float Wide = ViewAspect(ProjectionMatrix) / DesignAspect;
  if (Wide > 1) glScalef(Wide, 1, 1);
  glBegin(GL_TRIANGLE_STRIP);
  glVertex3f(1, 1, -1);
  glVertex3f(-1, 1, -1);
  glVertex3f(-1, -1, -1);
  glVertex3f(1, -1, -1);
  glVertex3f(1, 1, -1);
  glEnd();
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
}

// Each pending error code once; glGetError hands them out one by one until none is left.
void TSystem::ReportGLErrors() {
  for (GLenum Error = glGetError(); Error != GL_NO_ERROR; Error = glGetError()) {
    const GLubyte *Text = gluErrorString(Error);
    Messages->AddMessage(Text != nullptr ? reinterpret_cast<const char *>(Text) : Format("OpenGL error %u", Error));
  }
}
