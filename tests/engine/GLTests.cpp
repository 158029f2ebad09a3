// Texture loading and mesh drawing against a real OpenGL context: every check reads back
// what the GPU holds (glGetTexImage, glGetTexParameter, glReadPixels).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/KeltoEngine.h"
#include "engine/Textures.h"
#include "engine/TriangleMeshes.h"
#include "GLWindow.h"
#include "ImageFiles.h"
#include "options/KeltoOptions.h"
#include "sim/Exceptions.h"

using namespace images;

namespace {

using TRgba = std::array<uint8_t, 4>;

// Fixture for every GL test: one window and context shared by the whole suite, plus a fresh
// temporary folder per test that is also the current directory, so the relative "Data/..." files a
// test writes disappear with it.
class GLTest : public ::testing::Test {
 protected:
  // The 64 x 64 size is what DrawLeftRight's viewport and its sample points at x = 16 and x = 48
  // assume.
  static void SetUpTestSuite() { Window = std::make_unique<TGLWindow>(64, 64); }
  static void TearDownTestSuite() { Window.reset(); }
  void SetUp() override {
    // Options read from a private, empty settings folder: the defaults.
    setenv("XDG_CONFIG_HOME", Folder.Path().c_str(), 1);
    // glGetError reports one pending error per call until it returns GL_NO_ERROR, so this drains
    // whatever earlier tests or setup left behind; TearDown then sees only errors raised during
    // this test.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  // A GL error left behind fails the test here, even when every read-back matched.
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  // A new texture, bound.
  TGLTexture NewTexture() { return TGLTexture::CreateBound(); }

  // Static, so the context outlives each test; Folder is a per-test member, built before SetUp
  // runs, which is why SetUp can use its path.
  static std::unique_ptr<TGLWindow> Window;
  TTempFolder Folder;
};
std::unique_ptr<TGLWindow> GLTest::Window;

// A 3 x 2 24-bit BMP: top row red, green, blue; bottom row white, black, (16, 32, 48).
std::vector<uint8_t> ColourBmp(int Bits) {
  TBmpSpec S;
  S.Width = 3;
  S.Height = 2;
  S.Bits = Bits;
  const uint32_t Colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x102030};
  // At 8 bits or fewer each pixel stores its index 3 * Y + X into a six-entry palette, so index 5
  // still fits a 4-bit nibble; a 1-bit file can address only entries 0 and 1, which is why the
  // bitmap test builds its own 1-bit picture. Above 8 bits the pixel is the 0xRRGGBB value itself,
  // which MakeBmp stores as B, G, R.
  if (Bits <= 8) {
    for (uint32_t C : Colours)
      S.Palette.push_back({static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8), static_cast<uint8_t>(C)});
    S.Pixel = [](int X, int Y) { return static_cast<uint32_t>(3 * Y + X); };
  } else {
    S.Pixel = [Colours](int X, int Y) { return Colours[3 * Y + X]; };
  }
  return MakeBmp(S);
}
// The expected read-back of ColourBmp: top row first, because TextureRGBA returns rows from t = 0,
// and four bytes per pixel with alpha 255, since the file carries no alpha.
const std::vector<uint8_t> ColourRgba = {255, 0,   0,   255, 0, 255, 0, 255, 0,  0,  255, 255,
                                         255, 255, 255, 255, 0, 0,   0, 255, 16, 32, 48,  255};

}  // namespace

