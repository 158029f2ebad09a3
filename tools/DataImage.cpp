/*
 * Implements the picture helpers. They cover the TImage pixel store, a SplitMix64 generator and
 * integer hashes that give the same numbers on every run, periodic value noise with its octave
 * sum, and small colour arithmetic. Two writers turn a float TImage into 24-bit BMP or 32-bit TGA
 * bytes and save them in one write. Both writers convert channels through ToByte, whose optional
 * dither depends only on pixel position and channel, and both emit the bottom row first.
 */
#include "DataImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace datagen {

TImage::TImage(int W, int H, TColor Fill) : Width(W), Height(H), Pixels(size_t(W) * size_t(H), Fill) {}

uint64_t TDataRandom::Next() {
  uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

// Keeps the top 53 bits of Next and scales them so the largest result stays below 1.
double TDataRandom::Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

double TDataRandom::Range(double Lo, double Hi) { return Lo + (Hi - Lo) * Uniform(); }

// N <= 0 returns 0 without calling Next, so the sequence does not advance.
int TDataRandom::Int(int N) { return N <= 0 ? 0 : int(Next() % uint64_t(N)); }

// Box-Muller transform. U1 is kept above 1e-300 because Uniform can return exactly 0 and log(0) is
// infinite. Each call uses two draws and returns one value.
double TDataRandom::Gaussian() {
  double U1 = Uniform();
  double U2 = Uniform();
  if (U1 < 1e-300)
    U1 = 1e-300;
  return std::sqrt(-2.0 * std::log(U1)) * std::cos(6.283185307179586 * U2);
}

uint32_t Hash32(uint32_t X) {
  X ^= X >> 16;
  X *= 0x7FEB352Du;
  X ^= X >> 15;
  X *= 0x846CA68Bu;
  X ^= X >> 16;
  return X;
}

uint32_t Hash2(int X, int Y, uint32_t Seed) {
  return Hash32(uint32_t(X) * 0x8DA6B343u ^ Hash32(uint32_t(Y) * 0xD8163841u ^ Seed * 0xCB1AB31Fu));
}

// Coordinates wrap into 0..Period-1 even when negative: X = -1 with period 4 gives (-1 + 4) % 4 =
// 3. The low 24 bits of the hash become a value in 0..1.
static float LatticeValue(int X, int Y, int PeriodX, int PeriodY, uint32_t Seed) {
  X = ((X % PeriodX) + PeriodX) % PeriodX;
  Y = ((Y % PeriodY) + PeriodY) % PeriodY;
  return float(Hash2(X, Y, Seed) & 0xFFFFFF) / float(0xFFFFFF);
}

// 6t^5 - 15t^4 + 10t^3 is 0 at 0 and 1 at 1, with zero slope at both ends, so neighbouring cells
// join without creases.
static float Quintic(float T) { return T * T * T * (T * (T * 6 - 15) + 10); }

float TileNoise(float X, float Y, int PeriodX, int PeriodY, uint32_t Seed) {
  float FX = std::floor(X), FY = std::floor(Y);
  int IX = int(FX), IY = int(FY);
  float TX = Quintic(X - FX), TY = Quintic(Y - FY);
  float A = LatticeValue(IX, IY, PeriodX, PeriodY, Seed), B = LatticeValue(IX + 1, IY, PeriodX, PeriodY, Seed);
  float C = LatticeValue(IX, IY + 1, PeriodX, PeriodY, Seed), D = LatticeValue(IX + 1, IY + 1, PeriodX, PeriodY, Seed);
  return Mix(Mix(A, B, TX), Mix(C, D, TX), TY);
}

// Periods double along with the frequency, so every octave repeats over the same span of X and Y
// as the first and the sum still tiles. Each octave gets its own seed. Example: 3 octaves with
// Persistence 0.5 weigh 1, 0.5 and 0.25, and Norm is 1.75. With Octaves <= 0 the result is 0.
float TileFbm(float X, float Y, int PeriodX, int PeriodY, int Octaves, float Persistence, uint32_t Seed) {
  float Sum = 0, Norm = 0, Amp = 1;
  for (int O = 0; O < Octaves; ++O) {
    Sum += Amp * TileNoise(X, Y, PeriodX, PeriodY, Seed + uint32_t(O) * 101u);
    Norm += Amp;
    Amp *= Persistence;
    X *= 2;
    Y *= 2;
    PeriodX *= 2;
    PeriodY *= 2;
  }
  return Norm > 0 ? Sum / Norm : 0;
}

float Clamp01(float X) { return X < 0 ? 0 : (X > 1 ? 1 : X); }

float SmoothStep(float Edge0, float Edge1, float X) {
  float T = Clamp01((X - Edge0) / (Edge1 - Edge0));
  return T * T * (3 - 2 * T);
}

float Mix(float A, float B, float T) { return A + (B - A) * T; }

TColor MixColor(const TColor &A, const TColor &B, float T) {
  return {Mix(A.r, B.r, T), Mix(A.g, B.g, T), Mix(A.b, B.b, T), Mix(A.a, B.a, T)};
}

TColor Scale(const TColor &C, float F) { return {C.r * F, C.g * F, C.b * F, C.a}; }

namespace {

struct TFileCloser {
  void operator()(FILE *F) const { std::fclose(F); }
};
using TFile = std::unique_ptr<FILE, TFileCloser>;

// Channel to byte; the dither stays inside +-0.49 LSB so that 0 and 1 map to 0 and 255.
uint8_t ToByte(float V, int X, int Y, int Channel, bool Dither) {
  float D = 0;
  if (Dither)
    D = (float(Hash2(X, Y, uint32_t(Channel) + 77u) & 0xFFFF) / 65535.0f - 0.5f) * 0.98f;
  // |D| stays below 0.5, so V = 0 still rounds to 0 and V = 1 to 255.
  float B = std::round(Clamp01(V) * 255.0f + D);
  return uint8_t(std::clamp(B, 0.0f, 255.0f));
}

// Little-endian, the byte order of the BMP and TGA header fields.
void Put16(std::vector<uint8_t> &Out, uint32_t V) {
  Out.push_back(uint8_t(V));
  Out.push_back(uint8_t(V >> 8));
}

void Put32(std::vector<uint8_t> &Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}

void WriteAll(const std::string &Path, const std::vector<uint8_t> &Bytes) {
  TFile F(std::fopen(Path.c_str(), "wb"));
  if (!F)
    throw std::runtime_error("Cannot create file " + Path);
  if (std::fwrite(Bytes.data(), 1, Bytes.size(), F.get()) != Bytes.size())
    throw std::runtime_error("Cannot write file " + Path);
  // release hands the handle to fclose, so the deleter does not close it a second time. fclose is
  // checked because buffered data can fail to reach the file only at closing.
  if (std::fclose(F.release()) != 0)
    throw std::runtime_error("Cannot write file " + Path);
}

} // namespace

void WriteBMP24(const std::string &Path, const TImage &Image, bool Dither) {
  // Rows are rounded up to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16.
  const uint32_t RowBytes = (uint32_t(Image.Width) * 3 + 3) & ~3u;
  const uint32_t DataBytes = RowBytes * uint32_t(Image.Height);
  std::vector<uint8_t> Out;
  Out.reserve(54 + DataBytes);
  Out.push_back('B');
  Out.push_back('M');
  Put32(Out, 54 + DataBytes); // file size
  Put32(Out, 0);              // reserved
  Put32(Out, 54);             // offset of the pixels
  Put32(Out, 40);             // BITMAPINFOHEADER
  Put32(Out, uint32_t(Image.Width));
  Put32(Out, uint32_t(Image.Height)); // positive: bottom-up
  Put16(Out, 1);                      // planes
  Put16(Out, 24);                     // bits per pixel
  Put32(Out, 0);                      // BI_RGB
  Put32(Out, DataBytes);
  Put32(Out, 2835); // 72 dpi
  Put32(Out, 2835);
  Put32(Out, 0);
  Put32(Out, 0);
  // The bottom row comes first, but the dither still keys on the picture's own Y.
  for (int Y = Image.Height - 1; Y >= 0; --Y) {
    size_t Start = Out.size();
    for (int X = 0; X < Image.Width; ++X) {
      const TColor &C = Image.At(X, Y);
      Out.push_back(ToByte(C.b, X, Y, 2, Dither));
      Out.push_back(ToByte(C.g, X, Y, 1, Dither));
      Out.push_back(ToByte(C.r, X, Y, 0, Dither));
    }
    // Pads the row with zero bytes up to RowBytes.
    Out.resize(Start + RowBytes, 0);
  }
  WriteAll(Path, Out);
}

void WriteTGA32(const std::string &Path, const TImage &Image, bool Dither) {
  std::vector<uint8_t> Out;
  Out.reserve(18 + size_t(Image.Width) * size_t(Image.Height) * 4);
  // Byte 2 is the image type (2, uncompressed true colour). The ID length, colour map and origin
  // fields in the rest of these 12 bytes stay 0.
  const uint8_t Header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Out.insert(Out.end(), Header, Header + 12);
  Put16(Out, uint32_t(Image.Width));
  Put16(Out, uint32_t(Image.Height));
  Out.push_back(32);
  Out.push_back(8); // 8 alpha bits, bottom-left origin
  for (int Y = Image.Height - 1; Y >= 0; --Y)
    for (int X = 0; X < Image.Width; ++X) {
      const TColor &C = Image.At(X, Y);
      Out.push_back(ToByte(C.r, X, Y, 0, Dither));
      Out.push_back(ToByte(C.g, X, Y, 1, Dither));
      Out.push_back(ToByte(C.b, X, Y, 2, Dither));
      Out.push_back(ToByte(C.a, X, Y, 3, Dither));
    }
  WriteAll(Path, Out);
}

} // namespace datagen
