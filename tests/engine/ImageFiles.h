// Builders for small BMP and TGA files, byte by byte, so each test states exactly what
// the file holds.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace images {

// Writes little-endian into a buffer that is already sized: Put16(B, 0, 0x1234) stores 0x34, then
// 0x12. At must leave room for the bytes written.
[[gnu::noinline]] inline void Put16(std::vector<uint8_t> &B, size_t At, uint32_t V) {
  B[At] = static_cast<uint8_t>(V);
  B[At + 1] = static_cast<uint8_t>(V >> 8);
}
[[gnu::noinline]] inline void Put32(std::vector<uint8_t> &B, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<uint8_t>(V >> (8 * i));
}

// Describes one BMP to build; the defaults give a 2 x 2, 24-bit, bottom-up file with the 40-byte
// header and every pixel 0.
struct TBmpSpec {
  int32_t Width = 2;
  int32_t Height = 2;
  int Bits = 24;
  uint32_t Compression = 0;  // 0 BI_RGB, 3 BI_BITFIELDS
  bool TopDown = false;
  uint32_t HeaderSize = 40;  // 12 (core), 40, 108, 124
  std::vector<std::array<uint8_t, 3>> Palette;  // R, G, B
  std::array<uint32_t, 4> Masks{};             // written for BI_BITFIELDS
  // The stored value of pixel (x, y), y = 0 the top row: a palette index, a 16-bit word,
  // 0xRRGGBB for 24 bits (stored B, G, R), or the 32-bit little-endian word.
  std::function<uint32_t(int X, int Y)> Pixel = [](int, int) { return 0u; };
};

inline std::vector<uint8_t> MakeBmp(const TBmpSpec &S) {
  const bool Core = S.HeaderSize == 12;
  // With BI_BITFIELDS and the 40-byte header, three masks follow the header; larger headers hold
  // the masks inside, so no extra bytes are needed.
  const size_t MaskBytes = S.Compression == 3 && S.HeaderSize == 40 ? 12 : 0;
  const size_t PaletteOffset = 14 + S.HeaderSize + MaskBytes;
  const size_t PaletteBytes = S.Palette.size() * (Core ? 3 : 4);
  const size_t PixelOffset = PaletteOffset + PaletteBytes;
  // Each row is padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
  // bytes, and at 1 bit (3 + 31) / 32 * 4 = 4.
  const size_t RowBytes = (static_cast<size_t>(S.Width) * S.Bits + 31) / 32 * 4;
  // The buffer starts zeroed, which the 1- and 4-bit cases rely on when they OR bits in, and which
  // leaves padding and header fields not set below at 0. ColourBmp(24), for example, comes to 54 +
  // 12 * 2 = 78 bytes.
  std::vector<uint8_t> B(PixelOffset + RowBytes * S.Height);
  B[0] = 'B';
  B[1] = 'M';
  Put32(B, 2, static_cast<uint32_t>(B.size()));
  Put32(B, 10, static_cast<uint32_t>(PixelOffset));
  Put32(B, 14, S.HeaderSize);
  // The 12-byte core header stores width and height in 16 bits and uses 3-byte palette entries;
  // the other headers use 32 bits and 4-byte entries.
  if (Core) {
    Put16(B, 18, static_cast<uint32_t>(S.Width));
    Put16(B, 20, static_cast<uint32_t>(S.Height));
    Put16(B, 22, 1);
    Put16(B, 24, static_cast<uint32_t>(S.Bits));
  } else {
    Put32(B, 18, static_cast<uint32_t>(S.Width));
    // A negative height marks a top-down file.
    Put32(B, 22, static_cast<uint32_t>(S.TopDown ? -S.Height : S.Height));
    Put16(B, 26, 1);
    Put16(B, 28, static_cast<uint32_t>(S.Bits));
    Put32(B, 30, S.Compression);
    // The colours-used field is set to the palette's size.
    Put32(B, 46, static_cast<uint32_t>(S.Palette.size()));
    if (S.Compression == 3)
      for (int i = 0; i < (S.HeaderSize >= 56 ? 4 : 3); ++i) Put32(B, 54 + 4 * i, S.Masks[i]);
  }
  // Palette entries are stored B, G, R; the last byte of a 4-byte entry stays 0.
  for (size_t i = 0; i < S.Palette.size(); ++i) {
    uint8_t *E = &B[PaletteOffset + i * (Core ? 3 : 4)];
    E[0] = S.Palette[i][2];
    E[1] = S.Palette[i][1];
    E[2] = S.Palette[i][0];
  }
  for (int y = 0; y < S.Height; ++y) {
    // y counts from the top, so a bottom-up file stores row y at Height - 1 - y.
    const int FileRow = S.TopDown ? y : S.Height - 1 - y;
    uint8_t *Row = &B[PixelOffset + FileRow * RowBytes];
    for (int x = 0; x < S.Width; ++x) {
      const uint32_t V = S.Pixel(x, y);
      switch (S.Bits) {
        // 1-bit pixels fill each byte from its high bit down, and 4-bit pixels fill the high
        // nibble first.
        case 1: Row[x / 8] |= static_cast<uint8_t>((V & 1) << (7 - x % 8)); break;
        case 4: Row[x / 2] |= static_cast<uint8_t>((V & 15) << (x % 2 == 0 ? 4 : 0)); break;
        case 8: Row[x] = static_cast<uint8_t>(V); break;
        case 16: Row[2 * x] = static_cast<uint8_t>(V), Row[2 * x + 1] = static_cast<uint8_t>(V >> 8); break;
        case 24:
          Row[3 * x] = static_cast<uint8_t>(V);
          Row[3 * x + 1] = static_cast<uint8_t>(V >> 8);
          Row[3 * x + 2] = static_cast<uint8_t>(V >> 16);
          break;
        // Any other depth is written as four little-endian bytes per pixel.
        default:
          for (int i = 0; i < 4; ++i) Row[4 * x + i] = static_cast<uint8_t>(V >> (8 * i));
      }
    }
  }
  return B;
}

