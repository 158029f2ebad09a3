// The TGA and BMP readers and the file-name routing, without OpenGL.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/Textures.h"
#include "ImageFiles.h"
#include "platform/Bitmap.h"
#include "platform/ByteSource.h"
#include "sim/Exceptions.h"

using namespace images;

namespace {

// Wraps the bytes in a TMemorySource so each case feeds ReadTGA an in-memory file without touching
// the disk.
TTextureImage ReadTGABytes(const std::vector<uint8_t> &Bytes) {
  TMemorySource Source(Bytes);
  return ReadTGA(Source);
}

// A source that cannot tell its length, like a pipe.
class TStreamOnlySource : public TByteSource {
 public:
  // FBytes is declared before FInner, so it is built first and FInner is constructed over the
  // vector this object owns; swapping the two declarations would build FInner from a vector not
  // yet constructed.
  explicit TStreamOnlySource(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)), FInner(FBytes) {}
  size_t Read(void *Buffer, size_t Count) override { return FInner.Read(Buffer, Count); }
  // Never reports a length, so the reader cannot compare the claimed picture size with the bytes
  // available up front and can only learn of a short file by reading.
  std::optional<uint64_t> Remaining() const override { return std::nullopt; }

 private:
  std::vector<uint8_t> FBytes;
  TMemorySource FInner;
};

}  // namespace

// Covers case-insensitive extensions, both separators, a bare ".tga", ".tga" in a folder name
// rather than the last component, near-miss extensions and the empty string; only a last component
// ending in ".tga" in any case is expected to route to the TGA reader.
TEST(FileNameRouting, OnlyATgaExtensionGoesToTheTgaReader) {
  const struct {
    const char *Name;
    bool Tga;
  } Cases[] = {
      {"Data\\Font.TGA", true},   {"Data\\x.Tga", true},       {"Data/x.tga", true},
      {".tga", true},             {"Data\\x.tga.bmp", false},  {"Data\\x", false},
      {"Data\\x.targa", false},   {"Data.tga\\x", false},      {"Data.tga/x", false},
      {"x.tg", false},            {"x.tgax", false},           {"", false},
  };
  // The name is streamed into the failure message so a failing row names itself.
  for (const auto &C : Cases) EXPECT_EQ(IsTGAFileName(C.Name), C.Tga) << C.Name;
}

// Each case builds a 3 x 2 file, and Extra appends 0xEE bytes after the pixels that the reader
// must ignore; 26 is the size of a TGA 2.0 footer and 1 is a single stray byte.
TEST(TgaReader, AcceptsTrueColourAndKeepsTheStoredBytes) {
  const struct {
    int Bits;
    GLenum Format;
    int Components;
    size_t Extra;  // bytes after the pixel data (a footer)
  } Cases[] = {{24, GL_RGB, 3, 0}, {32, GL_RGBA, 4, 0}, {24, GL_RGB, 3, 26}, {32, GL_RGBA, 4, 1}};
  for (const auto &C : Cases) {
    const int W = 3, H = 2;
    // One byte per channel: 3 * 2 * 24 / 8 = 18 bytes at 24 bits, 24 bytes at 32 bits.
    const std::vector<uint8_t> Pixels = Ramp(static_cast<size_t>(W * H * C.Bits / 8));
    std::vector<uint8_t> File = MakeTga(W, H, C.Bits, Pixels);
    File.resize(File.size() + C.Extra, 0xEE);
    const TTextureImage Image = ReadTGABytes(File);
    EXPECT_EQ(Image.Width, W);
    EXPECT_EQ(Image.Height, H);
    EXPECT_EQ(Image.Format, C.Format);
    EXPECT_EQ(Image.Components, C.Components);
    // The pixel bytes are compared verbatim, so the reader must neither swap channels nor reverse
    // row order.
    EXPECT_EQ(Image.Pixels, Pixels) << "bytes reordered or rows flipped, " << C.Bits << " bits";
  }
}

// 258 is 0x0102, whose two bytes differ: reading the width big-endian would give 0x0201 = 513
// instead.
TEST(TgaReader, LargestDimensionsAreReadLittleEndian) {
  const TTextureImage Image = ReadTGABytes(MakeTga(258, 1, 24, Ramp(258 * 3)));
  EXPECT_EQ(Image.Width, 258);
}

