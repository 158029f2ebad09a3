#include "DataTextures.h"

#include <cmath>

namespace datagen {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float TwoPi = 2 * Pi;

// Runs Shader(U, V) on an SS x SS grid of samples inside every pixel and averages them.
// U runs left to right, V top to bottom, both 0..1 over the picture.
template <class TShader> TImage Shade(int W, int H, int SS, TShader Shader) {
  TImage Image(W, H);
  const float Inv = 1.0f / float(SS * SS);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      TColor Sum{0, 0, 0, 0};
      for (int SY = 0; SY < SS; ++SY)
        for (int SX = 0; SX < SS; ++SX) {
          float U = (float(X) + (float(SX) + 0.5f) / float(SS)) / float(W);
          float V = (float(Y) + (float(SY) + 0.5f) / float(SS)) / float(H);
          TColor C = Shader(U, V);
          Sum.r += C.r;
          Sum.g += C.g;
          Sum.b += C.b;
          Sum.a += C.a;
        }
      Image.At(X, Y) = {Sum.r * Inv, Sum.g * Inv, Sum.b * Inv, Sum.a * Inv};
    }
  return Image;
}

// Distance from X to the nearest multiple of Step.
float DistToGrid(float X, float Step) {
  float M = std::fmod(X, Step);
  if (M < 0)
    M += Step;
  return std::min(M, Step - M);
}

// 1 inside a line of half-width HalfWidth around distance 0, falling off smoothly over Soft.
float Line(float Dist, float HalfWidth, float Soft) { return 1 - SmoothStep(HalfWidth, HalfWidth + Soft, Dist); }

} // namespace

TImage MakeBall() {
  const TColor Orange{1.00f, 0.50f, 0.06f, 1};
  const TColor Blue{0.08f, 0.30f, 0.95f, 1};
  const TColor White{0.97f, 0.96f, 0.92f, 1};
  const TColor Seam{0.08f, 0.06f, 0.10f, 1};
  const int Gores = 8;
  return Shade(256, 256, 4, [&](float U, float V) {
    float Lat = (V - 0.5f) * Pi; // -pi/2 at the top row (the -z pole)
    float CosLat = std::cos(Lat);
    float Lon = U * TwoPi;
    float GoreWidth = TwoPi / float(Gores);
    int Gore = int(std::floor(Lon / GoreWidth)) % Gores;
    // Surface distance (radius 1) to the nearest gore boundary.
    float Across = DistToGrid(Lon, GoreWidth) * CosLat;
    float InGore = Across / (0.5f * GoreWidth * std::max(CosLat, 1e-4f)); // 0 at the seam, 1 mid-gore
    TColor C = (Gore % 2 == 0) ? Orange : Blue;
    C = Scale(C, 0.86f + 0.14f * std::sqrt(Clamp01(InGore)));
    // A diamond in the middle of every gore on both hemispheres, in the other strong colour.
    float Mid = (float(Gore) + 0.5f) * GoreWidth;
    float DLon = (Lon - Mid) * CosLat;
    for (float Centre : {0.62f, -0.62f}) {
      float D = std::fabs(DLon) / 0.16f + std::fabs(Lat - Centre) / 0.2f;
      float Inside = 1 - SmoothStep(0.92f, 1.0f, D);
      C = MixColor(C, White, Inside);
      float Rim = Line(std::fabs(D - 1.0f), 0.04f, 0.04f);
      C = MixColor(C, Seam, Rim * 0.9f);
    }
    C = MixColor(C, Seam, Line(Across, 0.018f, 0.012f));
    // White equator band and polar caps, each edged with a dark line.
    float Band = std::fabs(Lat);
    C = MixColor(C, White, 1 - SmoothStep(0.15f, 0.16f, Band));
    C = MixColor(C, Seam, Line(std::fabs(Band - 0.165f), 0.012f, 0.01f));
    C = MixColor(C, White, SmoothStep(1.19f, 1.20f, Band));
    C = MixColor(C, Seam, Line(std::fabs(Band - 1.19f), 0.012f, 0.01f));
    // A thin centre line round the band shows tumbling about the axis.
    C = MixColor(C, Blue, Line(Band, 0.012f, 0.01f) * 0.9f);
    return C;
  });
}