TEST_F(GLTest, TgaUploadsStoredBytesWithItsComponentCount) {
  // 3 pixels a row: 9 bytes a row at 24 bits, not a multiple of the default alignment.
  const struct {
    int Bits;
    GLint InternalFormat;
  } Cases[] = {{24, 3}, {32, 4}};  // the component count is the internal format
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Bits);
    // Ramp gives each position its own byte, so any swapped, skipped or misaligned byte shows in
    // the comparison: 3 * 2 * 3 = 18 bytes at 24 bits, 24 bytes at 32 bits.
    const std::vector<uint8_t> Stored = Ramp(static_cast<size_t>(3 * 2 * C.Bits / 8));
    WriteFile("Data/Picture.Tga", MakeTga(3, 2, C.Bits, Stored));
    TGLTexture Texture = NewTexture();
    // The file was written with a forward slash and the loader gets a backslash, so the load
    // succeeds only if the loader maps the name to the native separator.
    LoadTGATexture("Data\\Picture.Tga", false);
    EXPECT_EQ(TextureLevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), C.InternalFormat);
    EXPECT_EQ(TextureLevelParameter(0, GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(TextureLevelParameter(0, GL_TEXTURE_HEIGHT), 2);
    // First stored byte is red, rows in file order, alpha from the fourth byte (or opaque).
    std::vector<uint8_t> Want;
    // Builds the expected RGBA from the stored bytes: at 24 bits i steps by 3 and alpha is 255, at
    // 32 bits it steps by 4 and keeps the fourth byte; pixel 1 at 24 bits, for example, takes
    // Stored[3..5] and then 255.
    for (size_t i = 0; i < Stored.size(); i += C.Bits / 8) {
      Want.insert(Want.end(), Stored.begin() + i, Stored.begin() + i + 3);
      Want.push_back(C.Bits == 32 ? Stored[i + 3] : 255);
    }
    EXPECT_EQ(TextureRGBA(), Want);
  }
}

TEST_F(GLTest, BitmapsUploadTopRowFirstInTheirColours) {
  const struct {
    int Bits;
    GLint InternalFormat;
  } Cases[] = {{24, 3}, {4, 4}, {1, 4}, {8, 4}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Bits);
    std::vector<uint8_t> Want = ColourRgba;
    std::vector<uint8_t> File;
    if (C.Bits == 1) {
      TBmpSpec S;
      S.Width = 3;
      S.Height = 2;
      S.Bits = 1;
      S.Palette = {{0, 0, 0}, {255, 0, 0}};
      // Only the top row's third pixel uses palette entry 1 (red); every other pixel uses entry 0
      // (black).
      S.Pixel = [](int X, int Y) { return static_cast<uint32_t>(Y == 0 && X == 2); };
      File = MakeBmp(S);
      // Start from all zero, set every pixel's alpha byte to 255, then set the red byte of top-row
      // pixel 2, which sits at index 4 * 2 = 8.
      Want.assign(24, 0);
      for (int i = 0; i < 6; ++i) Want[4 * i + 3] = 255;
      Want[8] = 255;
    } else {
      File = ColourBmp(C.Bits);
    }
    WriteFile("Data/Picture.bmp", File);
    TGLTexture Texture = NewTexture();
    LoadTextureFile("Data\\Picture.bmp", false);
    EXPECT_EQ(TextureLevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), C.InternalFormat);
    EXPECT_EQ(TextureRGBA(), Want);
  }
}

TEST_F(GLTest, FilteringFollowsTheOptionAtEachLoad) {
  WriteFile("Data/Small.bmp", ColourBmp(24));
  const struct {
    int Filtering;  // the option's ordinal
    GLint Mag, Min;
    bool Mipmaps;
  } Cases[] = {
      {tfLinear, GL_LINEAR, GL_LINEAR, false},
      {tfNearest, GL_NEAREST, GL_NEAREST, false},
      {tfMipMapLinear, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, true},
      {tfMipMapNearest, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, true},
      {-1, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, true},  // no options at all
      {200, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, true},  // a damaged value
  };
  // The missing options (-1) and the out-of-range ordinal 200 both expect the same linear
  // mipmapped setup as tfMipMapLinear.
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Filtering);
    // With Filtering -1 no options object exists; otherwise one is built for this case and freed
    // at the end of the iteration.
    std::unique_ptr<TKeltoOptions> Options;
    if (C.Filtering >= 0) {
      Options = std::make_unique<TKeltoOptions>();
      Options->SetTextureFiltering(static_cast<TTextureFiltering>(C.Filtering));
    }
    // Passes only if constructing TKeltoOptions makes it GlobalOptions and the previous
    // iteration's destruction cleared it again, so a -1 case really loads with no options.
    ASSERT_EQ(GlobalOptions, Options.get());
    TGLTexture Texture = NewTexture();
    // LoadTexture reads the filtering option at this moment and applies it to the currently bound
    // texture.
    TBasicSystem::LoadTexture("Data\\Small.bmp");
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), C.Mag);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), C.Min);
    // A 3 x 2 picture: the chain goes on with 1 x 1 (GLU scales to powers of two first).
    EXPECT_EQ(TextureLevelParameter(1, GL_TEXTURE_WIDTH) > 0, C.Mipmaps);
    // Without mipmaps, level 0 must be exactly the file's 3 x 2 pixels; with mipmaps, level 0 is
    // not compared.
    if (!C.Mipmaps) {
      EXPECT_EQ(TextureRGBA(), ColourRgba);
    }
  }
}