// Each case takes a valid 2 x 2, 24-bit file and breaks one thing; the offsets follow the 18-byte
// TGA header: 0 ID length, 1 colour-map type, 2 image type, 5 colour-map length, 7 entry size, 8 X
// origin, 11 high byte of the Y origin.
TEST(TgaReader, RejectsEverythingElseAsInvalid) {
  const std::vector<uint8_t> Good = MakeTga(2, 2, 24, Ramp(12));
  // Copies the good file and overwrites a single byte, so each such case differs from an accepted
  // file at exactly one offset.
  auto With = [&](size_t At, uint8_t Value) {
    std::vector<uint8_t> B = Good;
    B[At] = Value;
    return B;
  };
  // Prefixes of 11, 12 and 17 bytes end before the width field, right at it and before the
  // descriptor byte; 18 is a whole header with no pixels.
  auto Prefix = [&](size_t Length) { return std::vector<uint8_t>(Good.begin(), Good.begin() + Length); };
  // The last case claims 65535 * 65535 * 4, about 17 billion bytes, while holding 100, so the size
  // must be refused rather than allocated.
  const struct {
    const char *What;
    std::vector<uint8_t> File;
  } Cases[] = {
      {"empty", {}},
      {"11 bytes", Prefix(11)},
      {"12 bytes", Prefix(12)},
      {"17 bytes", Prefix(17)},
      {"header only", Prefix(18)},
      {"pixel data one byte short", Prefix(Good.size() - 1)},
      {"ID length 1", With(0, 1)},
      {"colour-mapped", With(1, 1)},
      {"run-length encoded", With(2, 10)},
      {"grey-scale", With(2, 3)},
      {"colour-map type 1 image", With(2, 1)},
      {"colour-map length", With(5, 1)},
      {"colour-map entry size", With(7, 24)},
      {"X origin 1", With(8, 1)},
      {"Y origin 256", With(11, 1)},
      {"width 0", MakeTga(0, 2, 24, Ramp(12))},
      {"height 0", MakeTga(2, 0, 24, Ramp(12))},
      {"16 bits", MakeTga(2, 2, 16, Ramp(8))},
      {"8 bits", MakeTga(2, 2, 8, Ramp(4))},
      {"0 bits", MakeTga(2, 2, 0, Ramp(4))},
      {"255 bits", MakeTga(2, 2, 255, Ramp(64))},
      {"65535 x 65535 x 32 claimed by a tiny file", MakeTga(65535, 65535, 32, Ramp(100))},
  };
  // Each case must throw EInvalidOperation with exactly this message; a return is reported as
  // acceptance, and any other exception type escapes the try and fails the test.
  for (const auto &C : Cases) {
    try {
      ReadTGABytes(C.File);
      ADD_FAILURE() << C.What << " was accepted";
    } catch (const EInvalidOperation &E) {
      EXPECT_STREQ(E.what(), "Invalid TGA file") << C.What;
    }
  }
}

// Whole is a complete 4 x 4, 32-bit file of 64 pixel bytes and must read back unchanged; Huge
// claims 65535 * 65535 * 4 bytes but holds 5000, so reading it has to end in EInvalidOperation.
TEST(TgaReader, AnUnsizedSourceIsReadInFullOrRejected) {
  TStreamOnlySource Whole(MakeTga(4, 4, 32, Ramp(64)));
  EXPECT_EQ(ReadTGA(Whole).Pixels, Ramp(64));
  TStreamOnlySource Huge(MakeTga(65535, 65535, 32, Ramp(5000)));
  EXPECT_THROW(ReadTGA(Huge), EInvalidOperation);
}

// Both a missing file and a directory named like a TGA file must fail with EFOpenError, whose
// message repeats the name exactly as given, backslash included.
TEST(TgaReader, MissingFileAndFolderCannotBeOpened) {
  TTempFolder Folder;
  // A directory with a .tga name, so opening it must fail instead of yielding an empty source.
  std::filesystem::create_directories("Data/Folder.tga");
  for (const char *Name : {"Data\\Missing.tga", "Data\\Folder.tga"}) {
    try {
      TFileSource File(Name);
      ADD_FAILURE() << Name << " opened";
    } catch (const EFOpenError &E) {
      EXPECT_EQ(E.Message(), std::string("Cannot open file ") + Name);
    }
  }
}

