// Arbitrary bytes as a BMP file: either a bitmap whose rows and 32-bit conversion lie
// within its own memory, or "Bitmap image is not valid", never anything else.
//
// An odd first byte builds a plausible file instead: the next bytes choose the header
// kind, bits per pixel, compression, size and colour count (some of them left raw, so
// they can still be absurd), and the rest is palette and pixel data.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/Textures.h"
#include "platform/Bitmap.h"
#include "sim/Exceptions.h"

namespace {

void Put32(std::vector<uint8_t> &B, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<uint8_t>(V >> (8 * i));
}

std::vector<uint8_t> Plausible(const uint8_t *Data, size_t Size) {
  std::array<uint8_t, 12> P{};
  for (size_t i = 0; i < P.size() && i < Size; ++i) P[i] = Data[i];
  const size_t Used = Size < P.size() ? Size : P.size();
  static const uint32_t HeaderSizes[] = {12, 40, 52, 56, 64, 108, 124, 41};
  static const uint16_t Bits[] = {1, 4, 8, 16, 24, 32, 2, 0};
  const uint32_t HeaderSize = HeaderSizes[P[0] % 8];
  const uint16_t Depth = Bits[P[1] % 8];
  const uint32_t Compression = P[2] % 5;
  const int32_t Width = static_cast<int8_t>(P[3]);
  const int32_t Height = static_cast<int8_t>(P[4]);
  const uint32_t Colours = P[5] < 200 ? P[5] : 0xFFFFFF00u | P[5];
  std::vector<uint8_t> B(14 + HeaderSize + 16, 0);
  B[0] = 'B';
  B[1] = 'M';
  Put32(B, 14, HeaderSize);
  if (HeaderSize == 12) {
    B[18] = static_cast<uint8_t>(Width);
    B[20] = static_cast<uint8_t>(Height);
    B[24] = static_cast<uint8_t>(Depth);
  } else {
    Put32(B, 18, static_cast<uint32_t>(Width));
    Put32(B, 22, static_cast<uint32_t>(Height));
    B[28] = static_cast<uint8_t>(Depth);
    Put32(B, 30, Compression);
    Put32(B, 46, Colours);
    if (B.size() >= 70)
      for (int i = 0; i < 4; ++i) Put32(B, 54 + 4 * i, static_cast<uint32_t>(P[6 + i]) << (P[10] % 25));
  }
  // The pixel offset: right after the header (plus masks), or wherever P[11] says.
  Put32(B, 10, P[11] < 128 ? static_cast<uint32_t>(B.size()) + 4u * P[11] : P[11]);
  B.insert(B.end(), Data + Used, Data + Size);
  return B;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  const std::vector<uint8_t> File =
      Size > 0 && (Data[0] & 1) != 0 ? Plausible(Data + 1, Size - 1) : std::vector<uint8_t>(Data, Data + Size);
  TBitmap Bitmap;
  try {
    Bitmap.LoadFromBytes(File);
  } catch (const EInvalidGraphic &) {
    return 0;
  }
  if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0) std::abort();
  // Touch the first and last byte of every row as the texture loader would copy them.
  unsigned Sum = 0;
  for (int32_t r = 0; r < Bitmap.Height(); ++r) Sum += Bitmap.ScanLine(r)[0] + Bitmap.ScanLine(r)[Bitmap.RowBytes() - 1];
  const TTextureImage Image = BitmapTextureImage(Bitmap);
  if (Image.Pixels.size() != static_cast<size_t>(Image.Width) * Image.Height * Image.Components) std::abort();
  return static_cast<int>(Sum & 0);
}