TImage MakePaddle() {
  const float FaceRadius = 0.5f * 2.0f / (2.0f + 0.3f * Pi / 2); // 0.4047
  const TColor Glass{0.30f, 0.62f, 0.92f, 1};
  const TColor GlassEdge{0.55f, 0.82f, 1.00f, 1};
  const TColor Fine{0.78f, 0.94f, 1.00f, 1};
  const TColor RimDark{0.25f, 0.66f, 1.00f, 1};
  const TColor RimBright{0.92f, 0.98f, 1.00f, 1};
  return Shade(256, 256, 4, [&](float U, float V) {
    float X = U - 0.5f, Y = V - 0.5f;
    float R = std::sqrt(X * X + Y * Y);
    float A = std::atan2(Y, X);
    if (R < FaceRadius) {
      float F = R / FaceRadius;
      TColor C = MixColor(Glass, GlassEdge, F * F);
      // Fine hexagonal mesh, etched lightly into the glass.
      const float Cell = 0.028f;
      float QX = X / Cell, QY = Y / Cell;
      float Best = 1e9f, Second = 1e9f;
      for (int J = -1; J <= 1; ++J) {
        float RowY = std::round(QY / 0.8660254f) + float(J);
        float Shift = (int(RowY) & 1) ? 0.5f : 0.0f;
        for (int I = -1; I <= 1; ++I) {
          float CX = std::round(QX - Shift) + float(I) + Shift;
          float CY = RowY * 0.8660254f;
          float D = std::hypot(QX - CX, QY - CY);
          if (D < Best) {
            Second = Best;
            Best = D;
          } else if (D < Second)
            Second = D;
        }
      }
      float Edge = (Second - Best) * Cell; // 0 on the cell walls
      C = MixColor(C, Fine, Line(Edge, 0.0012f, 0.0018f) * 0.45f);
      // Six faint spokes and two rings make the spin visible.
      float Spoke = DistToGrid(A + Pi, TwoPi / 6) * R;
      C = MixColor(C, Fine, Line(Spoke, 0.002f, 0.003f) * 0.55f * SmoothStep(0.09f, 0.14f, R));
      C = MixColor(C, Fine, Line(std::fabs(R - 0.085f), 0.004f, 0.004f) * 0.8f);
      C = MixColor(C, Fine, Line(std::fabs(R - 0.30f), 0.0025f, 0.003f) * 0.5f);
      C = MixColor(C, RimBright, Line(std::fabs(R - FaceRadius), 0.004f, 0.004f));
      return C;
    }
    // Rim: FaceRadius at the face's edge, 0.5 at the outer equator.
    float W = Clamp01((R - FaceRadius) / (0.5f - FaceRadius));
    TColor C = MixColor(RimDark, RimBright, std::pow(SmoothStep(0.25f, 1.0f, W), 1.5f));
    C = MixColor(C, RimBright, Line(std::fabs(R - FaceRadius), 0.004f, 0.004f));
    float Notch = DistToGrid(A + Pi, TwoPi / 12) * R;
    C = MixColor(C, RimDark, Line(Notch, 0.003f, 0.003f) * 0.7f * SmoothStep(0.42f, 0.44f, R));
    return C;
  });
}

TImage MakePaddleLight() {
  // The spot's alpha is the paddle's opacity. It settles at 0.55 rather than 0: a paddle far
  // from its light is sampled at the clamped edge and must stay visible (about 0.3 opaque,
  // like the paddle drawn without the light).
  const TColor Edge{0.62f, 0.72f, 0.95f, 0.55f};
  const TColor Centre{1.0f, 1.0f, 1.0f, 0.88f};
  return Shade(128, 128, 2, [&](float U, float V) {
    float X = U - 0.5f, Y = V - 0.5f;
    float R = std::sqrt(X * X + Y * Y);
    float Spot = std::exp(-(R * R) / (0.2f * 0.2f));
    TColor C = MixColor(Edge, Centre, Spot);
    float Core = std::exp(-(R * R) / (0.06f * 0.06f));
    C.r = Mix(C.r, 1.0f, Core);
    C.g = Mix(C.g, 1.0f, Core);
    return C;
  });
}