// Written with a forward slash and opened with a backslash; getting the same four bytes back shows
// the backslash name reached that file.
TEST(TgaReader, ReadsAFileGivenWithBackslashes) {
  TTempFolder Folder;
  WriteFile("Data/Light.tga", MakeTga(1, 1, 32, {1, 2, 3, 4}));
  TFileSource File("Data\\Light.tga");
  EXPECT_EQ(ReadTGA(File).Pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
}

// --- BMP -------------------------------------------------------------------------------

namespace {

// The RGBA bytes of pixel (x, y) after conversion to 32 bits.
std::array<uint8_t, 4> Rgba(const TBitmap &B, int X, int Y) {
  // Only valid after ConvertTo32Bit: the 4 * X offset assumes four bytes per pixel, and on any
  // other format it would land on the wrong bytes.
  const uint8_t *P = B.ScanLine(Y) + 4 * X;
  return {P[0], P[1], P[2], P[3]};
}

using TRgba = std::array<uint8_t, 4>;

}  // namespace

// Every case encodes the same picture through MakeBmp; the load is checked for pixel format and a
// few raw stored bytes, then every pixel is compared after ConvertTo32Bit.
TEST(BitmapReader, ReadsEveryFormatTopRowFirstAndConvertsTo32Bits) {
  // A 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
  const std::vector<TRgba> Expected = {{255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255},
                                       {255, 255, 255, 255}, {0, 0, 0, 255},   {128, 128, 128, 255}};
  // Entries follow the order of Expected, so palette index 3 * Y + X gives the same colour the
  // direct-colour cases store.
  const std::vector<std::array<uint8_t, 3>> Palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                                        {255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
  // Row-major from the top row: pixel (2, 1) is index 5, the grey entry.
  auto Index = [](int X, int Y) { return static_cast<uint32_t>(3 * Y + X); };
  // Packs a pixel as 0xRRGGBB; red (255, 0, 0) gives 0xFF0000.
  auto Rgb = [&](int X, int Y) {
    const TRgba &C = Expected[static_cast<size_t>(3 * Y + X)];
    return static_cast<uint32_t>(C[0] << 16 | C[1] << 8 | C[2]);
  };
  // Scales each 8-bit channel to its field width with rounding, then shifts red and green into
  // place, blue staying at bit 0.
  auto Pack = [&](int X, int Y, int RBits, int GBits, int BBits, int GShift, int RShift) {
    const TRgba &C = Expected[static_cast<size_t>(3 * Y + X)];
    // (V * max + 127) / 255 rounds to the nearest step: 255 at 5 bits gives 8032 / 255 = 31, and
    // 128 gives 4095 / 255 = 16.
    auto Scale = [](uint8_t V, int Bits) { return static_cast<uint32_t>((V * ((1 << Bits) - 1) + 127) / 255); };
    return Scale(C[0], RBits) << RShift | Scale(C[1], GBits) << GShift | Scale(C[2], BBits);
  };
  // Grey 128 does not survive 5 bits exactly: 16 of 31 reads back as 132.
  const TRgba Grey5 = {132, 132, 132, 255};
  // Only green has 6 bits in 5-6-5: (128 * 63 + 127) / 255 = 32, and 32 of 63 reads back as 130
  // while red and blue stay at 132.
  const TRgba Grey6 = {132, 130, 132, 255};

  // LastPixel is the expected RGBA of pixel (2, 1), the one that varies by format through grey
  // rounding, alpha or the 1-bit palette.
  struct TCase {
    const char *What;
    TBmpSpec Spec;
    TBitmapPixelFormat Format;
    TRgba LastPixel;
  };
  std::vector<TCase> Cases;
  // Every case is forced to 3 x 2, so specs only choose depth, palette and encoding; Last defaults
  // to the exact grey.
  auto Add = [&](const char *What, TBmpSpec S, TBitmapPixelFormat F, TRgba Last = {128, 128, 128, 255}) {
    S.Width = 3;
    S.Height = 2;
    Cases.push_back({What, S, F, Last});
  };
  // S is reused, so settings such as TopDown or HeaderSize carry into later cases until S = {}
  // resets it.
  TBmpSpec S;
  S.Bits = 24;
  S.Pixel = Rgb;
  Add("24 bits bottom-up", S, pf24bit);
  S.TopDown = true;
  Add("24 bits top-down", S, pf24bit);
  S = {};
  S.Bits = 8;
  S.Palette = Palette;
  S.Pixel = Index;
  Add("8 bits", S, pf8bit);
  // 12 is the size of the older core header; the palette and indices are carried over from the
  // previous case.
  S.HeaderSize = 12;
  Add("8 bits, core header", S, pf8bit);
  S = {};
  S.Bits = 4;
  S.Palette = Palette;
  S.Pixel = Index;
  Add("4 bits", S, pf4bit);
  S.TopDown = true;
  Add("4 bits top-down", S, pf4bit);
  S = {};
  S.Bits = 1;
  S.Palette = {{10, 20, 30}, {200, 100, 50}};
  // A checkerboard: (2, 1) gives (2 + 1) % 2 = 1, the second entry, which is the LastPixel passed
  // below.
  S.Pixel = [](int X, int Y) { return static_cast<uint32_t>((X + Y) % 2); };
  Add("1 bit", S, pf1bit, {200, 100, 50, 255});
  S = {};
  S.Bits = 16;
  S.Pixel = [&](int X, int Y) { return Pack(X, Y, 5, 5, 5, 5, 10); };
  // Without bit fields, 16 bits means 5-5-5 with red at bit 10 and green at bit 5, reported as
  // pf15bit.
  Add("16 bits, plain 5-5-5", S, pf15bit, Grey5);
  // Compression 3 is BI_BITFIELDS, so the masks decide the layout, here 5-6-5.
  S.Compression = 3;
  S.Masks = {0xF800, 0x07E0, 0x001F, 0};
  S.Pixel = [&](int X, int Y) { return Pack(X, Y, 5, 6, 5, 5, 11); };
  Add("16 bits, 5-6-5 bit fields", S, pf16bit, Grey6);
  // 124 is the size of the V5 header; masks and pixels stay the same.
  S.HeaderSize = 124;
  Add("16 bits, 5-6-5 bit fields, V5 header", S, pf16bit, Grey6);
  S = {};
  S.Bits = 32;
  S.Pixel = Rgb;  // B, G, R, 0
  // The fourth byte is zero in every pixel, and the expected alpha is still 255.
  Add("32 bits, unused fourth byte", S, pf32bit);
  // Sets the top byte to 0x80 in every pixel, so alpha 128 is expected; the check loop spots this
  // case through the top bit of pixel (0, 0).
  S.Pixel = [&](int X, int Y) { return Rgb(X, Y) | 0x80000000u; };
  Add("32 bits with alpha in the fourth byte", S, pf32bit, {128, 128, 128, 128});
  S = {};
  S.Bits = 32;
  S.Compression = 3;
  // 108 is the size of the V4 header; these masks put red in the low byte and alpha in the top
  // byte, which is reported as pfCustom.
  S.HeaderSize = 108;
  S.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // stored R, G, B, A
  S.Pixel = [&](int X, int Y) {
    const TRgba &C = Expected[static_cast<size_t>(3 * Y + X)];
    return static_cast<uint32_t>(C[0] | C[1] << 8 | C[2] << 16 | 0x40u << 24);
  };
  Add("32 bits, R-G-B-A bit fields", S, pfCustom, {128, 128, 128, 0x40});

  // SCOPED_TRACE attaches the case name to every failure raised inside the iteration.
  for (TCase &C : Cases) {
    SCOPED_TRACE(C.What);
    TBitmap B;
    B.LoadFromBytes(MakeBmp(C.Spec));
    EXPECT_EQ(B.PixelFormat(), C.Format);
    ASSERT_EQ(B.Width(), 3);
    ASSERT_EQ(B.Height(), 2);
    // Pixel 0 of row 0 is red stored as 0, 0, 255, byte 4 is green's G of pixel 1, and row 1
    // starts with white; passing for both 24-bit files shows bottom-up and top-down storage both
    // load with row 0 at the top.
    if (C.Format == pf24bit) {
      // Stored as B, G, R; the top row first.
      EXPECT_EQ(B.ScanLine(0)[0], 0);
      EXPECT_EQ(B.ScanLine(0)[2], 255);
      EXPECT_EQ(B.ScanLine(0)[4], 255);
      EXPECT_EQ(B.ScanLine(1)[0], 255);
    }
    // Before conversion an 8-bit bitmap keeps palette indices: top row pixel 1 is index 1, bottom
    // row pixel 2 is index 5.
    if (C.Format == pf8bit) {
      EXPECT_EQ(B.ScanLine(0)[1], 1);
      EXPECT_EQ(B.ScanLine(1)[2], 5);
    }
    B.ConvertTo32Bit();
    EXPECT_EQ(B.PixelFormat(), pf32bit);
    EXPECT_EQ(B.BitsPerPixel(), 32);
    // The 1-bit case has its own two-colour palette, so Expected does not apply to it.
    if (C.Spec.Bits != 1) {
      // Only the first five pixels are compared with Expected; the sixth, the grey, is checked
      // against LastPixel after the branch.
      for (int i = 0; i < 5; ++i) {
        TRgba Want = Expected[static_cast<size_t>(i)];
        if (C.Spec.Pixel(0, 0) & 0x80000000u) Want[3] = 128;
        if (C.Format == pfCustom) Want[3] = 0x40;
        EXPECT_EQ(Rgba(B, i % 3, i / 3), Want) << "pixel " << i;
      }
    } else {
      EXPECT_EQ(Rgba(B, 0, 0), (TRgba{10, 20, 30, 255}));
      EXPECT_EQ(Rgba(B, 1, 0), (TRgba{200, 100, 50, 255}));
    }
    EXPECT_EQ(Rgba(B, 2, 1), C.LastPixel);
  }
}

// The palette has one entry, so index 200 is beyond it and is expected to read as opaque black
// rather than fail.
TEST(BitmapReader, PaletteIndicesBeyondTheTableReadAsBlack) {
  TBmpSpec S;
  S.Width = 2;
  S.Height = 1;
  S.Bits = 8;
  S.Palette = {{9, 9, 9}};
  S.Pixel = [](int X, int) { return X == 0 ? 0u : 200u; };
  TBitmap B;
  B.LoadFromBytes(MakeBmp(S));
  B.ConvertTo32Bit();
  EXPECT_EQ(Rgba(B, 0, 0), (TRgba{9, 9, 9, 255}));
  EXPECT_EQ(Rgba(B, 1, 0), (TRgba{0, 0, 0, 255}));
}

// Starts from a valid 3 x 3, 24-bit file; the offsets follow the 14-byte file header and 40-byte
// info header: 2 file size, 10 pixel offset, 14 header size, 18 width, 22 height, 28 bits per
// pixel, 30 compression, 46 colours used.
TEST(BitmapReader, RejectsDamagedFilesAsNotValid) {
  TBmpSpec S;
  S.Width = 3;
  S.Height = 3;
  S.Bits = 24;
  const std::vector<uint8_t> Good = MakeBmp(S);
  // Each helper copies the good file and overwrites one 32-bit or 16-bit field.
  auto With32 = [&](size_t At, uint32_t Value) {
    std::vector<uint8_t> B = Good;
    Put32(B, At, Value);
    return B;
  };
  auto With16 = [&](size_t At, uint32_t Value) {
    std::vector<uint8_t> B = Good;
    Put16(B, At, Value);
    return B;
  };
  // A 256-entry palette needs 1024 bytes after the 54-byte headers; CutPalette keeps only 100 of
  // them, and HugeColoursUsed claims 0xFFFFFFFF colours while keeping 12.
  TBmpSpec Paletted;
  Paletted.Bits = 8;
  Paletted.Palette.resize(256);
  std::vector<uint8_t> CutPalette = MakeBmp(Paletted);
  Put32(CutPalette, 10, 54);    // pixel data claimed to start right after the header
  CutPalette.resize(54 + 100);  // and the table cut short
  std::vector<uint8_t> HugeColoursUsed = MakeBmp(Paletted);
  Put32(HugeColoursUsed, 46, 0xFFFFFFFF);
  HugeColoursUsed.resize(54 + 3 * 4);

  // A width of 0x7FFFFFFF times 3 bytes per pixel exceeds 32 bits when the row size is computed,
  // and INT_MIN as a height cannot be negated in an int.
  const struct {
    const char *What;
    std::vector<uint8_t> File;
  } Cases[] = {
      {"empty", {}},
      {"signature only", {'B', 'M'}},
      {"wrong signature", [&] { auto B = Good; B[0] = 'M'; return B; }()},
      {"file header only", std::vector<uint8_t>(Good.begin(), Good.begin() + 14)},
      {"info header cut short", std::vector<uint8_t>(Good.begin(), Good.begin() + 40)},
      {"pixel data one byte short", std::vector<uint8_t>(Good.begin(), Good.end() - 1)},
      {"header size 0", With32(14, 0)},
      {"header size 41", With32(14, 41)},
      {"header size huge", With32(14, 0xFFFFFFF0)},
      {"width 0", With32(18, 0)},
      {"height 0", With32(22, 0)},
      {"negative width", With32(18, static_cast<uint32_t>(-3))},
      {"height INT_MIN", With32(22, 0x80000000u)},
      {"width beyond 65535", With32(18, 65536)},
      {"width that overflows the row size", With32(18, 0x7FFFFFFF)},
      {"65535 x 65535 in a tiny file", [&] { auto B = With32(18, 65535); Put32(B, 22, 65535); return B; }()},
      {"2 bits per pixel", With16(28, 2)},
      {"0 bits per pixel", With16(28, 0)},
      {"64 bits per pixel", With16(28, 64)},
      {"run-length encoding on 24 bits", With32(30, 1)},
      {"JPEG inside", With32(30, 4)},
      {"bit fields on 24 bits", With32(30, 3)},
      {"pixel offset beyond the file", With32(10, 0x7FFFFFFF)},
      {"pixel offset inside the header", With32(10, 20)},
      {"palette cut short", CutPalette},
      {"colour count huge, file tiny", HugeColoursUsed},
  };
  // A failed load must leave the bitmap empty as well as throw, so Width stays 0 after every
  // rejected case.
  for (const auto &C : Cases) {
    TBitmap B;
    try {
      B.LoadFromBytes(C.File);
      ADD_FAILURE() << C.What << " was accepted";
    } catch (const EInvalidGraphic &E) {
      EXPECT_STREQ(E.what(), "Bitmap image is not valid") << C.What;
    }
    EXPECT_EQ(B.Width(), 0) << C.What;
  }
}

namespace {

// A paletted bitmap whose pixel data is the given run-length stream (bottom-up, Windows
// info header, 16 grey palette entries).
std::vector<uint8_t> MakeRleBmp(int Width, int Height, int Bits, const std::vector<uint8_t> &Stream) {
  TBmpSpec S;
  S.Width = Width;
  S.Height = Height;
  S.Bits = Bits;
  // Entry i is (16 * i, 16 * i, 0), so the red channel of a converted pixel is 16 times its index.
  for (uint8_t i = 0; i < 16; ++i) S.Palette.push_back({static_cast<uint8_t>(16 * i), static_cast<uint8_t>(16 * i), 0});
  std::vector<uint8_t> B = MakeBmp(S);
  // Reads only the low 16 bits of the offset, which is enough here: 54 header bytes plus 16
  // entries of 4 bytes is 118.
  const uint32_t PixelOffset = B[10] | B[11] << 8;
  B.resize(PixelOffset);
  B.insert(B.end(), Stream.begin(), Stream.end());
  Put32(B, 2, static_cast<uint32_t>(B.size()));
  Put32(B, 30, Bits == 8 ? 1 : 2);
  Put32(B, 34, static_cast<uint32_t>(Stream.size()));
  return B;
}

// Palette indices of the picture, top row first.
std::vector<std::vector<uint32_t>> Indices(const TBitmap &B) {
  std::vector<std::vector<uint32_t>> Rows;
  for (int y = 0; y < B.Height(); ++y) {
    std::vector<uint32_t> Row;
    for (int x = 0; x < B.Width(); ++x) {
      const uint8_t *L = B.ScanLine(y);
      // At 4 bits two pixels share a byte with the even x in the high nibble: x = 3 reads L[1] &
      // 15.
      Row.push_back(B.BitsPerPixel() == 8 ? L[x] : (L[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15);
    }
    Rows.push_back(Row);
  }
  return Rows;
}

}  // namespace

TEST(BitmapReader, ExpandsRunLengthEncodedPalettes) {
  using TRows = std::vector<std::vector<uint32_t>>;
  // In the RLE4 case, 5, 0x12 gives 1, 2, 1, 2, 1, then 0, 0 ends the row and 0, 3 reads 0x34,
  // 0x50 as 3, 4, 5; in the last case a 3-pixel row is stored in 4 bytes, so a run of 4 still
  // fits.
  const struct {
    const char *What;
    int Width, Height, Bits;
    std::vector<uint8_t> Stream;
    TRows Expected;  // top row first
  } Cases[] = {
      // Bottom row: a run of 3 and three literals (odd: a padding byte follows); top row: a run
      // of 1, then end of bitmap (the rest stays 0).
      {"RLE8 runs, literals, early end", 6, 2, 8, {3, 7, 0, 3, 1, 2, 4, 0, 0, 0, 1, 9, 0, 1},
       {{9, 0, 0, 0, 0, 0}, {7, 7, 7, 1, 2, 4}}},
      // Four literals need no padding; a delta moves up one row from x = 4, then a run of 1.
      {"RLE8 even literal and delta", 5, 2, 8, {0, 4, 4, 5, 6, 3, 0, 2, 0, 1, 1, 8, 0, 1},
       {{0, 0, 0, 0, 8}, {4, 5, 6, 3, 0}}},
      // RLE4 runs alternate the two nibbles; a literal of 3 nibbles uses 2 bytes, padded to a word.
      {"RLE4 runs and literals", 5, 2, 4, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
       {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}}},
      {"RLE4 literal of 5 nibbles", 5, 1, 4, {0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 1}, {{10, 11, 12, 13, 14}}},
      // Rows are stored in whole 32-bit words; a run may fill the padding after the last pixel.
      {"RLE8 run into the row's padding", 3, 1, 8, {4, 6, 0, 1}, {{6, 6, 6}}},
  };
  for (const auto &C : Cases) {
    TBitmap B;
    B.LoadFromBytes(MakeRleBmp(C.Width, C.Height, C.Bits, C.Stream));
    EXPECT_EQ(B.PixelFormat(), C.Bits == 8 ? pf8bit : pf4bit) << C.What;
    EXPECT_EQ(Indices(B), C.Expected) << C.What;
    B.ConvertTo32Bit();
    // With the palette from MakeRleBmp, the red of pixel (0, 0) must be 16 times its index, e.g.
    // index 9 gives 144.
    EXPECT_EQ(Rgba(B, 0, 0)[0], 16 * C.Expected[0][0]) << C.What;
  }

  // Width 4 at 8 bits stores 4 bytes a row, so a run of 5 overflows it; after an end of line,
  // height 1 leaves no further row; a delta of 5 passes width 4; a delta of 2 rows leaves height
  // 2.
  const struct {
    const char *What;
    int Width, Height, Bits;
    std::vector<uint8_t> Stream;
  } Bad[] = {
      {"run past the stored row's end", 4, 2, 8, {5, 1, 0, 1}},
      {"literal past the stored row's end", 2, 1, 8, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}},
      {"rows past the top", 2, 1, 8, {2, 1, 0, 0, 2, 1, 0, 1}},
      {"delta beyond the picture", 4, 2, 8, {0, 2, 5, 0, 1, 1, 0, 1}},
      {"delta above the top, then a run", 4, 2, 8, {0, 2, 0, 2, 1, 1, 0, 1}},
      {"no end of bitmap", 2, 1, 8, {2, 1}},
      {"escape cut short", 2, 1, 8, {0}},
      {"literal cut short", 4, 1, 8, {0, 4, 1, 2}},
      {"RLE4 run past the stored row's end", 3, 1, 4, {9, 0x11, 0, 1}},
  };
  // Each bad stream must throw this exact message and leave the bitmap empty.
  for (const auto &C : Bad) {
    TBitmap B;
    try {
      B.LoadFromBytes(MakeRleBmp(C.Width, C.Height, C.Bits, C.Stream));
      ADD_FAILURE() << C.What << " was accepted";
    } catch (const EInvalidGraphic &E) {
      EXPECT_STREQ(E.what(), "Bitmap image is not valid") << C.What;
    }
    EXPECT_EQ(B.Width(), 0) << C.What;
  }

  // A few bytes must not make the reader expand gigabytes (found by fuzzing): a run-length
  // picture of more than 2048 x 2048 pixels is refused, whatever its stream.
  for (const auto &[Width, Height] : {std::pair{65535u, 65535u}, std::pair{65374u, 767u}, std::pair{2049u, 2048u}}) {
    // A valid tiny RLE file with its size fields rewritten; 2049 x 2048 is 4,196,352 pixels, just
    // 2048 above 2048 x 2048.
    std::vector<uint8_t> Huge = MakeRleBmp(2, 1, 8, {0, 1});
    Put32(Huge, 18, Width);
    Put32(Huge, 22, Height);
    TBitmap B;
    EXPECT_THROW(B.LoadFromBytes(Huge), EInvalidGraphic) << Width << " x " << Height;
    EXPECT_EQ(B.Width(), 0);
  }

  // Run-length encoding with the wrong depth or stored top-down is not a Windows bitmap.
  std::vector<uint8_t> Rle4On8 = MakeRleBmp(2, 1, 8, {2, 1, 0, 1});
  // Compression 2 is RLE4, declared here on an 8-bit picture.
  Put32(Rle4On8, 30, 2);
  std::vector<uint8_t> TopDown = MakeRleBmp(2, 1, 8, {2, 1, 0, 1});
  // A negative height marks a top-down file, which is not allowed with run-length encoding.
  Put32(TopDown, 22, static_cast<uint32_t>(-1));
  for (const auto &File : {Rle4On8, TopDown}) {
    TBitmap B;
    EXPECT_THROW(B.LoadFromBytes(File), EInvalidGraphic);
  }
}

// ImageMagick writes 8- and 4-bit palette bitmaps run-length encoded by default: they read
// back as the same picture as its uncompressed twin.
TEST(BitmapReader, ReadsRunLengthFilesWrittenByImageMagick) {
  const std::filesystem::path Dir = KELTO_TEST_DATA_DIR;
  // Each name has a compressed file and a "-plain" twin; after conversion every row must match
  // byte for byte over RowBytes.
  for (const char *Name : {"rle8-200", "rle8-12"}) {
    TBitmap Packed, Plain;
    Packed.LoadFromFile((Dir / (std::string(Name) + ".bmp")).string());
    Plain.LoadFromFile((Dir / (std::string(Name) + "-plain.bmp")).string());
    ASSERT_EQ(Packed.Width(), Plain.Width()) << Name;
    ASSERT_EQ(Packed.Height(), Plain.Height()) << Name;
    Packed.ConvertTo32Bit();
    Plain.ConvertTo32Bit();
    for (int y = 0; y < Plain.Height(); ++y)
      ASSERT_EQ(0, std::memcmp(Packed.ScanLine(y), Plain.ScanLine(y), static_cast<size_t>(Plain.RowBytes())))
          << Name << " row " << y;
  }
}

TEST(BitmapReader, MissingFileCannotBeOpened) {
  TTempFolder Folder;
  TBitmap B;
  try {
    // The message must repeat the name exactly as given, backslash included.
    B.LoadFromFile("Data\\Ball.bmp");
    FAIL() << "opened";
  } catch (const EFOpenError &E) {
    EXPECT_STREQ(E.what(), "Cannot open file Data\\Ball.bmp");
  }
}

// A 24-bit bitmap stays B, G, R, and its rows are packed at 9 bytes, though the stored file pads
// each row to 12.
TEST(BitmapTexture, FormatsAndRowsAsOpenGLReceivesThem) {
  TBmpSpec S;
  S.Width = 3;
  S.Height = 2;
  S.Bits = 24;
  // Row 0 shifts 0xFF0000 right by 8 per pixel to give red, green, blue; row 1 is 0x102030
  // throughout, stored as 0x30, 0x20, 0x10.
  S.Pixel = [](int X, int Y) { return static_cast<uint32_t>(Y == 0 ? 0xFF0000 >> (8 * X) : 0x102030); };
  TBitmap B24;
  B24.LoadFromBytes(MakeBmp(S));
  const TTextureImage I24 = BitmapTextureImage(B24);
  EXPECT_EQ(I24.Format, static_cast<GLenum>(GL_BGR_EXT));
  EXPECT_EQ(I24.Components, 3);
  // Exactly 3 x 3 x 2 bytes, no row padding; the top row (red, green, blue) first, as B, G, R.
  EXPECT_EQ(I24.Pixels, (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0, 0x30, 0x20, 0x10, 0x30, 0x20,
                                                 0x10, 0x30, 0x20, 0x10}));

  // Palette pictures (8 bits too) arrive as RGBA in their palette colours.
  for (int Bits : {1, 4, 8}) {
    S.Bits = Bits;
    S.Palette = {{1, 2, 3}, {4, 5, 6}};
    // Only pixel (0, 0) gets index 1, so the first 8 bytes are entry 1 then entry 0, each with
    // alpha 255.
    S.Pixel = [](int X, int Y) { return static_cast<uint32_t>(Y == 0 && X == 0); };
    TBitmap B;
    B.LoadFromBytes(MakeBmp(S));
    const TTextureImage I = BitmapTextureImage(B);
    EXPECT_EQ(I.Format, static_cast<GLenum>(GL_RGBA)) << Bits;
    EXPECT_EQ(I.Components, 4) << Bits;
    // 3 * 2 pixels at 4 bytes each, 24 bytes.
    ASSERT_EQ(I.Pixels.size(), 3u * 2 * 4) << Bits;
    EXPECT_EQ(std::vector<uint8_t>(I.Pixels.begin(), I.Pixels.begin() + 8),
              (std::vector<uint8_t>{4, 5, 6, 255, 1, 2, 3, 255}))
        << Bits;
  }

  // A bitmap that was never loaded cannot become a texture and is refused with EInvalidGraphic.
  TBitmap Empty;
  EXPECT_THROW(BitmapTextureImage(Empty), EInvalidGraphic);
}
