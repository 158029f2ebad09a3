// The game's bitmap font: a 16 x 16 glyph sheet ("Data\Font.TGA") compiled into 256
// display lists. Cell k holds the character code k + 32; codes below 32 have no glyph.
// Each glyph is a 1 x 1 square in the current modelview units and advances the pen by
// exactly 1 (fixed pitch); callers choose the size with a scale.
//
// The current colour multiplies the texture, and with alpha blending the sheet's alpha
// gives the glyph coverage. Needs a current OpenGL context for its whole life. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/GL.h"

class TglFont {
 public:
  // Loads the sheet and compiles the glyph lists; a missing or malformed sheet raises
  // the texture loader's error.
  TglFont();
  virtual ~TglFont();
  TglFont(const TglFont &) = delete;
  TglFont &operator=(const TglFont &) = delete;

  // Draws Text (lines separated by CR, LF or CR LF) in glyph units.
  // HAlign: 0 each line ends at X, 2 centred on X, anything else starts at X.
  // VAlign: 0 the last line's lower edge sits on Y and earlier lines stack above it,
  //         1 the first line hangs just below Y, 2 or more the block is centred on Y.
  // Width receives the longest line's length in characters, Height the number of lines;
  // both are 0 for an empty or absent (nullptr) text. The modelview matrix is unchanged
  // on return.
  void DrawText(const char *Text, uint8_t HAlign, float X, float Y, uint8_t VAlign, float &Width, float &Height);
  void DrawText(const std::string &Text, uint8_t HAlign, float X, float Y, uint8_t VAlign, float &Width,
                float &Height) {
    DrawText(Text.c_str(), HAlign, X, Y, VAlign, Width, Height);
  }
  void DrawText(const std::string &Text, uint8_t HAlign, float X, float Y, uint8_t VAlign) {
    float Width, Height;
    DrawText(Text.c_str(), HAlign, X, Y, VAlign, Width, Height);
  }

  GLuint FTexture = 0;   // the glyph sheet
  GLuint FListBase = 0;  // first of the 256 glyph lists
};
