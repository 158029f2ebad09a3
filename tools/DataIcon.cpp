/*
 * Draws the game icon from one set of shapes and colours in two ways. Sample composites every
 * layer at a single point: rim, tube wall with ring and radial seams, far opening with stars, then
 * the ball with its band, shading and outline. MakeIcon averages 36 such samples per pixel.
 * MakeIconSvg emits the same layers in the same order as SVG circles, paths and radial gradients.
 * At evaluates gradients the way SVG reads them, so the picture and the SVG agree, and WritePNG
 * stores a TImage through libpng.
 */
#include "DataIcon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace datagen {

namespace {

// Everything in units of a 256 x 256 square, y downwards.
constexpr float Centre = 128;
constexpr float RimRadius = 123;   // outer edge of the dark rim
constexpr float WallRadius = 116;  // the tube's mouth
constexpr float FarRadius = 62;    // the far opening
// Rings where the wall's panels meet, in perspective: 116 / (1 + 0.22 k).
constexpr float Seams[] = {95.1f, 80.6f, 69.9f};
// Straight seams spaced evenly round the tube, one every 30 degrees.
constexpr int RadialSeams = 12;
// Full width of every seam line. Sample counts a point within half of it as on the seam, and the
// SVG uses it as the stroke width.
constexpr float SeamWidth = 2.2f;
constexpr float BallX = 128, BallY = 134, BallRadius = 44;
// The white band: the front half of an ellipse round the ball's middle.
constexpr float BandTilt = 0.35f;  // the ellipse's height over its width
constexpr float BandWidth = 10;
constexpr float OutlineWidth = 3;
// A small filled circle inside the far opening: centre X, Y and radius R in icon units.
struct TStar {
  float X, Y, R;
};
constexpr TStar Stars[] = {{96, 104, 1.8f}, {152, 92, 1.5f}, {170, 128, 2.0f}, {82, 140, 1.4f}, {118, 82, 1.3f}};

struct TStop {
  float Offset;
  TColor Colour;
};
// Radial gradients: centre, radius and stops as SVG reads them (colours in sRGB).
struct TGradient {
  float X, Y, R;
  std::vector<TStop> Stops;
};

const TColor RimColour{0.137f, 0.149f, 0.180f, 1};
const TColor SeamColour{0.204f, 0.204f, 0.243f, 1};
const TColor FarEdgeColour{0.102f, 0.082f, 0.133f, 1};
const TColor Orange{1.0f, 0.502f, 0.063f, 1};
const TColor Blue{0.122f, 0.310f, 0.878f, 1};
const TColor White{0.965f, 0.957f, 0.918f, 1};
const TColor OutlineColour{0.102f, 0.078f, 0.125f, 1};
// The first stop sits at 62 / 116, about 0.53, so the wall's gradient begins at the far opening's
// edge.
const TGradient Wall{Centre, Centre, WallRadius,
                     {{FarRadius / WallRadius, {0.427f, 0.416f, 0.471f, 1}}, {1, {0.851f, 0.851f, 0.878f, 1}}}};
// Centred slightly up and left of the tube's axis and reaching 6 units past the opening, so the
// edge of the opening never reaches the darkest stop.
const TGradient Far{118, 120, FarRadius + 6,
                    {{0, {0.478f, 0.247f, 0.627f, 1}}, {0.6f, {0.227f, 0.102f, 0.369f, 1}}, {1, {0.078f, 0.039f, 0.141f, 1}}}};
// A highlight near the ball's upper left fades out, then darkens towards its rim. It is painted
// over the whole ball after the band.
const TGradient Shade{112, 116, 74,
                      {{0, {1, 1, 1, 0.6f}}, {0.3f, {1, 1, 1, 0}}, {0.75f, {0, 0, 0, 0.1f}}, {1, {0, 0, 0, 0.55f}}}};

// T is the distance from the centre as a fraction of the radius. Before the first stop and past
// the last, the end colours are held, as with SVG's default padding. Between two stops every
// channel, alpha included, is interpolated linearly. Example: T = 0.45 between Shade stops 0.3 and
// 0.75 gives F = 0.15 / 0.45 = 0.33.
TColor At(const TGradient &G, float X, float Y) {
  const float T = std::hypot(X - G.X, Y - G.Y) / G.R;
  if (T <= G.Stops.front().Offset) return G.Stops.front().Colour;
  for (size_t I = 1; I < G.Stops.size(); ++I)
    if (T <= G.Stops[I].Offset) {
      const TStop &A = G.Stops[I - 1], &B = G.Stops[I];
      const float F = (T - A.Offset) / (B.Offset - A.Offset);
      return {Mix(A.Colour.r, B.Colour.r, F), Mix(A.Colour.g, B.Colour.g, F), Mix(A.Colour.b, B.Colour.b, F),
              Mix(A.Colour.a, B.Colour.a, F)};
    }
  return G.Stops.back().Colour;
}

// Source over destination, straight alpha.
void Over(TColor &Dst, const TColor &Src, float Coverage = 1) {
  // Out is the combined alpha, and Coverage below 1 counts only that fraction of the source's
  // alpha. Channels are weighted by each layer's share of Out, so the result stays straight alpha.
  // When both layers are fully transparent, Out is 0 and the result is transparent black instead
  // of a division by zero.
  const float A = Src.a * Coverage;
  const float Out = A + Dst.a * (1 - A);
  if (Out <= 0) {
    Dst = {0, 0, 0, 0};
    return;
  }
  auto Ch = [&](float S, float D) { return (S * A + D * Dst.a * (1 - A)) / Out; };
  Dst = {Ch(Src.r, Dst.r), Ch(Src.g, Dst.g), Ch(Src.b, Dst.b), Out};
}

// The band's middle line at X (inside the ball): the front half of its ellipse.
float BandLine(float X) {
  // U runs from -1 at the ball's left edge to 1 at its right. The line meets BallY at both edges
  // and is lowest mid-ball: 134 + 0.35 * 44 = 149.4. The max keeps sqrt off negative values when X
  // lies outside the ball.
  const float U = (X - BallX) / BallRadius;
  return BallY + BandTilt * BallRadius * std::sqrt(std::max(0.0f, 1 - U * U));
}

// The colour of one point of the icon.
TColor Sample(float X, float Y) {
  // Layers are painted back to front onto transparent black. Points beyond RimRadius stay fully
  // transparent.
  TColor C{0, 0, 0, 0};
  const float R = std::hypot(X - Centre, Y - Centre);
  if (R > RimRadius) return C;
  Over(C, RimColour);
  if (R <= WallRadius) {
    Over(C, At(Wall, X, Y));
    for (float S : Seams)
      if (std::fabs(R - S) <= SeamWidth / 2) Over(C, SeamColour);
    // Radial seams, from the far opening to the mouth.
    const float Angle = std::atan2(Y - Centre, X - Centre);
    const float Step = 6.2831853f / RadialSeams;
    // Rounding the angle to a multiple of Step picks the closest seam direction. The sine of the
    // difference times R is the point's distance from that seam line, so the seams keep one width
    // all the way out.
    const float Nearest = std::round(Angle / Step) * Step;
    const float Across = std::fabs(std::sin(Angle - Nearest)) * R;
    // Radial seams run only between the far opening and the mouth.
    if (R >= FarRadius && Across <= SeamWidth / 2) Over(C, SeamColour);
  }
  if (R <= FarRadius) {
    Over(C, At(Far, X, Y));
    for (const TStar &S : Stars)
      if (std::hypot(X - S.X, Y - S.Y) <= S.R) Over(C, TColor{1, 1, 1, 0.9f});
  }
  // A ring 2 units wide on the opening's edge. It is painted after the stars, so it covers any
  // that touch it.
  if (std::fabs(R - FarRadius) <= 1) Over(C, FarEdgeColour);
  const float D = std::hypot(X - BallX, Y - BallY);
  // The test reaches half the outline width beyond the ball, so the outline is centred on the
  // ball's edge like the SVG stroke.
  if (D <= BallRadius + OutlineWidth / 2) {
    if (D <= BallRadius) {
      const float Line = BandLine(X);
      // y grows downwards, so Y > Line means below the band: blue below, orange above.
      Over(C, Y > Line ? Blue : Orange);
      if (std::fabs(Y - Line) <= BandWidth / 2) Over(C, White);
      Over(C, At(Shade, X, Y));
    }
    if (D >= BallRadius - OutlineWidth / 2) Over(C, OutlineColour);
  }
  return C;
}

// Eight chars hold '#', six hex digits and the terminator. Alpha is dropped here; the SVG carries
// it separately as stop-opacity or fill-opacity.
std::string Hex(const TColor &C) {
  char Text[8];
  auto B = [](float V) { return int(std::lround(Clamp01(V) * 255)); };
  std::snprintf(Text, sizeof Text, "#%02x%02x%02x", B(C.r), B(C.g), B(C.b));
  return Text;
}

// %.6g keeps the SVG numbers short: 95.1f prints as 95.1 and 128 as 128.
std::string Num(float V) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.6g", double(V));
  return Text;
}