// An uncompressed true-colour TGA: the 18-byte header, then Pixels exactly as given.
inline std::vector<uint8_t> MakeTga(int Width, int Height, int Bits, const std::vector<uint8_t> &Pixels) {
  // Header bytes not set below stay 0; width and height are written little-endian and keep only
  // their low 16 bits.
  std::vector<uint8_t> B(18 + Pixels.size(), 0);
  B[2] = 2;
  B[12] = static_cast<uint8_t>(Width);
  B[13] = static_cast<uint8_t>(Width >> 8);
  B[14] = static_cast<uint8_t>(Height);
  B[15] = static_cast<uint8_t>(Height >> 8);
  B[16] = static_cast<uint8_t>(Bits);
  B[17] = 8;
  for (size_t i = 0; i < Pixels.size(); ++i) B[18 + i] = Pixels[i];
  return B;
}

// Bytes 0, 1, 2, ... of the given length.
inline std::vector<uint8_t> Ramp(size_t Count) {
  std::vector<uint8_t> B(Count);
  // Each byte is i * 7 + 1 cut to 8 bits (1, 8, 15, ...), so neighbouring bytes always differ.
  for (size_t i = 0; i < Count; ++i) B[i] = static_cast<uint8_t>(i * 7 + 1);
  return B;
}

inline void WriteFile(const std::filesystem::path &Path, const std::vector<uint8_t> &Bytes) {
  // Creates any missing parent folders; a relative path lands in the current directory, which in
  // these tests is the temporary folder.
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char *>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// A fresh temporary folder that becomes the current directory; left and removed at the end.
class TTempFolder {
 public:
  // The previous current directory is saved first so the destructor can return to it; mkdtemp
  // replaces the X's in Template with a unique name and creates that folder.
  TTempFolder() {
    FOld = std::filesystem::current_path();
    char Template[] = "/tmp/kelto-engine-XXXXXX";
    FFolder = mkdtemp(Template);
    std::filesystem::current_path(FFolder);
  }
  ~TTempFolder() {
    // Leaves the folder before deleting it, and the error_code overload keeps a failed removal
    // from throwing out of the destructor.
    std::filesystem::current_path(FOld);
    std::error_code Ignored;
    std::filesystem::remove_all(FFolder, Ignored);
  }
  const std::filesystem::path &Path() const { return FFolder; }

 private:
  std::filesystem::path FOld, FFolder;
};

}  // namespace images