TEST_F(GLTest, ChangingTheOptionAffectsOnlyLaterLoads) {
  WriteFile("Data/Small.bmp", ColourBmp(24));
  TKeltoOptions Options;
  Options.SetTextureFiltering(tfNearest);
  // First and Second are separate texture objects, each bound when it is created, so each
  // LoadTexture goes into the newer one.
  TGLTexture First = NewTexture();
  TBasicSystem::LoadTexture("Data\\Small.bmp");
  // This change must not reach back into the texture already loaded.
  Options.SetTextureFiltering(tfMipMapLinear);
  TGLTexture Second = NewTexture();
  TBasicSystem::LoadTexture("Data\\Small.bmp");
  EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  // Rebinding First shows that it kept nearest filtering and never got a level 1.
  glBindTexture(GL_TEXTURE_2D, First);
  EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(TextureLevelParameter(1, GL_TEXTURE_WIDTH), 0);
}

TEST_F(GLTest, ExtensionRoutingDecidesTheReader) {
  const std::vector<uint8_t> Tga = MakeTga(1, 1, 32, {1, 2, 3, 4});
  const std::vector<uint8_t> Bmp = ColourBmp(24);
  const struct {
    const char *Name;
    const std::vector<uint8_t> *Content;
    const char *Error;  // nullptr: loads
  } Cases[] = {
      {"Data\\a.TGA", &Tga, nullptr},
      {"Data\\b.tga", &Bmp, "Invalid TGA file"},
      {"Data\\c.tga.bmp", &Bmp, nullptr},
      {"Data\\d.tga.bmp", &Tga, "Bitmap image is not valid"},
      {"Data\\e.targa", &Tga, "Bitmap image is not valid"},
      {"Data\\f", &Bmp, nullptr},
      {"Data\\missing.bmp", nullptr, "Cannot open file Data\\missing.bmp"},
      {"Data\\missing.tga", nullptr, "Cannot open file Data\\missing.tga"},
  };
  // The extension is matched regardless of case and only the last one counts; anything not ending
  // in .tga, with no extension included, goes to the bitmap reader. The error text shows which
  // reader ran, so bitmap bytes under b.tga fail with the TGA reader's message.
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The file is written under the native form of the name while the loader gets the backslash
    // form; the missing-file cases write nothing.
    std::string Path = NativeFileName(C.Name);
    if (C.Content) WriteFile(Path, *C.Content);
    TGLTexture Texture = NewTexture();
    try {
      TBasicSystem::LoadTexture(C.Name);
      EXPECT_EQ(C.Error, nullptr);
      EXPECT_GT(TextureLevelParameter(0, GL_TEXTURE_WIDTH), 0);
    } catch (const Exception &E) {
      // If a load that should succeed throws, ASSERT stops this case and E.what() shows why.
      ASSERT_NE(C.Error, nullptr) << E.what();
      EXPECT_STREQ(E.what(), C.Error);
      // The texture bound just before the load keeps no level 0 image when the load throws.
      EXPECT_EQ(TextureLevelParameter(0, GL_TEXTURE_WIDTH), 0) << "a failed load leaves no image";
    }
  }
}