// userSpaceOnUse makes cx, cy and r icon units, the same coordinates At works in.
std::string GradientSvg(const char *Id, const TGradient &G) {
  std::string S = std::string("    <radialGradient id=\"") + Id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + Num(G.X) +
                  "\" cy=\"" + Num(G.Y) + "\" r=\"" + Num(G.R) + "\">\n";
  for (const TStop &Stop : G.Stops)
    S += "      <stop offset=\"" + Num(Stop.Offset) + "\" stop-color=\"" + Hex(Stop.Colour) + "\" stop-opacity=\"" +
         Num(Stop.Colour.a) + "\"/>\n";
  return S + "    </radialGradient>\n";
}

std::string Circle(float X, float Y, float R, const std::string &Paint) {
  return "  <circle cx=\"" + Num(X) + "\" cy=\"" + Num(Y) + "\" r=\"" + Num(R) + "\" " + Paint + "/>\n";
}

}  // namespace

// Each pixel spans Unit icon units, and its 6 x 6 samples sit at the centres of equal sub-cells.
// Colours are summed premultiplied and divided by the summed alpha, so transparent samples don't
// darken edges, and alpha is the mean coverage. Example: Size 64 gives Unit 4, so pixel (0, 0)
// samples x from 0.33 to 3.67.
TImage MakeIcon(int Size) {
  TImage Image(Size, Size, {0, 0, 0, 0});
  const int Sub = 6;  // samples per pixel in each direction
  const float Unit = 256.0f / float(Size);
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      float R = 0, G = 0, B = 0, A = 0;  // premultiplied sums
      for (int SY = 0; SY < Sub; ++SY)
        for (int SX = 0; SX < Sub; ++SX) {
          const TColor C = Sample((float(X) + (float(SX) + 0.5f) / Sub) * Unit, (float(Y) + (float(SY) + 0.5f) / Sub) * Unit);
          R += C.r * C.a, G += C.g * C.a, B += C.b * C.a, A += C.a;
        }
      Image.At(X, Y) = A > 0 ? TColor{R / A, G / A, B / A, A / float(Sub * Sub)} : TColor{0, 0, 0, 0};
    }
  return Image;
}

