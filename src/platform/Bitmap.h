// Windows bitmap (BMP) files: our own reader, standing in for the platform bitmap class.
//
// Reads uncompressed bitmaps (BI_RGB and BI_BITFIELDS) with 1, 4, 8, 16, 24 or 32 bits per
// pixel, stored bottom-up or top-down, with any of the usual headers (core, info, V2-V5),
// and run-length encoded ones (BI_RLE8 at 8 bits, BI_RLE4 at 4 bits, bottom-up, Windows
// headers); pixels a run-length stream skips keep palette index 0. Every row is kept top
// row first. JPEG/PNG-in-BMP, a run that writes outside the picture, a stream cut short
// and anything else is "Bitmap image is not valid".
//
// Pixel memory by format (one row = ScanLine(r), top row r = 0):
//   pf1bit, pf4bit, pf8bit   palette indices packed as in the file (most significant bits first)
//   pf15bit, pf16bit, pfCustom (16 bits)   little-endian words as in the file
//   pf24bit                  B, G, R bytes per pixel, as in the file
//   pf32bit                  R, G, B, A bytes per pixel (converted from the file's B, G, R, X:
//                            a file whose fourth bytes are all 0 is taken as opaque)
//   pfCustom (32 bits)       little-endian words as in the file, decoded by the bit masks
// ConvertTo32Bit turns any of them into pf32bit (palette colours, masks scaled to 8 bits,
// alpha 255 unless the file gives an alpha mask).
//
// Main thread or any thread; an instance is not shared.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Component.h"

enum TBitmapPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A palette entry as Windows stores it.
struct TRGBQuad {
  uint8_t Blue, Green, Red, Reserved;
};

class TBitmap : public TObject {
 public:
  // Raises EFOpenError "Cannot open file %s" when the file cannot be opened and
  // EInvalidGraphic "Bitmap image is not valid" for anything that is not a complete,
  // supported bitmap. On failure the bitmap is left empty.
  void LoadFromFile(const std::string &FileName);
  // The bytes of a whole .bmp file; EInvalidGraphic as above.
  void LoadFromBytes(std::span<const uint8_t> Bytes);

  TBitmapPixelFormat PixelFormat() const { return FPixelFormat; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Bits per pixel of the pixel memory (0 while empty).
  int32_t BitsPerPixel() const { return FBitsPerPixel; }
  // Bytes from one row to the next in the pixel memory.
  int32_t RowBytes() const { return FRowBytes; }
  // Row Row of the picture, 0 at the top; Row must be in 0 .. Height() - 1.
  const uint8_t *ScanLine(int32_t Row) const { return FPixels.data() + static_cast<size_t>(Row) * FRowBytes; }
  // The colour table of the palette formats; entries the file does not give are black.
  const std::array<TRGBQuad, 256> &Palette() const { return FPalette; }

  // Converts the pixels in place to pf32bit (R, G, B, A); nothing happens when they
  // already are, or while the bitmap is empty.
  void ConvertTo32Bit();

 private:
  void Clear();
  uint32_t PixelAt(const uint8_t *Row, int32_t X) const;

  TBitmapPixelFormat FPixelFormat = pfDevice;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FBitsPerPixel = 0;
  int32_t FRowBytes = 0;
  std::vector<uint8_t> FPixels;
  std::array<TRGBQuad, 256> FPalette{};
  std::array<uint32_t, 4> FMasks{};  // red, green, blue, alpha bit masks of 16/32-bit pixels
};