TImage MakeWall() {
  const TColor Base{0.56f, 0.58f, 0.62f, 1};
  const TColor Groove{0.16f, 0.17f, 0.20f, 1};
  const TColor Highlight{0.80f, 0.82f, 0.86f, 1};
  const TColor Accent{0.30f, 0.55f, 0.62f, 1};
  return Shade(256, 256, 3, [&](float U, float V) {
    // Two by two panels a tile; every feature repeats with the tile.
    float PU = std::fmod(U * 2, 1.0f), PV = std::fmod(V * 2, 1.0f);
    int Panel = int(U * 2) + 2 * int(V * 2);
    float Tint = 1.0f + 0.035f * float((Panel * 5) % 3 - 1);
    // Brushed metal: noise stretched along s, plus large soft blotches.
    float Brush = TileFbm(U * 4, V * 96, 4, 96, 3, 0.5f, 11);
    float Blotch = TileFbm(U * 4, V * 4, 4, 4, 4, 0.55f, 23);
    TColor C = Scale(Base, Tint * (0.90f + 0.14f * Brush + 0.12f * (Blotch - 0.5f)));
    // Recessed inner border line and a thin coloured accent across each panel.
    float Inner = std::min(std::min(PU, 1 - PU), std::min(PV, 1 - PV));
    C = MixColor(C, Scale(C, 0.8f), Line(std::fabs(Inner - 0.075f), 0.003f, 0.003f));
    C = MixColor(C, Scale(C, 1.12f), Line(std::fabs(Inner - 0.081f), 0.002f, 0.003f));
    C = MixColor(C, Accent, Line(std::fabs(PV - 0.5f), 0.006f, 0.004f) * 0.55f * (Inner > 0.075f ? 1.0f : 0.0f));
    // Seams on the panel borders: a dark groove with a bevel highlight on one side.
    float SeamU = std::min(PU, 1 - PU), SeamV = std::min(PV, 1 - PV);
    float Seam = std::min(SeamU, SeamV);
    C = MixColor(C, Highlight, Line(std::fabs(Seam - 0.022f), 0.004f, 0.005f) * 0.6f);
    C = MixColor(C, Groove, Line(Seam, 0.010f, 0.006f));
    // Rivets near the panel corners, lit from the top left.
    for (float CX : {0.045f, 0.955f})
      for (float CY : {0.045f, 0.955f}) {
        float DX = PU - CX, DY = PV - CY;
        float D = std::sqrt(DX * DX + DY * DY);
        if (D < 0.032f) {
          float Shade = 0.85f - 6.0f * (DX + DY);
          TColor Head = Scale(Base, Clamp01(Shade) * 1.05f);
          C = MixColor(C, Head, 1 - SmoothStep(0.018f, 0.024f, D));
          C = MixColor(C, Groove, Line(std::fabs(D - 0.024f), 0.002f, 0.003f) * 0.7f);
        }
      }
    return C;
  });
}