TEST_F(GLTest, CreateTextureBindsANewNameAndKeepsItWhenTheLoadFails) {
  WriteFile("Data/Paddle.bmp", ColourBmp(24));
  GLuint Plain = 0;
  // CreateTexture replaces the zero name with a new one, binds it and loads the file into it.
  TBasicSystem::CreateTexture(Plain, "Data\\Paddle.bmp");
  EXPECT_NE(Plain, 0u);
  GLint Bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
  EXPECT_EQ(static_cast<GLuint>(Bound), Plain);
  EXPECT_GT(TextureLevelParameter(0, GL_TEXTURE_WIDTH), 0);
  glDeleteTextures(1, &Plain);

  GLuint Failed = 0;
  // The name is already generated when the open fails, so the caller gets it back and must delete
  // it.
  EXPECT_THROW(TBasicSystem::CreateTexture(Failed, "Data\\Nope.tga"), EFOpenError);
  EXPECT_NE(Failed, 0u) << "the caller still owns the name";
  glDeleteTextures(1, &Failed);

  GLuint Held;
  {
    // With a TGLTexture holder, the same failure leaves cleanup to the holder's destructor; Held
    // copies the name out so it can still be checked once Owned is gone.
    TGLTexture Owned;
    EXPECT_THROW(TBasicSystem::CreateTexture(Owned, "Data\\Nope.bmp"), EFOpenError);
    Held = Owned;
    EXPECT_TRUE(glIsTexture(Held));
  }
  EXPECT_FALSE(glIsTexture(Held)) << "the holder deletes its texture";
}

// --- Meshes ------------------------------------------------------------------------------

namespace {

// A quad over x in [X0, X1], y in [-1, 1] of normalised device coordinates, two triangles.
void FillQuad(TTriangleMesh &Mesh, float X0, float X1, float S2 = 0) {
  // Four vertices in counter-clockwise order round the quad, each flagged 1; the second
  // coordinates are written only when the mesh was told to have them, with s = S2 and t = 0.5.
  Mesh.FVertices.SetCount(4);
  const float Corners[4][2] = {{X0, -1}, {X1, -1}, {X1, 1}, {X0, 1}};
  for (int i = 0; i < 4; ++i) {
    Mesh.FVertices.Vertices[i] = {{0, 0}, {0, 0, 1}, {Corners[i][0], Corners[i][1], 0}};
    Mesh.FVertices.Flags[i] = 1;
    if (Mesh.FVertices.HasTexCoords2) Mesh.FVertices.TexCoords2[i] = {S2, 0.5f};
  }
  // Reserves room for exactly the two triangles, 0-1-2 and 0-2-3, which together cover the quad.
  Mesh.FTriangles.SetCapacity(2);
  Mesh.AddTriangle(0, 1, 2);
  Mesh.AddTriangle(0, 2, 3);
}

// Draws Mesh white on black with identity matrices; returns the left and right pixels.
std::pair<TRgba, TRgba> DrawLeftRight(TTriangleMesh &Mesh) {
  // With identity matrices, normalised device coordinates map straight onto the 64 x 64 viewport.
  // Pixel 16 (centre x = 16.5, NDC about -0.48) falls in the left half, pixel 48 in the right
  // half, both at mid height y = 32.
  glViewport(0, 0, 64, 64);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Depth test and culling are off, so neither depth nor winding can hide the quad; its colour
  // comes from the current colour alone.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  Mesh.Render();
  glFinish();
  return {ReadPixel(16, 32), ReadPixel(48, 32)};
}

const TRgba White = {255, 255, 255, 255}, Black = {0, 0, 0, 255};

// Buffer objects where the context has them, else the OpenGL 1.1 display list; a test
// clears kgl::BufferObjects to take the second way on this driver.
const struct TStorage {
  const char *Name;
  bool BufferObjects;
} Storages[] = {{"buffer objects", true}, {"display list", false}};

// Sets kgl::BufferObjects for one case and reads it back from the context afterwards.
class TStorageCase {
 public:
  // Forces the storage path for one case, whatever the context supports.
  explicit TStorageCase(const TStorage &Storage) { kgl::BufferObjects = Storage.BufferObjects; }
  // Reading the extensions again restores the flag from the context, so a case that turned buffer
  // objects off cannot leak into later tests; copying is deleted so the restore happens exactly
  // once.
  ~TStorageCase() { kgl::ReadExtensions(); }
  TStorageCase(const TStorageCase &) = delete;
  TStorageCase &operator=(const TStorageCase &) = delete;
};

}  // namespace

