#include "DataFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace datagen {

uint32_t Cp1252ToUnicode(uint8_t Code) {
  // 0x80..0x9F differ from Latin-1; 0 marks the five unassigned bytes.
  static const uint16_t High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (Code < 0x20 || Code == 0x7F)
    return 0;
  if (Code >= 0x80 && Code <= 0x9F)
    return High[Code - 0x80];
  return Code;
}

namespace {

struct TLibraryDeleter {
  void operator()(FT_Library L) const { FT_Done_FreeType(L); }
};
struct TFaceDeleter {
  void operator()(FT_Face F) const { FT_Done_Face(F); }
};

constexpr int SheetSize = 512;
constexpr int CellSize = 32;
constexpr int Margin = 1;
constexpr FT_Int32 LoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

struct TExtent {
  int Ascent = 0, Descent = 0, Width = 0;
};

// The largest ascent, descent and bitmap width over every character the sheet holds.
TExtent MeasureAll(FT_Face Face) {
  TExtent E;
  for (int Code = 32; Code < 256; ++Code) {
    uint32_t CP = Cp1252ToUnicode(uint8_t(Code));
    if (CP == 0 || FT_Load_Char(Face, CP, LoadFlags) != 0)
      continue;
    FT_GlyphSlot G = Face->glyph;
    if (G->bitmap.rows == 0)
      continue;
    E.Ascent = std::max(E.Ascent, G->bitmap_top);
    E.Descent = std::max(E.Descent, int(G->bitmap.rows) - G->bitmap_top);
    E.Width = std::max(E.Width, int(G->bitmap.width));
  }
  return E;
}

} // namespace

TImage MakeFontSheet(const std::string &FontPath) {
  FT_Library RawLibrary = nullptr;
  if (FT_Init_FreeType(&RawLibrary) != 0)
    throw std::runtime_error("FreeType cannot start");
  std::unique_ptr<FT_LibraryRec_, TLibraryDeleter> Library(RawLibrary);
  FT_Face RawFace = nullptr;
  if (FT_New_Face(RawLibrary, FontPath.c_str(), 0, &RawFace) != 0)
    throw std::runtime_error("Cannot open font " + FontPath);
  std::unique_ptr<FT_FaceRec_, TFaceDeleter> Face(RawFace);

  // The largest size at which every glyph fits its cell inside the margin.
  const int Room = CellSize - 2 * Margin;
  int PixelSize = 28;
  TExtent Extent;
  for (; PixelSize > 8; --PixelSize) {
    if (FT_Set_Pixel_Sizes(RawFace, 0, FT_UInt(PixelSize)) != 0)
      throw std::runtime_error("Cannot size font " + FontPath);
    Extent = MeasureAll(RawFace);
    if (Extent.Ascent + Extent.Descent <= Room && Extent.Width <= Room)
      break;
  }
  const int Baseline = Margin + (Room - Extent.Ascent - Extent.Descent) / 2 + Extent.Ascent;

  TImage Sheet(SheetSize, SheetSize, {1, 1, 1, 0});
  for (int Cell = 0; Cell < 224; ++Cell) {
    uint32_t CP = Cp1252ToUnicode(uint8_t(Cell + 32));
    if (CP == 0)
      continue;
    // The game advances one whole cell per character, so glyphs of natural proportions
    // leave wide gaps between letters: each glyph is widened (up to 1.5 times) as far as
    // it still fits its cell. Height and baseline stay as measured.
    bool Loaded = false;
    for (int WidthSize = PixelSize * 150 / 100; WidthSize >= PixelSize && !Loaded; --WidthSize) {
      if (FT_Set_Pixel_Sizes(RawFace, FT_UInt(WidthSize), FT_UInt(PixelSize)) != 0 ||
          FT_Load_Char(RawFace, CP, LoadFlags) != 0)
        break;
      Loaded = int(RawFace->glyph->bitmap.width) <= Room || WidthSize == PixelSize;
    }
    if (!Loaded)
      continue;
    FT_GlyphSlot G = RawFace->glyph;
    const FT_Bitmap &B = G->bitmap;
    if (B.pixel_mode != FT_PIXEL_MODE_GRAY || B.rows == 0)
      continue;
    const int CellX = (Cell % 16) * CellSize, CellY = (Cell / 16) * CellSize;
    // Centre the glyph's ink horizontally; all glyphs share the baseline.
    const int Left = CellX + (CellSize - int(B.width)) / 2;
    const int Top = CellY + Baseline - G->bitmap_top;
    for (unsigned Row = 0; Row < B.rows; ++Row)
      for (unsigned Col = 0; Col < B.width; ++Col) {
        int X = Left + int(Col), Y = Top + int(Row);
        if (X < CellX || Y < CellY || X >= CellX + CellSize || Y >= CellY + CellSize)
          continue;
        uint8_t Coverage = B.buffer[ptrdiff_t(Row) * B.pitch + ptrdiff_t(Col)];
        Sheet.At(X, Y).a = float(Coverage) / 255.0f;
      }
  }
  return Sheet;
}

} // namespace datagen
