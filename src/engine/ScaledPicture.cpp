/*
 * Decides where the game's picture lands in the drawable, and drives the off-screen framebuffer it
 * is drawn into when scaled. LayoutPicture turns a request into a target size, a position and an
 * aspect. LoadScreenProjection builds the projection from that aspect. TScaledPicture::Create
 * makes the framebuffer at the target size, Bind sends drawing into it, and Present clears the
 * bars and blits the picture into the layout's rectangle.
 */
#include "engine/ScaledPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// The design's fixed aspect ratio and the projection's other constants.
constexpr double FixedAspect = 1.5;
constexpr double FieldOfView = 45;  // degrees, vertical
constexpr double NearPlane = 0.1;
constexpr double FarPlane = 300;

// Rounds to the nearest integer, halves upwards, in integer arithmetic: (7, 2) gives (14 + 2) / 4
// = 4. Needs a positive Denominator.
int RoundedRatio(int64_t Numerator, int64_t Denominator) {
  return static_cast<int>((2 * Numerator + Denominator) / (2 * Denominator));
}

}  // namespace

TPictureLayout LayoutPicture(const TPictureRequest &Request) {
  TPictureLayout Layout;
  const int DW = Request.DrawableWidth, DH = Request.DrawableHeight;
  if (DW <= 0 || DH <= 0) return Layout;
  if (Request.WindowProportions) Layout.Aspect = static_cast<double>(DW) / DH;
  Layout.TargetWidth = Layout.Width = DW;
  Layout.TargetHeight = Layout.Height = DH;
  if (!Request.Scaled) return Layout;

  int PW = Request.PictureWidth, PH = Request.PictureHeight;
  if (PW <= 0 || PH <= 0) return Layout;
  // The width is derived from the height at the drawable's ratio: with PH 480 in a 1920 x 1080
  // drawable, 480 * 1920 / 1080 = 853.3 rounds to 853.
  if (Request.WindowProportions) PW = std::max(1, RoundedRatio(int64_t{PH} * DW, DH));
  if (PW == DW && PH == DH) return Layout;

  // As large as fits: full height when the picture is narrower than the drawable. A picture
  // of the drawable's proportions fills it, whatever its rounded width.
  if (Request.WindowProportions) {
    // Width and Height stay the drawable's.
  } else if (int64_t{PW} * DH <= int64_t{DW} * PH) {
    // Narrower when PW/PH <= DW/DH, which is compared cross-multiplied in 64 bits to stay exact.
    // For 640 x 480 in 1920 x 1080, 640 * 1080 <= 1920 * 480, so the height is 1080 and the width
    // 640 * 1080 / 480 = 1440.
    Layout.Height = DH;
    Layout.Width = std::min(DW, std::max(1, RoundedRatio(int64_t{PW} * DH, PH)));
  } else {
    // Wider: full width and a scaled height. The min and max keep each side within 1 and the
    // drawable's size.
    Layout.Width = DW;
    Layout.Height = std::min(DH, std::max(1, RoundedRatio(int64_t{PH} * DW, PW)));
  }
  // Centred, with an odd leftover pixel going to the right or top bar: (1920 - 1440) / 2 = 240.
  Layout.X = (DW - Layout.Width) / 2;
  Layout.Y = (DH - Layout.Height) / 2;
  Layout.Offscreen = Request.Framebuffers;
  // Offscreen, the scene is drawn at the picture's own size and scaled later; otherwise it is
  // drawn at the fitted size straight into the viewport.
  Layout.TargetWidth = Layout.Offscreen ? PW : Layout.Width;
  Layout.TargetHeight = Layout.Offscreen ? PH : Layout.Height;
  return Layout;
}

void LoadScreenProjection(double Aspect) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The projection is always built at the fixed aspect first, so the later scale touches the x
  // column only.
  gluPerspective(FieldOfView, FixedAspect, NearPlane, FarPlane);
  // Scales the eye's x only: the matrix's first column, nothing else.
  if (Aspect != FixedAspect && std::isfinite(Aspect) && Aspect > 0)
    glScalef(static_cast<GLfloat>(FixedAspect / Aspect), 1, 1);
}

std::unique_ptr<TScaledPicture> TScaledPicture::Create(int Width, int Height, bool Stencil) {
  if (!kgl::FramebufferObjects || Width <= 0 || Height <= 0) return nullptr;
  GLint Largest = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &Largest);
  // Renderbuffer storage is bounded by GL_MAX_RENDERBUFFER_SIZE in each dimension.
  if (Width > Largest || Height > Largest) return nullptr;
  std::unique_ptr<TScaledPicture> Picture(new TScaledPicture);
  Picture->FWidth = Width;
  Picture->FHeight = Height;
  Picture->FStencil = Stencil;
  glGenFramebuffers(1, &Picture->FFramebuffer);
  glGenRenderbuffers(1, &Picture->FColour);
  glGenRenderbuffers(1, &Picture->FDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, Picture->FFramebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, Picture->FColour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Width, Height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Picture->FColour);
  glBindRenderbuffer(GL_RENDERBUFFER, Picture->FDepth);
  // With Stencil, one combined depth-stencil renderbuffer serves both attachments.
  glRenderbufferStorage(GL_RENDERBUFFER, Stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, Width, Height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, Stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, Picture->FDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // Checked while the new framebuffer is still bound. The window's framebuffer is rebound either
  // way, and on failure the unique_ptr deletes the names as it goes.
  const bool Complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!Complete) return nullptr;
  return Picture;
}

TScaledPicture::~TScaledPicture() {
  if (!kgl::FramebufferObjects) return;  // OpenGL was unloaded, and the names with the context
  glDeleteFramebuffers(1, &FFramebuffer);
  glDeleteRenderbuffers(1, &FColour);
  glDeleteRenderbuffers(1, &FDepth);
}

void TScaledPicture::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer); }

void TScaledPicture::Present(int DrawableWidth, int DrawableHeight, int X, int Y, int Width, int Height) const {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Only the bars are cleared, the picture covers the rest: on a software renderer every
  // pixel written costs.
  const std::array<std::array<int, 4>, 4> Bars{{{0, 0, X, DrawableHeight},
                                                 {X + Width, 0, DrawableWidth - X - Width, DrawableHeight},
                                                 {X, 0, Width, Y},
                                                 {X, Y + Height, Width, DrawableHeight - Y - Height}}};
  // The caller's clear colour is saved and put back, so only the bars see black.
  std::array<GLfloat, 4> Clear{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, Clear.data());
  glClearColor(0, 0, 0, 1);
  glEnable(GL_SCISSOR_TEST);
  for (const auto &[BarX, BarY, BarWidth, BarHeight] : Bars)
    if (BarWidth > 0 && BarHeight > 0) {
      glScissor(BarX, BarY, BarWidth, BarHeight);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  glDisable(GL_SCISSOR_TEST);
  glClearColor(Clear[0], Clear[1], Clear[2], Clear[3]);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FFramebuffer);
  // Nearest filtering when the copy is 1:1, linear only when it scales.
  const GLenum Filter = Width == FWidth && Height == FHeight ? GL_NEAREST : GL_LINEAR;
  glBlitFramebuffer(0, 0, FWidth, FHeight, X, Y, X + Width, Y + Height, GL_COLOR_BUFFER_BIT, Filter);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}
