// Arbitrary bytes as a BMP file: either a bitmap whose rows and 32-bit conversion lie
// within its own memory, or "Bitmap image is not valid", never anything else.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/Textures.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  TBitmap Bitmap;
  try {
    Bitmap.LoadFromBytes(std::span<const uint8_t>(Data, Size));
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