TEST_F(GLTest, ThisContextHasBufferObjectsAndLosesThemWithoutAContext) {
  // Mesa gives every context OpenGL 1.5 or later.
  ASSERT_TRUE(kgl::BufferObjects);
  EXPECT_NE(glGenBuffers, nullptr);
  EXPECT_NE(glBufferSubData, nullptr);
  // Detaches the context from the window, so ReadExtensions finds no context: the flag drops, the
  // buffer entry points become null and TGLBuffer::Generate returns 0.
  SDL_Window *Current = SDL_GL_GetCurrentWindow();
  SDL_GLContext Context = SDL_GL_GetCurrentContext();
  SDL_GL_MakeCurrent(Current, nullptr);
  kgl::ReadExtensions();
  EXPECT_FALSE(kgl::BufferObjects);
  EXPECT_EQ(glGenBuffers, nullptr);
  EXPECT_EQ(glBindBuffer, nullptr);
  TGLBuffer None;
  EXPECT_EQ(None.Generate(), 0u);
  // Reattaching and reading the extensions again restores buffer objects for the tests that
  // follow.
  SDL_GL_MakeCurrent(Current, Context);
  kgl::ReadExtensions();
  EXPECT_TRUE(kgl::BufferObjects);
}

TEST_F(GLTest, MeshDrawsWhatItUploadedAndRefillsTheSameNames) {
  // Texturing is off, so the quad is plain white from the current colour.
  glDisable(GL_TEXTURE_2D);
  for (const TStorage &Storage : Storages) {
    SCOPED_TRACE(Storage.Name);
    TStorageCase Case(Storage);
    TTriangleMesh Mesh;
    FillQuad(Mesh, -1, 0);
    // Before Upload, the mesh draws from its own arrays in client memory.
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(White, Black)) << "drawn directly before any upload";
    Mesh.Upload();
    // The names are kept to check later that the refill reuses them.
    const GLuint List = Mesh.FDisplayList, Vertices = Mesh.FVertexBuffer, Indices = Mesh.FIndexBuffer;
    // Each path makes only its own storage: buffer objects leave the list name 0, and the
    // display-list path leaves both buffer names 0.
    if (Storage.BufferObjects) {
      EXPECT_EQ(List, 0u);
      EXPECT_TRUE(glIsBuffer(Vertices));
      EXPECT_TRUE(glIsBuffer(Indices));
    } else {
      EXPECT_TRUE(glIsList(List));
      EXPECT_EQ(Vertices, 0u);
      EXPECT_EQ(Indices, 0u);
    }
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(White, Black));

    // OpenGL holds a copy: changing the vertices shows only after the next upload.
    for (int i = 0; i < 4; ++i) Mesh.FVertices.Vertices[i].Position.x += 1;
    // The shift by +1 puts the arrays' quad over [0, 1], yet the left half still draws, because
    // the uploaded copy is what gets drawn.
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(White, Black));

    // Clear, refill and upload: the names stay the same while their content is replaced.
    Mesh.Clear();
    FillQuad(Mesh, 0, 1);
    Mesh.Upload();
    EXPECT_EQ(Mesh.FDisplayList, List) << "the old names are reused";
    EXPECT_EQ(Mesh.FVertexBuffer, Vertices);
    EXPECT_EQ(Mesh.FIndexBuffer, Indices);
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(Black, White)) << "only the new geometry";

    // Drawing from buffers leaves no array on and no buffer bound: a client
    // array set afterwards points into client memory again.
    GLint Bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &Bound);
    EXPECT_EQ(Bound, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &Bound);
    EXPECT_EQ(Bound, 0);
    if (Storage.BufferObjects) {
      EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
      EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }
  }
}

