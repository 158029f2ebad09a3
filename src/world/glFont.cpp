#include "world/glFont.h"

#include <algorithm>
#include <iterator>

#include "engine/Textures.h"
#include "sim/Exceptions.h"

namespace {

constexpr int GlyphCount = 256;
constexpr float CellSize = 0.0625f;  // one cell of the 16 x 16 sheet in texture units

}  // namespace

TglFont::TglFont() {
  glGenTextures(1, &FTexture);
  glBindTexture(GL_TEXTURE_2D, FTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  try {
    LoadTGATexture("Data\\Font.TGA", false);
  } catch (...) {
    glDeleteTextures(1, &FTexture);
    throw;
  }

  FListBase = glGenLists(GlyphCount);
  for (int k = 0; k < GlyphCount; ++k) {
    const float cx = static_cast<float>(k % 16) * CellSize;
    const float cy = static_cast<float>(k / 16) * CellSize;
    glNewList(FListBase + k, GL_COMPILE);
    // Counter-clockwise seen from +z, so the glyph survives back-face culling.
    glBegin(GL_QUADS);
    glTexCoord2f(cx, 1 - cy - CellSize);
    glVertex2f(0, 0);
    glTexCoord2f(cx + CellSize, 1 - cy - CellSize);
    glVertex2f(1, 0);
    glTexCoord2f(cx + CellSize, 1 - cy);
    glVertex2f(1, 1);
    glTexCoord2f(cx, 1 - cy);
    glVertex2f(0, 1);
    glEnd();
    glTranslatef(1, 0, 0);  // pen advance
    glEndList();
  }
}

TglFont::~TglFont() {
  if (!kgl::OpenGLLoaded()) return;  // the names went with the library
  if (FListBase != 0) glDeleteLists(FListBase, GlyphCount);
  if (FTexture != 0) glDeleteTextures(1, &FTexture);
}

void TglFont::DrawText(const char *Text, uint8_t HAlign, float X, float Y, uint8_t VAlign, float &Width,
                       float &Height) {
  glBindTexture(GL_TEXTURE_2D, FTexture);
  // A character byte c calls the list of cell c - 32.
  glListBase(FListBase - 32);
  Width = 0;
  Height = 0;
  if (Text == nullptr) return;

  // Line breaks: a line ends at the terminating zero, CR or LF; then one CR and one LF are
  // skipped, so CR LF, CR and LF each end one line.
  auto NextLine = [](const char *P, int &Length) {
    const char *Start = P;
    while (*P != 0 && *P != '\r' && *P != '\n') ++P;
    Length = static_cast<int>(P - Start);
    if (*P == '\r') ++P;
    if (*P == '\n') ++P;
    return P;
  };

  int Lines = 0;
  for (const char *P = Text; *P != 0; ++Lines) {
    int Length;
    P = NextLine(P, Length);
  }
  Height = static_cast<float>(Lines);

  const char *P = Text;
  for (int i = 0; i < Lines; ++i) {
    const char *LineStart = P;
    int Length;
    P = NextLine(P, Length);
    const float L = static_cast<float>(Length);
    float x;
    if (HAlign == 0)
      x = X - L;
    else if (HAlign == 2)
      x = X - L / 2;
    else
      x = X;
    if (L > Width) Width = L;
    float y;
    if (VAlign == 0)
      y = Y + static_cast<float>(Lines - 1 - i);
    else if (VAlign == 1)
      y = Y - static_cast<float>(i + 1);
    else
      y = Y + Height / 2 - static_cast<float>(i);
    glPushMatrix();
    glTranslatef(x, y, 0);
    // Codes below 32 have no glyph: they must not reach glCallLists, whose names below the
    // font's base may belong to other objects' lists.
    const auto *Bytes = reinterpret_cast<const unsigned char *>(LineStart);
    if (std::any_of(Bytes, Bytes + Length, [](unsigned char c) { return c < 32; })) {
      std::string Visible;
      std::copy_if(Bytes, Bytes + Length, std::back_inserter(Visible), [](unsigned char c) { return c >= 32; });
      glCallLists(static_cast<GLsizei>(Visible.size()), GL_UNSIGNED_BYTE, Visible.data());
    } else {
      glCallLists(Length, GL_UNSIGNED_BYTE, LineStart);
    }
    glPopMatrix();
  }
}
