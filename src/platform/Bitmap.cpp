#include "platform/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/ByteSource.h"
#include "sim/Exceptions.h"

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
// Wider or taller than this is not a picture the game could use as a texture.
constexpr int64_t MaxDimension = 65535;
// A run-length stream of a few bytes may describe a picture of any size (its end code leaves
// the rest blank), and the picture is expanded before it is read: one of more pixels than this
// (2048 x 2048, sixteen times the game's largest picture) is refused rather than taking
// gigabytes and seconds for a file of a few bytes.
constexpr uint64_t MaxRunLengthPixels = uint64_t{1} << 22;

[[noreturn]] void NotValid() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Little-endian readers over a bounds-checked view of the file.
struct TReader {
  std::span<const uint8_t> Bytes;

  bool Has(uint64_t Offset, uint64_t Count) const { return Offset <= Bytes.size() && Count <= Bytes.size() - Offset; }
  uint16_t U16(uint64_t Offset) const {
    if (!Has(Offset, 2)) NotValid();
    return static_cast<uint16_t>(Bytes[Offset] | Bytes[Offset + 1] << 8);
  }
  uint32_t U32(uint64_t Offset) const {
    if (!Has(Offset, 4)) NotValid();
    return static_cast<uint32_t>(Bytes[Offset]) | static_cast<uint32_t>(Bytes[Offset + 1]) << 8 |
           static_cast<uint32_t>(Bytes[Offset + 2]) << 16 | static_cast<uint32_t>(Bytes[Offset + 3]) << 24;
  }
};

// Scales the field Mask picks out of Pixel to 0..255.
uint8_t Channel(uint32_t Pixel, uint32_t Mask) {
  if (Mask == 0) return 0;
  const int Shift = std::countr_zero(Mask);
  const uint64_t Max = Mask >> Shift;
  const uint64_t Value = (Pixel & Mask) >> Shift;
  return static_cast<uint8_t>((Value * 255 + Max / 2) / Max);
}

// Expands a BI_RLE8 or BI_RLE4 stream into rows packed as an uncompressed file holds them
// (RowBytes apart, bottom row first). Pixels the stream skips (delta, early end of line or
// end of bitmap) keep palette index 0. Encoders may run on into a row's padding (ImageMagick
// encodes whole 32-bit rows), which is kept like the padding of an uncompressed file; a run
// or a delta that would write beyond the stored rows, or a stream that ends before its
// end-of-bitmap code, is not valid.
std::vector<uint8_t> ExpandRunLengths(std::span<const uint8_t> Stream, uint32_t Bits, int64_t Height,
                                      uint64_t RowBytes) {
  std::vector<uint8_t> Rows(static_cast<size_t>(RowBytes * static_cast<uint64_t>(Height)));
  const int64_t RowPixels = static_cast<int64_t>(RowBytes * 8 / Bits);
  int64_t X = 0, Y = 0;
  auto Put = [&](uint8_t Index) {
    if (X >= RowPixels || Y >= Height) NotValid();
    uint8_t *Row = Rows.data() + static_cast<uint64_t>(Y) * RowBytes;
    if (Bits == 8)
      Row[X] = Index;
    else
      Row[X / 2] |= static_cast<uint8_t>(X % 2 == 0 ? Index << 4 : Index);
    ++X;
  };
  size_t At = 0;
  auto Next = [&]() -> uint8_t {
    if (At >= Stream.size()) NotValid();
    return Stream[At++];
  };
  for (;;) {
    const uint8_t Count = Next();
    const uint8_t Value = Next();
    if (Count > 0) {
      // An encoded run: RLE4 alternates the two nibbles of Value.
      for (int i = 0; i < Count; ++i) Put(Bits == 8 ? Value : (i % 2 == 0 ? Value >> 4 : Value & 15));
    } else if (Value == 0) {  // end of line
      X = 0;
      ++Y;
    } else if (Value == 1) {  // end of bitmap
      return Rows;
    } else if (Value == 2) {  // delta: move right and up without writing
      X += Next();
      Y += Next();
      if (X > RowPixels || Y > Height) NotValid();
    } else {
      // Absolute mode: Value literal pixels, padded to a whole number of 16-bit words.
      const size_t DataBytes = Bits == 8 ? Value : (Value + 1u) / 2;
      uint8_t Byte = 0;
      for (int i = 0; i < Value; ++i) {
        if (Bits == 8) {
          Put(Next());
        } else {
          if (i % 2 == 0) Byte = Next();
          Put(i % 2 == 0 ? Byte >> 4 : Byte & 15);
        }
      }
      if (DataBytes % 2 != 0) Next();
    }
  }
}

}  // namespace