TImage MakeWallLight() {
  // Lights sit 0.5 inside the wall (radius 9.5), three at z = +11 and three at z = -11.
  struct TSpot {
    float Angle, Z;
  };
  const TSpot Spots[6] = {{30, 11}, {150, 11}, {270, 11}, {60, -11}, {180, -11}, {300, -11}};
  const TColor Dark{0.16f, 0.18f, 0.24f, 1};
  const TColor Warm{1.00f, 0.94f, 0.82f, 1};
  return Shade(256, 256, 2, [&](float U, float V) {
    float Theta = U * TwoPi;
    float Z = V * 26 - 13;
    float PX = 10 * std::cos(Theta), PY = 10 * std::sin(Theta);
    float Pool = 0, Spill = 0;
    for (const TSpot &S : Spots) {
      float A = S.Angle * Pi / 180;
      float DX = PX - 9.5f * std::cos(A), DY = PY - 9.5f * std::sin(A), DZ = Z - S.Z;
      float D2 = DX * DX + DY * DY + DZ * DZ;
      Pool += 1.0f / std::pow(1.0f + D2 / (4.0f * 4.0f), 1.6f);
      Spill += 1.0f / (1.0f + D2 / (9.0f * 9.0f));
    }
    float Light = Clamp01(0.85f * Pool + 0.16f * Spill);
    TColor C = MixColor(Dark, Warm, Light);
    // A hot centre right under each lamp.
    float Hot = Clamp01(Pool - 0.8f) * 0.5f;
    return TColor{Clamp01(C.r + Hot), Clamp01(C.g + Hot), Clamp01(C.b + Hot), 1};
  });
}

TImage MakeBallShadow() {
  // The fan spans 1.16 ball radii each way, so the ball's outline sits at radius 0.43.
  return Shade(128, 128, 2, [](float U, float V) {
    float X = U - 0.5f, Y = V - 0.5f;
    float R = std::sqrt(X * X + Y * Y);
    float Dark = 1 - SmoothStep(0.16f, 0.45f, R);
    float L = 1 - 0.62f * Dark;
    return TColor{L, L, L, 1};
  });
}

TImage MakeLight() {
  return Shade(128, 128, 3, [](float U, float V) {
    float X = U - 0.5f, Y = V - 0.5f;
    float R = std::sqrt(X * X + Y * Y);
    float A = std::atan2(Y, X);
    float Core = std::exp(-(R * R) / (0.035f * 0.035f));
    float Glow = std::exp(-R / 0.075f);
    float Halo = std::exp(-std::pow((R - 0.19f) / 0.035f, 2.0f)) * 0.10f;
    float Rays = std::pow(std::fabs(std::cos(3 * A)), 40.0f) * std::exp(-R / 0.16f) * 0.45f;
    Rays += std::pow(std::fabs(std::cos(3 * A + Pi / 6)), 80.0f) * std::exp(-R / 0.10f) * 0.25f;
    float Streak = std::exp(-(Y * Y) / (0.006f * 0.006f)) * std::exp(-std::fabs(X) / 0.18f) * 0.5f;
    float Window = 1 - SmoothStep(0.36f, 0.49f, R);
    float RR = Core + Glow * 1.00f + Rays * 1.0f + Halo * 0.6f + Streak * 0.55f;
    float GG = Core + Glow * 0.72f + Rays * 0.85f + Halo * 0.8f + Streak * 0.75f;
    float BB = Core + Glow * 0.38f + Rays * 0.70f + Halo * 1.0f + Streak * 1.0f;
    return TColor{Clamp01(RR * Window), Clamp01(GG * Window), Clamp01(BB * Window), 1};
  });
}