std::string MakeIconSvg() {
  std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                  "  <title>Kelto3D</title>\n  <defs>\n";
  S += GradientSvg("wall", Wall) + GradientSvg("far", Far) + GradientSvg("shade", Shade);
  // The clip limits the ball's fills, band and shading to its disc. The outline is drawn after the
  // group, outside the clip, so its outer half shows as in Sample.
  S += "    <clipPath id=\"ball\">\n  " + Circle(BallX, BallY, BallRadius, "") + "    </clipPath>\n  </defs>\n";
  S += Circle(Centre, Centre, RimRadius, "fill=\"" + Hex(RimColour) + "\"");
  S += Circle(Centre, Centre, WallRadius, "fill=\"url(#wall)\"");
  const std::string Stroke = "fill=\"none\" stroke=\"" + Hex(SeamColour) + "\" stroke-width=\"" + Num(SeamWidth) + "\"";
  for (float R : Seams) S += Circle(Centre, Centre, R, Stroke);
  S += "  <path " + Stroke + " d=\"";
  // One move-and-line pair per radial seam, from the far opening out to the mouth, matching the R
  // >= FarRadius test in Sample.
  for (int I = 0; I < RadialSeams; ++I) {
    const float A = 6.2831853f * float(I) / RadialSeams;
    S += "M" + Num(Centre + FarRadius * std::cos(A)) + "," + Num(Centre + FarRadius * std::sin(A)) + "L" +
         Num(Centre + WallRadius * std::cos(A)) + "," + Num(Centre + WallRadius * std::sin(A));
  }
  S += "\"/>\n";
  S += Circle(Centre, Centre, FarRadius, "fill=\"url(#far)\"");
  for (const TStar &Star : Stars) S += Circle(Star.X, Star.Y, Star.R, "fill=\"#ffffff\" fill-opacity=\"0.9\"");
  // Stroke width 2 centred on FarRadius matches the |R - FarRadius| <= 1 ring in Sample.
  S += Circle(Centre, Centre, FarRadius, "fill=\"none\" stroke=\"" + Hex(FarEdgeColour) + "\" stroke-width=\"2\"");
  // The ball: orange above the band, blue below, the band, then light and shade over all.
  const std::string L = Num(BallX - BallRadius), Rt = Num(BallX + BallRadius), Y = Num(BallY);
  // Elliptical arc with horizontal radius BallRadius and vertical radius BandTilt times that,
  // sweep flag 0. Drawn from the left edge to the right, it bends downwards, the same front half
  // that BandLine follows.
  const std::string Arc = "A" + Num(BallRadius) + "," + Num(BandTilt * BallRadius) + " 0 0 0 ";
  S += "  <g clip-path=\"url(#ball)\">\n";
  S += "  " + Circle(BallX, BallY, BallRadius, "fill=\"" + Hex(Orange) + "\"");
  // Blue area: along the band's arc to the right edge, then back round the ball's lower half to
  // the left edge (sweep flag 1), closing the region below the band.
  S += "    <path fill=\"" + Hex(Blue) + "\" d=\"M" + L + "," + Y + Arc + Rt + "," + Y + "A" + Num(BallRadius) + "," +
       Num(BallRadius) + " 0 0 1 " + L + "," + Y + "Z\"/>\n";
  S += "    <path fill=\"none\" stroke=\"" + Hex(White) + "\" stroke-width=\"" + Num(BandWidth) + "\" d=\"M" + L + "," + Y +
       Arc + Rt + "," + Y + "\"/>\n";
  S += "  " + Circle(BallX, BallY, BallRadius, "fill=\"url(#shade)\"");
  S += "  </g>\n";
  S += Circle(BallX, BallY, BallRadius,
              "fill=\"none\" stroke=\"" + Hex(OutlineColour) + "\" stroke-width=\"" + Num(OutlineWidth) + "\"");
  return S + "</svg>\n";
}