void TBitmap::Clear() {
  FPixelFormat = pfDevice;
  FWidth = FHeight = FBitsPerPixel = FRowBytes = 0;
  FPixels.clear();
  FPixels.shrink_to_fit();
  FPalette = {};
  FMasks = {};
}

void TBitmap::LoadFromFile(const std::string &FileName) {
  Clear();
  TFileSource File(FileName);
  const std::vector<uint8_t> Bytes = File.ReadAll();
  LoadFromBytes(Bytes);
}

void TBitmap::LoadFromBytes(std::span<const uint8_t> Bytes) {
  Clear();
  try {
    const TReader In{Bytes};
    if (!In.Has(0, 2) || Bytes[0] != 'B' || Bytes[1] != 'M') NotValid();
    const uint32_t PixelOffset = In.U32(10);
    constexpr uint32_t Info = 14;  // the DIB header follows the 14-byte file header
    const uint32_t HeaderSize = In.U32(Info);

    int64_t Width, Height;
    uint32_t Bits, Compression = BI_RGB, ColoursUsed = 0;
    uint64_t PaletteOffset;
    uint32_t PaletteEntrySize = 4;
    bool TopDown = false;
    std::array<uint32_t, 4> Masks{};
    bool HasMasks = false;
    if (HeaderSize == 12) {
      Width = In.U16(Info + 4);
      Height = In.U16(Info + 6);
      Bits = In.U16(Info + 10);
      PaletteOffset = Info + 12;
      PaletteEntrySize = 3;
    } else if (HeaderSize == 40 || HeaderSize == 52 || HeaderSize == 56 || HeaderSize == 64 || HeaderSize == 108 ||
               HeaderSize == 124) {
      Width = static_cast<int32_t>(In.U32(Info + 4));
      Height = static_cast<int32_t>(In.U32(Info + 8));
      Bits = In.U16(Info + 14);
      Compression = In.U32(Info + 16);
      ColoursUsed = In.U32(Info + 32);
      PaletteOffset = Info + HeaderSize;
      if (Height < 0) {
        TopDown = true;
        Height = -Height;
      }
      if (Compression == BI_BITFIELDS) {
        // The masks sit inside a V2+ header, or right after a plain info header.
        const uint64_t MaskOffset = Info + 40;
        for (int i = 0; i < 3; ++i) Masks[i] = In.U32(MaskOffset + 4 * i);
        if (HeaderSize >= 56) Masks[3] = In.U32(MaskOffset + 12);
        if (HeaderSize == 40) PaletteOffset += 12;
        HasMasks = true;
      } else if (HeaderSize == 64 && Compression != BI_RGB) {
        NotValid();  // OS/2 compression codes mean something else
      }
    } else {
      NotValid();
    }

    if (Width <= 0 || Height <= 0 || Width > MaxDimension || Height > MaxDimension) NotValid();
    const bool RunLengths = Compression == BI_RLE8 || Compression == BI_RLE4;
    if (Compression != BI_RGB && Compression != BI_BITFIELDS && !RunLengths) NotValid();
    // Run-length bitmaps are always stored bottom-up, 8 bits with RLE8 and 4 bits with RLE4.
    if (RunLengths && (TopDown || HeaderSize == 12 || HeaderSize == 64 || Bits != (Compression == BI_RLE8 ? 8u : 4u)))
      NotValid();
    if (Compression == BI_BITFIELDS && Bits != 16 && Bits != 32) NotValid();
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32) NotValid();
    if (HeaderSize == 12 && Bits != 1 && Bits != 4 && Bits != 8 && Bits != 24) NotValid();

    TBitmapPixelFormat Format;
    switch (Bits) {
      case 1: Format = pf1bit; break;
      case 4: Format = pf4bit; break;
      case 8: Format = pf8bit; break;
      case 24: Format = pf24bit; break;
      case 16:
        if (!HasMasks) Masks = {0x7C00, 0x03E0, 0x001F, 0};
        Format = Masks[0] == 0x7C00 && Masks[1] == 0x03E0 && Masks[2] == 0x001F   ? pf15bit
                 : Masks[0] == 0xF800 && Masks[1] == 0x07E0 && Masks[2] == 0x001F ? pf16bit
                                                                                  : pfCustom;
        break;
      default:  // 32
        if (!HasMasks) Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        Format = Masks[0] == 0x00FF0000 && Masks[1] == 0x0000FF00 && Masks[2] == 0x000000FF ? pf32bit : pfCustom;
        break;
    }

    if (Bits <= 8) {
      // A table longer than the index range only repeats colours no pixel can name.
      uint64_t Entries = ColoursUsed == 0 || ColoursUsed > (1u << Bits) ? (1u << Bits) : ColoursUsed;
      // A core header gives no count: the table fills the room before the pixels.
      if (HeaderSize == 12 && PixelOffset > PaletteOffset)
        Entries = std::min<uint64_t>(Entries, (PixelOffset - PaletteOffset) / PaletteEntrySize);
      if (!In.Has(PaletteOffset, Entries * PaletteEntrySize)) NotValid();
      for (uint64_t i = 0; i < Entries; ++i) {
        const uint8_t *E = Bytes.data() + PaletteOffset + i * PaletteEntrySize;
        FPalette[i] = TRGBQuad{E[0], E[1], E[2], 0};
      }
    }

    const uint64_t FileRowBytes = (static_cast<uint64_t>(Width) * Bits + 31) / 32 * 4;
    const uint64_t PixelBytes = FileRowBytes * static_cast<uint64_t>(Height);
    std::vector<uint8_t> Expanded;
    if (RunLengths) {
      if (PixelOffset < Info + HeaderSize || !In.Has(PixelOffset, 0)) NotValid();
      if (static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) > MaxRunLengthPixels) NotValid();
      // The stream's length, when the header gives one, bounds it; otherwise it runs to the end of the file.
      const uint32_t StreamSize = In.U32(Info + 20);
      std::span<const uint8_t> Stream = Bytes.subspan(PixelOffset);
      if (StreamSize != 0 && StreamSize < Stream.size()) Stream = Stream.first(StreamSize);
      Expanded = ExpandRunLengths(Stream, Bits, Height, FileRowBytes);
    } else if (PixelOffset < Info + HeaderSize || !In.Has(PixelOffset, PixelBytes)) {
      NotValid();
    }

    FWidth = static_cast<int32_t>(Width);
    FHeight = static_cast<int32_t>(Height);
    FBitsPerPixel = static_cast<int32_t>(Bits);
    FMasks = Masks;
    const uint8_t *Pixels = RunLengths ? Expanded.data() : Bytes.data() + PixelOffset;
    auto FileRow = [&](int64_t Row) { return Pixels + (TopDown ? Row : Height - 1 - Row) * FileRowBytes; };

    if (Format == pf32bit) {
      // Stored B, G, R, X; kept as R, G, B, A. An all-zero fourth byte means "unused".
      bool AnyAlpha = Masks[3] != 0;
      if (Compression == BI_RGB)
        for (int64_t r = 0; r < Height && !AnyAlpha; ++r)
          for (int64_t x = 0; x < Width && !AnyAlpha; ++x) AnyAlpha = FileRow(r)[4 * x + 3] != 0;
      FRowBytes = FWidth * 4;
      FPixels.resize(static_cast<size_t>(PixelBytes));
      for (int64_t r = 0; r < Height; ++r) {
        const uint8_t *Src = FileRow(r);
        uint8_t *Dst = FPixels.data() + r * FRowBytes;
        for (int64_t x = 0; x < Width; ++x, Src += 4, Dst += 4) {
          Dst[0] = Src[2];
          Dst[1] = Src[1];
          Dst[2] = Src[0];
          Dst[3] = AnyAlpha ? Src[3] : 255;
        }
      }
      if (Masks[3] != 0 && Masks[3] != 0xFF000000u) {
        // An alpha field somewhere else: leave the words as stored and decode on conversion.
        Format = pfCustom;
      }
      if (Format == pfCustom) {
        for (int64_t r = 0; r < Height; ++r)
          std::memcpy(FPixels.data() + r * FRowBytes, FileRow(r), static_cast<size_t>(FRowBytes));
      }
    } else {
      FRowBytes = static_cast<int32_t>(FileRowBytes);
      FPixels.resize(static_cast<size_t>(PixelBytes));
      for (int64_t r = 0; r < Height; ++r)
        std::memcpy(FPixels.data() + r * FRowBytes, FileRow(r), static_cast<size_t>(FileRowBytes));
    }
    FPixelFormat = Format;
  } catch (...) {
    Clear();
    throw;
  }
}