TEST_F(GLTest, AMeshWithoutArraysDrawsTheSameAfterUpload) {
  glDisable(GL_TEXTURE_2D);
  for (const TStorage &Storage : Storages) {
    SCOPED_TRACE(Storage.Name);
    TStorageCase Case(Storage);
    TTriangleMesh Mesh;
    // With FKeepsArrays off, Upload drops the vertex and triangle arrays once OpenGL holds the
    // geometry, so afterwards only the uploaded copy can be drawn.
    Mesh.FKeepsArrays = false;
    FillQuad(Mesh, -1, 0);
    Mesh.Upload();
    EXPECT_EQ(Mesh.FVertices.Count, 0);
    EXPECT_TRUE(Mesh.FVertices.Vertices.empty());
    EXPECT_EQ(Mesh.FTriangles.Count, 0);
    EXPECT_TRUE(Mesh.FTriangles.Vertices.empty());
    EXPECT_FALSE(Mesh.FKeepsArrays) << "the choice stays";
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(White, Black));
    // Filled again, it shows the new geometry.
    FillQuad(Mesh, 0, 1);
    Mesh.Upload();
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(Black, White));
  }
}

TEST_F(GLTest, MeshSkipsUnusedTrianglesAndOnesPastShrunkVertices) {
  glDisable(GL_TEXTURE_2D);
  for (const TStorage &Storage : Storages) {
    SCOPED_TRACE(Storage.Name);
    TStorageCase Case(Storage);
    // Left quad (vertices 0-3) and right quad (4-7); the left one's triangles are flagged
    // unused, the right one's vertices dropped after the triangles were added.
    TTriangleMesh Mesh;
    TTriangleMesh Right;
    FillQuad(Mesh, -1, 0);
    FillQuad(Right, 0, 1);
    // Grows the mesh to 8 vertices and copies the right quad's corners into 4-7; the two triangles
    // added next use those indices.
    Mesh.FVertices.SetCount(8);
    for (int i = 0; i < 4; ++i) Mesh.FVertices.Vertices[4 + i] = Right.FVertices.Vertices[i];
    Mesh.AddTriangle(4, 5, 6);
    Mesh.AddTriangle(4, 6, 7);
    // Drawn from the arrays before any flag changes, both halves are covered.
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(White, White));
    // Triangle 0 gets flags 0 and triangle 1 gets MeshFlagUsed plus bit 2; the left half then
    // draws black, so the upload skips both of them.
    Mesh.FTriangles.Flags[0] = 0;
    Mesh.FTriangles.Flags[1] = MeshFlagUsed | 2;
    Mesh.Upload();
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(Black, White));
    // Shrinking the capacity to 4 also lowers Count to 4, which leaves triangles 2 and 3 pointing
    // past the last vertex; the upload skips those too.
    Mesh.FVertices.SetCapacity(4);
    Mesh.Upload();
    EXPECT_EQ(DrawLeftRight(Mesh), std::make_pair(Black, Black)) << "nothing is left to draw";
  }
}