TImage MakeBackground() {
  const int Size = 512;
  TImage Image = Shade(Size, Size, 1, [](float U, float V) {
    // Domain-warped noise gives wispy clouds; a second field picks the colours.
    float WX = TileFbm(U * 3, V * 3, 3, 3, 4, 0.5f, 301) - 0.5f;
    float WY = TileFbm(U * 3 + 5.2f, V * 3 + 1.3f, 3, 3, 4, 0.5f, 302) - 0.5f;
    float SU = U + 0.22f * WX, SV = V + 0.22f * WY;
    float Cloud = TileFbm(SU * 4, SV * 4, 4, 4, 6, 0.55f, 303);
    float Hue = TileFbm(U * 2, V * 2, 2, 2, 3, 0.5f, 304);
    float Dust = TileFbm(SU * 6 + 3.1f, SV * 6, 6, 6, 5, 0.5f, 305);
    float D = SmoothStep(0.38f, 0.78f, Cloud);
    float Bright = SmoothStep(0.62f, 0.85f, Cloud);
    TColor Deep{0.010f, 0.012f, 0.035f, 1};
    TColor Violet{0.30f, 0.07f, 0.42f, 1};
    TColor Teal{0.05f, 0.30f, 0.48f, 1};
    TColor Rose{0.85f, 0.28f, 0.52f, 1};
    TColor Ice{0.55f, 0.80f, 0.95f, 1};
    TColor Body = MixColor(Violet, Teal, SmoothStep(0.35f, 0.65f, Hue));
    TColor Hot = MixColor(Rose, Ice, SmoothStep(0.40f, 0.60f, Hue));
    TColor C = MixColor(Deep, Body, D);
    C = MixColor(C, Hot, Bright * 0.8f);
    float Lane = SmoothStep(0.52f, 0.72f, Dust);
    C = MixColor(C, Deep, Lane * 0.7f * D);
    return C;
  });
  // Stars: many faint ones, a few bright ones with a soft glow and a tint.
  TDataRandom Random(0x5EEDB00Cu);
  auto AddStar = [&](float SX, float SY, float Radius, float Intensity, const TColor &Tint) {
    int Reach = int(std::ceil(Radius * 4));
    for (int DY = -Reach; DY <= Reach; ++DY)
      for (int DX = -Reach; DX <= Reach; ++DX) {
        int X = int(SX) + DX, Y = int(SY) + DY;
        if (X < 0 || Y < 0 || X >= Size || Y >= Size)
          continue;
        float FX = float(X) + 0.5f - SX, FY = float(Y) + 0.5f - SY;
        float G = Intensity * std::exp(-(FX * FX + FY * FY) / (2 * Radius * Radius));
        TColor &P = Image.At(X, Y);
        P.r = Clamp01(P.r + G * Tint.r);
        P.g = Clamp01(P.g + G * Tint.g);
        P.b = Clamp01(P.b + G * Tint.b);
      }
  };
  for (int I = 0; I < 1400; ++I) {
    float SX = float(Random.Range(0, Size)), SY = float(Random.Range(0, Size));
    float Intensity = float(0.15 + 0.6 * std::pow(Random.Uniform(), 3.0));
    float T = float(Random.Uniform());
    TColor Tint = T < 0.3f ? TColor{0.75f, 0.85f, 1, 1} : (T < 0.5f ? TColor{1, 0.9f, 0.75f, 1} : TColor{1, 1, 1, 1});
    AddStar(SX, SY, float(Random.Range(0.45, 0.8)), Intensity, Tint);
  }
  for (int I = 0; I < 40; ++I) {
    float SX = float(Random.Range(0, Size)), SY = float(Random.Range(0, Size));
    TColor Tint = (I % 3 == 0) ? TColor{0.7f, 0.8f, 1, 1} : ((I % 3 == 1) ? TColor{1, 0.85f, 0.7f, 1} : TColor{1, 1, 1, 1});
    AddStar(SX, SY, float(Random.Range(0.9, 1.4)), 1.0f, Tint);
    AddStar(SX, SY, float(Random.Range(3.0, 5.0)), 0.12f, Tint);
  }
  return Image;
}

TImage MakeParticle() {
  return Shade(64, 64, 3, [](float U, float V) {
    float Across = V - 0.5f; // t runs across the streak
    float Profile = std::exp(-(Across * Across) / (2 * 0.11f * 0.11f)) * (1 - SmoothStep(0.38f, 0.5f, std::fabs(Across)));
    float Core = std::exp(-(Across * Across) / (2 * 0.04f * 0.04f));
    float Along = SmoothStep(0.0f, 0.08f, U) * std::pow(1 - U, 1.4f);
    float Head = std::exp(-std::pow((U - 0.08f) / 0.06f, 2.0f));
    float Ends = SmoothStep(0.016f, 0.05f, U) * (1 - SmoothStep(0.94f, 0.984f, U)); // black border
    float L = Ends * (Along * (0.55f * Profile + 0.6f * Core) + 0.5f * Head * Core);
    return TColor{Clamp01(L * 1.0f), Clamp01(L * 0.92f), Clamp01(L * 0.78f), 1};
  });
}

} // namespace datagen
