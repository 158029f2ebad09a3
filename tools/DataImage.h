// Pictures for the data generator: a float RGBA canvas, deterministic random numbers and
// tileable noise, and the two file writers the game's texture loader reads (24-bit BMP,
// 32-bit TGA).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct TColor {
  float r, g, b, a;
};

// RGBA picture, channels 0..1, row 0 at the top of the picture.
struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;

  TImage(int W, int H, TColor Fill = {0, 0, 0, 1});
  TColor &At(int X, int Y) { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
  const TColor &At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

// SplitMix64: the same sequence on every machine and every build. The game's own shared
// generator is deliberately not used here, so data never depends on game code.
class TDataRandom {
public:
  explicit TDataRandom(uint64_t Seed) : FState(Seed) {}
  uint64_t Next();
  double Uniform();                      // [0, 1)
  double Range(double Lo, double Hi);    // [Lo, Hi)
  int Int(int N);                        // 0..N-1; 0 when N <= 0
  double Gaussian();                     // mean 0, deviation 1

private:
  uint64_t FState;
};

uint32_t Hash32(uint32_t X);
uint32_t Hash2(int X, int Y, uint32_t Seed);

// Value noise on a lattice that repeats every PeriodX cells in x and PeriodY cells in y;
// result 0..1. Periods must be at least 1.
float TileNoise(float X, float Y, int PeriodX, int PeriodY, uint32_t Seed);
// Octaves layers of TileNoise, each at twice the frequency (and periods) and Persistence
// times the amplitude of the one before; normalised to 0..1.
float TileFbm(float X, float Y, int PeriodX, int PeriodY, int Octaves, float Persistence, uint32_t Seed);

float Clamp01(float X);
float SmoothStep(float Edge0, float Edge1, float X);
float Mix(float A, float B, float T);
TColor MixColor(const TColor &A, const TColor &B, float T);
TColor Scale(const TColor &C, float F); // rgb scaled, alpha kept

// Writes a bottom-up 24-bit BMP (BITMAPINFOHEADER, no compression), rows padded to 4 bytes.
// Dither adds a fixed sub-LSB pattern against banding; exact 0 and 1 stay exact.
// Throws std::runtime_error when the file cannot be written.
void WriteBMP24(const std::string &Path, const TImage &Image, bool Dither = true);

// Writes an uncompressed 32-bit TGA (type 2, no ID, no colour map, origins 0), rows
// bottom-up as usual. The game's loader takes the first byte of each pixel as red, so the
// bytes are stored R, G, B, A: that is what the game shows. Standard viewers expect B, G, R,
// A and show red and blue swapped. Throws std::runtime_error when the file cannot be written.
void WriteTGA32(const std::string &Path, const TImage &Image, bool Dither = true);

} // namespace datagen