void WritePNG(const std::string &Path, const TImage &Image) {
  // The unique_ptr closes the file on every path, including each throw below.
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> File(std::fopen(Path.c_str(), "wb"), &std::fclose);
  if (!File) throw std::runtime_error("cannot write " + Path);
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  if (Info == nullptr) {
    png_destroy_write_struct(&Png, nullptr);
    throw std::runtime_error("cannot write " + Path);
  }
  // Rows point into Bytes, so both must stay alive until png_write_png returns.
  std::vector<uint8_t> Bytes(size_t(Image.Width) * size_t(Image.Height) * 4);
  for (size_t I = 0; I < Image.Pixels.size(); ++I) {
    const TColor &C = Image.Pixels[I];
    const float Channels[4] = {C.r, C.g, C.b, C.a};
    // Straight alpha: each channel is clamped and rounded to 0..255 without dither.
    for (int K = 0; K < 4; ++K) Bytes[I * 4 + size_t(K)] = uint8_t(std::lround(Clamp01(Channels[K]) * 255));
  }
  std::vector<png_bytep> Rows(size_t(Image.Height));
  for (int Y = 0; Y < Image.Height; ++Y) Rows[size_t(Y)] = Bytes.data() + size_t(Y) * size_t(Image.Width) * 4;
  // libpng reports errors by jumping back here. The handler frees libpng's structures before
  // throwing, and File is closed as the exception unwinds.
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    throw std::runtime_error("cannot write " + Path);
  }
  png_init_io(Png, File.get());
  png_set_IHDR(Png, Info, png_uint_32(Image.Width), png_uint_32(Image.Height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(Png, Info, Rows.data());
  // PNG_TRANSFORM_IDENTITY writes the rows as given: four bytes per pixel, top row first.
  png_write_png(Png, Info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&Png, &Info);
}

} // namespace datagen
