// The glyph sheet: 16 x 16 cells, cell k = the Windows-1252 character k + 32.
#pragma once

#include "DataImage.h"

#include <string>

namespace datagen {

// Renders the sheet (512 x 512, cells of 32 pixels, row 0 of cells at the top of the
// picture) from the TrueType file FontPath: white, coverage in alpha, every glyph on one
// common baseline and centred in its cell. Throws std::runtime_error if FreeType fails.
TImage MakeFontSheet(const std::string &FontPath);

// Unicode code point of a Windows-1252 byte; 0 for the bytes that have no character.
uint32_t Cp1252ToUnicode(uint8_t Code);

} // namespace datagen
