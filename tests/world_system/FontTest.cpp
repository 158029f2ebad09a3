// Glyph placement, line counting and glyph cells of the bitmap font, read back through
// OpenGL's feedback mode (the vertices OpenGL actually received).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "GLTestWindow.h"
#include "world/glFont.h"

namespace {

struct TGlyph {
  float X, Y;  // lower left corner in object units
  float S, T;  // lower left texture coordinate
};

class FontTest : public ::testing::Test {
 protected:
  TGLTestWindow Window{256, 256};
  TFontFolder Folder;
  TglFont Font;

  // Draws with an orthographic projection in which object units are window pixels, and
  // returns the glyph squares drawn (their lower left corners), sorted top line first,
  // then left to right.
  template <class Draw>
  std::vector<TGlyph> Capture(Draw DrawIt) {
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-128, 128, -128, 128, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    std::vector<GLfloat> Buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(Buffer.size()), GL_3D_COLOR_TEXTURE, Buffer.data());
    glRenderMode(GL_FEEDBACK);
    DrawIt();
    const GLint Used = glRenderMode(GL_RENDER);
    EXPECT_GE(Used, 0) << "feedback buffer overflow";

    // Per vertex: x, y, z, r, g, b, a, s, t, r, q. Quads may come back as two triangles;
    // either way the polygon's minimum corner identifies the glyph.
    std::set<std::pair<float, float>> Seen;
    std::vector<TGlyph> Glyphs;
    for (GLint i = 0; i < Used;) {
      const int Token = static_cast<int>(Buffer[i++]);
      if (Token != GL_POLYGON_TOKEN) {
        ADD_FAILURE() << "unexpected feedback token " << Token;
        break;
      }
      const int N = static_cast<int>(Buffer[i++]);
      TGlyph G{1e9f, 1e9f, 1e9f, 1e9f};
      for (int v = 0; v < N; ++v, i += 11) {
        G.X = std::min(G.X, Buffer[i] - 128);
        G.Y = std::min(G.Y, Buffer[i + 1] - 128);
        G.S = std::min(G.S, Buffer[i + 7]);
        G.T = std::min(G.T, Buffer[i + 8]);
      }
      if (Seen.insert({G.X, G.Y}).second) Glyphs.push_back(G);
    }
    std::sort(Glyphs.begin(), Glyphs.end(), [](const TGlyph &A, const TGlyph &B) {
      return A.Y != B.Y ? A.Y > B.Y : A.X < B.X;
    });
    return Glyphs;
  }
};

TEST_F(FontTest, HorizontalAlignmentPlacesEachGlyph) {
  struct Case {
    uint8_t HAlign;
    std::vector<float> Xs;
  };
  for (const Case &C : {Case{0, {2, 3, 4}}, Case{2, {3.5f, 4.5f, 5.5f}}, Case{1, {5, 6, 7}}, Case{7, {5, 6, 7}}}) {
    float Width = -1, Height = -1;
    const auto Glyphs = Capture([&] { Font.DrawText("abc", C.HAlign, 5, 0, 0, Width, Height); });
    ASSERT_EQ(Glyphs.size(), 3u) << "HAlign " << int(C.HAlign);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(Glyphs[i].X, C.Xs[i], 1e-4) << "HAlign " << int(C.HAlign) << " glyph " << i;
      EXPECT_NEAR(Glyphs[i].Y, 0, 1e-4);
    }
    EXPECT_EQ(Width, 3);
    EXPECT_EQ(Height, 1);
  }
}

TEST_F(FontTest, VerticalAlignmentPlacesEachLine) {
  struct Case {
    const char *Text;
    uint8_t VAlign;
    std::vector<float> LineYs;  // lower edge of each line, first line first
  };
  for (const Case &C : {Case{"a", 2, {0.5f}}, Case{"a\r\nb", 2, {1, 0}}, Case{"a\r\nb", 0, {1, 0}},
                        Case{"a\r\nb", 1, {-1, -2}}, Case{"a\nb\nc", 0, {2, 1, 0}}, Case{"a", 9, {0.5f}}}) {
    const auto Glyphs = Capture([&] { Font.DrawText(C.Text, 1, 0, 0, C.VAlign); });
    ASSERT_EQ(Glyphs.size(), C.LineYs.size()) << C.Text;
    for (size_t i = 0; i < Glyphs.size(); ++i) EXPECT_NEAR(Glyphs[i].Y, C.LineYs[i], 1e-4) << C.Text << " line " << i;
  }
}

TEST_F(FontTest, CountsLinesAndWidth) {
  struct Case {
    const char *Text;
    float Width, Height;
  };
  for (const Case &C : {Case{"ab\r\ncdef", 4, 2}, Case{"", 0, 0}, Case{nullptr, 0, 0}, Case{"abc\r\n", 3, 1},
                        Case{"a\n\nb", 1, 3}, Case{"a\r\rb", 1, 3}, Case{"\r\n", 0, 1}}) {
    float Width = -1, Height = -1;
    Font.DrawText(C.Text, 1, 0, 0, 0, Width, Height);
    EXPECT_EQ(Width, C.Width) << (C.Text ? C.Text : "(null)");
    EXPECT_EQ(Height, C.Height) << (C.Text ? C.Text : "(null)");
  }
}

TEST_F(FontTest, CharacterCodeSelectsItsCell) {
  // Code 200 is cell 168: column 8, row 10 counted from the top of the sheet.
  const char Text[] = {static_cast<char>(200), ' ', '!', 0};
  const auto Glyphs = Capture([&] { Font.DrawText(Text, 1, 0, 0, 0); });
  ASSERT_EQ(Glyphs.size(), 3u);
  EXPECT_NEAR(Glyphs[0].S, 8 * 0.0625f, 1e-5);
  EXPECT_NEAR(Glyphs[0].T, 1 - 10 * 0.0625f - 0.0625f, 1e-5);
  EXPECT_NEAR(Glyphs[1].S, 0, 1e-5);  // space: cell 0, top left
  EXPECT_NEAR(Glyphs[1].T, 1 - 0.0625f, 1e-5);
  EXPECT_NEAR(Glyphs[2].S, 0.0625f, 1e-5);
}

TEST_F(FontTest, ControlCharactersDrawNothingAndLeaveTheMatrix) {
  const char Text[] = {'a', 7, 1, 'b', 0};
  GLfloat Before[16], After[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, Before);
  const auto Glyphs = Capture([&] { Font.DrawText(Text, 1, 0, 0, 0); });
  ASSERT_EQ(Glyphs.size(), 2u);
  EXPECT_NEAR(Glyphs[1].X, 1, 1e-4) << "no pen advance for control characters";
  glGetFloatv(GL_MODELVIEW_MATRIX, After);
  EXPECT_TRUE(std::equal(Before, Before + 16, After));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