TEST_F(GLTest, MeshDestructionDeletesOnlyItsOwnNames) {
  for (const TStorage &Storage : Storages) {
    SCOPED_TRACE(Storage.Name);
    TStorageCase Case(Storage);
    // A list and a buffer made outside any mesh, to show that a mesh deletes only its own names.
    const GLuint Other = glGenLists(1);
    glNewList(Other, GL_COMPILE);
    glEndList();
    GLuint OtherBuffer = 0;
    glGenBuffers(1, &OtherBuffer);
    // Binding once turns a generated buffer name into a buffer object; without it glIsBuffer would
    // already report false and the final check would prove nothing.
    glBindBuffer(GL_ARRAY_BUFFER, OtherBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint Compiled, Vertices, Indices;
    {
      // A mesh that was never uploaded holds no names, and destroying it must not touch the other
      // objects either.
      TTriangleMesh NeverCompiled;
      FillQuad(NeverCompiled, -1, 1);
      TTriangleMesh Mesh;
      FillQuad(Mesh, -1, 1);
      Mesh.Upload();
      Compiled = Mesh.FDisplayList;
      Vertices = Mesh.FVertexBuffer;
      Indices = Mesh.FIndexBuffer;
      // Either path creates at least one name, so the sum is nonzero.
      EXPECT_NE(Compiled + Vertices + Indices, 0u);
    }
    // Each name is checked only if it was made, since the path in use leaves the others at 0.
    EXPECT_FALSE(Compiled != 0 && glIsList(Compiled));
    EXPECT_FALSE(Vertices != 0 && glIsBuffer(Vertices));
    EXPECT_FALSE(Indices != 0 && glIsBuffer(Indices));
    EXPECT_TRUE(glIsList(Other));
    EXPECT_TRUE(glIsBuffer(OtherBuffer));
    glDeleteLists(Other, 1);
    glDeleteBuffers(1, &OtherBuffer);
  }
}

TEST_F(GLTest, SecondCoordinatesReachUnitOneOnlyWithMultitexture) {
  if (!kgl::HasExtension("GL_ARB_multitexture")) GTEST_SKIP() << "no GL_ARB_multitexture here";
  // Unit 1 holds a 2 x 1 texture, red at s < 0.5 and green above; unit 0 draws nothing.
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  TGLTexture Map = NewTexture();
  const uint8_t Texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  // Nearest filtering makes each sample exactly red or exactly green, with no blending at the
  // texel boundary.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels);
  glEnable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);

  const TRgba Red = {255, 0, 0, 255}, Green = {0, 255, 0, 255};
  const struct {
    bool Multitexture;
    bool Uploaded;
    bool BufferObjects;
    TRgba Expected;  // s = 0.9 from TexCoords2, or unit 1's current s = 0
  } Cases[] = {{true, true, true, Green}, {true, true, false, Green}, {true, false, true, Green},
               {false, true, true, Red},  {false, true, false, Red},  {false, false, true, Red}};
  for (const auto &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Multitexture << C.Uploaded << C.BufferObjects);
    // The cases force the two flags the mesh reads, so drawing from arrays, from an uploaded
    // display list and from uploaded buffers is each tried with and without multitexture.
    kgl::ARB_multitexture = C.Multitexture;
    kgl::BufferObjects = C.BufferObjects;
    // Unit 1's current coordinate is set to s = 0 before the mesh is built and again after the
    // optional upload, so a case that does not feed TexCoords2 samples red at s = 0, whatever the
    // upload left current.
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0, 0);
    TTriangleMesh Mesh;
    Mesh.FVertices.HasTexCoords2 = true;
    // S2 = 0.9 lies in the green texel.
    FillQuad(Mesh, -1, 1, 0.9f);
    if (C.Uploaded) Mesh.Upload();
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0, 0);
    const auto [Left, Right] = DrawLeftRight(Mesh);
    EXPECT_EQ(Left, C.Expected);
    EXPECT_EQ(Right, C.Expected);
    // Unit 1's coordinate array is switched off again, unit 0 is the client unit.
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    GLint Client = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &Client);
    EXPECT_EQ(Client, GL_TEXTURE0_ARB);
  }
  // Restores both flags from the context, then turns off texturing on unit 1 so later tests start
  // with only unit 0 enabled.
  kgl::ReadExtensions();
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
}