uint32_t TBitmap::PixelAt(const uint8_t *Row, int32_t X) const {
  switch (FBitsPerPixel) {
    case 1: return (Row[X / 8] >> (7 - X % 8)) & 1;
    case 4: return (Row[X / 2] >> (X % 2 == 0 ? 4 : 0)) & 15;
    case 8: return Row[X];
    case 16: return static_cast<uint32_t>(Row[2 * X] | Row[2 * X + 1] << 8);
    case 24: return static_cast<uint32_t>(Row[3 * X] | Row[3 * X + 1] << 8 | Row[3 * X + 2] << 16);
    default:
      return static_cast<uint32_t>(Row[4 * X]) | static_cast<uint32_t>(Row[4 * X + 1]) << 8 |
             static_cast<uint32_t>(Row[4 * X + 2]) << 16 | static_cast<uint32_t>(Row[4 * X + 3]) << 24;
  }
}

void TBitmap::ConvertTo32Bit() {
  if (FPixelFormat == pf32bit || FPixels.empty()) return;
  std::vector<uint8_t> Converted(static_cast<size_t>(FWidth) * FHeight * 4);
  for (int32_t r = 0; r < FHeight; ++r) {
    const uint8_t *Src = ScanLine(r);
    uint8_t *Dst = Converted.data() + static_cast<size_t>(r) * FWidth * 4;
    for (int32_t x = 0; x < FWidth; ++x, Dst += 4) {
      const uint32_t P = PixelAt(Src, x);
      if (FBitsPerPixel <= 8) {
        const TRGBQuad &C = FPalette[P];
        Dst[0] = C.Red;
        Dst[1] = C.Green;
        Dst[2] = C.Blue;
        Dst[3] = 255;
      } else if (FBitsPerPixel == 24) {
        Dst[0] = static_cast<uint8_t>(P >> 16);
        Dst[1] = static_cast<uint8_t>(P >> 8);
        Dst[2] = static_cast<uint8_t>(P);
        Dst[3] = 255;
      } else {
        Dst[0] = Channel(P, FMasks[0]);
        Dst[1] = Channel(P, FMasks[1]);
        Dst[2] = Channel(P, FMasks[2]);
        Dst[3] = FMasks[3] != 0 ? Channel(P, FMasks[3]) : 255;
      }
    }
  }
  FPixels = std::move(Converted);
  FPixelFormat = pf32bit;
  FBitsPerPixel = 32;
  FRowBytes = FWidth * 4;
}
