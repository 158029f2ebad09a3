// Where the game's picture lands in its window, and the off-screen target it is drawn into
// when it is drawn at another size than the screen shows.
//
// In a window (and in a fullscreen that switched the display's mode) the picture covers the
// whole drawable. Fullscreen at the desktop's own mode draws the picture at the stored size
// (a software renderer keeps its speed) into a TScaledPicture and scales it to the screen
// with its proportions kept, the rest black; where the driver has no framebuffer objects
// the picture is drawn at the screen's size straight into the same place.
//
// Sizes are in drawable pixels (a high-DPI window has more of them than of window points);
// positions count from the drawable's bottom-left corner, as glViewport does.
// Main thread only; TScaledPicture needs the context it was made in to be current.
#pragma once

#include <memory>

#include "platform/GL.h"

struct TPictureRequest {
  int DrawableWidth = 0;   // the window's drawable, pixels
  int DrawableHeight = 0;
  int PictureWidth = 0;    // the size the picture is wanted at (the stored Width x Height)
  int PictureHeight = 0;
  bool Scaled = false;     // drawn at its own size and scaled to the drawable (desktop fullscreen)
  bool WindowProportions = false;  // the picture takes the drawable's proportions
  bool Framebuffers = false;       // the driver has framebuffer objects (kgl::FramebufferObjects)
};

struct TPictureLayout {
  bool Offscreen = false;   // drawn into a target of TargetWidth x TargetHeight, then scaled
  int TargetWidth = 0;      // the size the scene is drawn at: the viewport's size
  int TargetHeight = 0;
  int X = 0;                // where the picture lands in the drawable (the viewport when not
  int Y = 0;                // Offscreen); the drawable outside it is black
  int Width = 0;
  int Height = 0;
  double Aspect = 1.5;      // the projection's width-to-height ratio
  bool operator==(const TPictureLayout &) const = default;
};

// The layout for Request. Without Scaled the picture is the whole drawable. With it, a
// picture of PictureWidth x PictureHeight (with WindowProportions: PictureHeight rows of the
// drawable's proportions) is fitted into the drawable, centred, as large as it goes. A picture
// size that is not positive, or one equal to the drawable's, is drawn straight at the
// drawable's size. A drawable with no area gets a layout of no area and the aspect 1.5.
TPictureLayout LayoutPicture(const TPictureRequest &Request);

// Loads the game's projection into GL_PROJECTION (and leaves that the matrix mode): a vertical
// field of view of 45 degrees, near plane 0.1, far plane 300 and Aspect (width to height; the
// design's fixed 1.5 unless the window's proportions are chosen). Only the matrix's x column
// follows Aspect: its y and w rows are those of the aspect 1.5 bit for bit whatever Aspect is,
// so what the simulation reads of the projection (clip y / w, for the camera's auto-move)
// never depends on the window's shape or size.
void LoadScreenProjection(double Aspect);

// A framebuffer object with a colour and a depth (with Stencil: depth and stencil)
// renderbuffer of Width x Height pixels.
class TScaledPicture {
 public:
  // nullptr when the driver has no framebuffer objects or refuses this size or format.
  // Leaves the window's framebuffer bound.
  static std::unique_ptr<TScaledPicture> Create(int Width, int Height, bool Stencil);
  ~TScaledPicture();  // deletes the names while OpenGL is loaded
  TScaledPicture(const TScaledPicture &) = delete;
  TScaledPicture &operator=(const TScaledPicture &) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Stencil() const { return FStencil; }
  // Drawing goes into the picture from now on.
  void Bind() const;
  // Binds the window's framebuffer (of DrawableWidth x DrawableHeight pixels) and copies the
  // picture, filtered linearly, to X, Y, Width x Height of it; the rest of it is cleared
  // black. Scissor testing is left off.
  void Present(int DrawableWidth, int DrawableHeight, int X, int Y, int Width, int Height) const;

 private:
  TScaledPicture() = default;
  GLuint FFramebuffer = 0;
  GLuint FColour = 0;
  GLuint FDepth = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FStencil = false;
};
