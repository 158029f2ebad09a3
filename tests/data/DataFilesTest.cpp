// The generated data files, read back the way the game reads them: picture headers and
// sizes, the properties of each picture the game's drawing depends on, and every MP3
// decoded with libmpg123 in feed mode to 44.1 kHz 16-bit stereo of the intended length.
#include <gtest/gtest.h>

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

uint32_t Le16(const std::vector<uint8_t> &B, size_t At) { return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8; }
uint32_t Le32(const std::vector<uint8_t> &B, size_t At) { return Le16(B, At) | Le16(B, At + 2) << 16; }

// A 24-bit BMP as the game's loader sees it: top row first, bytes B, G, R.
struct TBmp {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rows; // 3 * Width * Height, top row first
  uint8_t Channel(int X, int Y, int C) const { return Rows[size_t(3 * (Y * Width + X) + C)]; }
};

// Checks the header and returns the pixels; fails the test on any header fault.
TBmp LoadBmp(const std::string &Path, int Width, int Height) {
  TBmp Bmp;
  std::vector<uint8_t> B = ReadFile(Path);
  EXPECT_GE(B.size(), 54u) << Path;
  if (B.size() < 54)
    return Bmp;
  EXPECT_EQ(B[0], 'B') << Path;
  EXPECT_EQ(B[1], 'M') << Path;
  EXPECT_EQ(Le32(B, 2), B.size()) << Path << ": file size field";
  EXPECT_EQ(Le32(B, 14), 40u) << Path << ": info header size";
  EXPECT_EQ(int32_t(Le32(B, 18)), Width) << Path;
  EXPECT_EQ(std::abs(int32_t(Le32(B, 22))), Height) << Path;
  EXPECT_EQ(Le16(B, 26), 1u) << Path << ": planes";
  EXPECT_EQ(Le16(B, 28), 24u) << Path << ": bits per pixel";
  EXPECT_EQ(Le32(B, 30), 0u) << Path << ": compression";
  const size_t Offset = Le32(B, 10), Stride = (size_t(Width) * 3 + 3) & ~size_t(3);
  EXPECT_GE(B.size(), Offset + Stride * size_t(Height)) << Path << ": pixel data cut short";
  if (::testing::Test::HasFailure() || B.size() < Offset + Stride * size_t(Height))
    return Bmp;
  const bool BottomUp = int32_t(Le32(B, 22)) > 0;
  Bmp.Width = Width;
  Bmp.Height = Height;
  for (int Y = 0; Y < Height; ++Y) {
    size_t Row = Offset + Stride * size_t(BottomUp ? Height - 1 - Y : Y);
    Bmp.Rows.insert(Bmp.Rows.end(), B.begin() + ptrdiff_t(Row), B.begin() + ptrdiff_t(Row + size_t(Width) * 3));
  }
  return Bmp;
}

// A 32-bit TGA as the game's loader accepts it; Pixels in file order (first stored row first).
struct TTga {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  uint8_t Alpha(int X, int StoredRow) const { return Pixels[size_t(4 * (StoredRow * Width + X) + 3)]; }
};

TTga LoadTga(const std::string &Path, int Width, int Height) {
  TTga Tga;
  std::vector<uint8_t> B = ReadFile(Path);
  EXPECT_GE(B.size(), 18u) << Path;
  if (B.size() < 18)
    return Tga;
  const uint8_t Fixed[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(Fixed, Fixed + 12, B.begin())) << Path << ": the first 12 header bytes";
  EXPECT_EQ(int(Le16(B, 12)), Width) << Path;
  EXPECT_EQ(int(Le16(B, 14)), Height) << Path;
  EXPECT_EQ(B[16], 32) << Path << ": bits per pixel";
  EXPECT_EQ(B[17] & 0x20, 0) << Path << ": stored bottom-up";
  const size_t Need = 18 + size_t(Width) * size_t(Height) * 4;
  EXPECT_GE(B.size(), Need) << Path << ": pixel data cut short";
  if (::testing::Test::HasFailure() || B.size() < Need)
    return Tga;
  Tga.Width = Width;
  Tga.Height = Height;
  Tga.Pixels.assign(B.begin() + 18, B.begin() + ptrdiff_t(Need));
  return Tga;
}

struct TPictureCase {
  const char *File;
  int Size;
};

void PrintTo(const TPictureCase &C, std::ostream *Out) { *Out << C.File; }

class PictureTest : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(PictureTest, IsA24BitBitmapOfTheRightSize) {
  const TPictureCase &C = GetParam();
  TBmp Bmp = LoadBmp(std::string("Data/") + C.File, C.Size, C.Size);
  ASSERT_FALSE(HasFailure());
  // Not blank: a generator fault that writes one flat colour shows here.
  uint8_t Low = 255, High = 0;
  for (uint8_t V : Bmp.Rows) {
    Low = std::min(Low, V);
    High = std::max(High, V);
  }
  EXPECT_GT(High - Low, 60) << C.File;
}

INSTANTIATE_TEST_SUITE_P(Data, PictureTest,
                         ::testing::Values(TPictureCase{"Ball.bmp", 256}, TPictureCase{"Paddle.bmp", 256},
                                           TPictureCase{"Wall.bmp", 256}, TPictureCase{"WallLight.bmp", 256},
                                           TPictureCase{"BallShadow.bmp", 128}, TPictureCase{"Light.bmp", 128},
                                           TPictureCase{"Background.bmp", 512}, TPictureCase{"Particle.bmp", 64}),
                         [](const auto &Info) {
                           std::string Name = Info.param.File;
                           return Name.substr(0, Name.find('.'));
                         });

// Every border pixel of a picture (all three channels) within [Low, High].
void ExpectBorder(const TBmp &Bmp, int Low, int High, const char *What) {
  int Bad = 0;
  for (int I = 0; I < Bmp.Width; ++I)
    for (int C = 0; C < 3; ++C)
      for (auto [X, Y] : {std::pair{I, 0}, std::pair{I, Bmp.Height - 1}, std::pair{0, I}, std::pair{Bmp.Width - 1, I}}) {
        int V = Bmp.Channel(X, Y, C);
        Bad += (V < Low || V > High);
      }
  EXPECT_EQ(Bad, 0) << What;
}

TEST(DataPictures, BlendedPicturesFadeOutAtTheirEdges) {
  // Additive pictures must add nothing at their border, the multiplied shadow must leave
  // the wall unchanged there; otherwise the quad's outline shows in the game.
  TBmp Light = LoadBmp("Data/Light.bmp", 128, 128);
  TBmp Particle = LoadBmp("Data/Particle.bmp", 64, 64);
  TBmp Shadow = LoadBmp("Data/BallShadow.bmp", 128, 128);
  ASSERT_FALSE(HasFailure());
  ExpectBorder(Light, 0, 0, "Light.bmp border is black");
  ExpectBorder(Particle, 0, 0, "Particle.bmp border is black");
  ExpectBorder(Shadow, 255, 255, "BallShadow.bmp border is white");
  EXPECT_GT(Light.Channel(64, 64, 0), 240) << "the flare has a hot centre";
  EXPECT_LT(Shadow.Channel(64, 64, 0), 140) << "the shadow is dark in the middle";
}

TEST(DataPictures, WallTilesWithoutAVisibleSeam) {
  // Opposite edges of the wall panel meet when it repeats around and along the tube.
  TBmp Wall = LoadBmp("Data/Wall.bmp", 256, 256);
  ASSERT_FALSE(HasFailure());
  auto Jump = [&](int X0, int Y0, int X1, int Y1) {
    int D = 0;
    for (int C = 0; C < 3; ++C)
      D = std::max(D, std::abs(int(Wall.Channel(X0, Y0, C)) - int(Wall.Channel(X1, Y1, C))));
    return D;
  };
  double AcrossEdge = 0, Inside = 0;
  for (int I = 0; I < 256; ++I) {
    AcrossEdge += Jump(255, I, 0, I) + Jump(I, 255, I, 0);
    Inside += Jump(100, I, 101, I) + Jump(I, 100, I, 101);
  }
  // The step across the wrap is no larger than an ordinary step between neighbours.
  EXPECT_LT(AcrossEdge, 2.0 * Inside + 256 * 2 * 4);
}

TEST(DataPictures, WallLightPoolsSitUnderTheSixLights) {
  // s = angle / 360, t = (z + 13) / 26 with t = 0 on the top row; lights at z = +-11.
  TBmp Map = LoadBmp("Data/WallLight.bmp", 256, 256);
  ASSERT_FALSE(HasFailure());
  auto Level = [&](double AngleDeg, double Z) {
    int X = std::clamp(int(AngleDeg / 360.0 * 256), 0, 255), Y = std::clamp(int((Z + 13) / 26 * 256), 0, 255);
    return int(Map.Channel(X, Y, 1));
  };
  for (double A : {30.0, 150.0, 270.0}) {
    EXPECT_GT(Level(A, 11), Level(A + 60, 11) + 40) << "far-end light at " << A;
    EXPECT_GT(Level(A, 11), Level(A, 0) + 40) << "far-end light at " << A;
  }
  for (double A : {60.0, 180.0, 300.0}) {
    EXPECT_GT(Level(A, -11), Level(A + 60, -11) + 40) << "near-end light at " << A;
    EXPECT_GT(Level(A, -11), Level(A, 0) + 40) << "near-end light at " << A;
  }
}

TEST(DataPictures, PaddleLightIsA32BitTgaThatNeverHidesThePaddle) {
  // Its alpha becomes the paddle's opacity; far from the light the clamped edge is used,
  // so the edge must not be fully transparent.
  TTga Tga = LoadTga("Data/PaddleLight.tga", 128, 128);
  ASSERT_FALSE(HasFailure());
  uint8_t MinAlpha = 255;
  for (int Y = 0; Y < 128; ++Y)
    for (int X = 0; X < 128; ++X)
      MinAlpha = std::min(MinAlpha, Tga.Alpha(X, Y));
  EXPECT_GE(MinAlpha, 100);
  EXPECT_GT(Tga.Alpha(64, 64), MinAlpha + 40) << "brighter, more opaque centre";
}

TEST(DataFont, SheetHoldsWhiteGlyphsInTheRightCells) {
  TTga Tga = LoadTga("Data/Font.TGA", 512, 512);
  ASSERT_FALSE(HasFailure());
  // Cell k (character k + 32) is in column k mod 16 and row k div 16 counted from the top;
  // rows are stored bottom-up, so the top of the sheet is the end of the file.
  auto Ink = [&](int Code, bool UpperHalfOnly, bool LowerHalfOnly) {
    int Cell = Code - 32, Column = Cell % 16, Row = Cell / 16;
    int Sum = 0;
    for (int Y = 0; Y < 32; ++Y) {
      if ((UpperHalfOnly && Y >= 16) || (LowerHalfOnly && Y < 16))
        continue;
      int Stored = 511 - (Row * 32 + Y);
      for (int X = 0; X < 32; ++X)
        Sum += Tga.Alpha(Column * 32 + X, Stored);
    }
    return Sum;
  };
  for (int Code : {int('A'), int('z'), int('0'), int('@'), 0x80 /* euro */, 0xC9 /* E acute */, 0xFF})
    EXPECT_GT(Ink(Code, false, false), 20000) << "code " << Code;
  for (int Code : {int(' '), 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xA0})
    EXPECT_EQ(Ink(Code, false, false), 0) << "code " << Code << " has no glyph";
  for (int Code = 256; Code < 288; ++Code)
    EXPECT_EQ(Ink(Code, false, false), 0) << "unused cell " << Code - 32;
  // Upright glyphs: the underscore lies low in its cell, the apostrophe high.
  EXPECT_EQ(Ink('_', true, false), 0);
  EXPECT_EQ(Ink('\'', false, true), 0);
  // Colour is white everywhere; coverage is alpha only.
  for (size_t I = 0; I < Tga.Pixels.size(); I += 4)
    ASSERT_TRUE(Tga.Pixels[I] == 255 && Tga.Pixels[I + 1] == 255 && Tga.Pixels[I + 2] == 255) << "pixel " << I / 4;
}

// ---- Sounds ----

struct TDecoded {
  bool Ok = false;
  std::string Error;
  long Rate = 0;
  int Channels = 0, Encoding = 0;
  std::vector<int16_t> Samples; // interleaved stereo
};

// Decodes as the game does: feed mode, 4096-byte blocks, one frame at a time.
TDecoded DecodeMp3(const std::string &Path) {
  TDecoded D;
  std::vector<uint8_t> File = ReadFile(Path);
  if (File.empty()) {
    D.Error = "missing or empty";
    return D;
  }
  mpg123_handle *H = mpg123_new(nullptr, nullptr);
  if (!H || mpg123_open_feed(H) != MPG123_OK) {
    D.Error = "decoder does not start";
    return D;
  }
  bool FormatSeen = false;
  for (size_t At = 0; At < File.size(); At += 4096) {
    size_t N = std::min<size_t>(4096, File.size() - At);
    if (mpg123_feed(H, File.data() + At, N) != MPG123_OK) {
      D.Error = "feed failed";
      break;
    }
    for (;;) {
      off_t Frame = 0;
      unsigned char *Audio = nullptr;
      size_t Bytes = 0;
      int R = mpg123_decode_frame(H, &Frame, &Audio, &Bytes);
      if (R == MPG123_NEW_FORMAT) {
        mpg123_getformat(H, &D.Rate, &D.Channels, &D.Encoding);
        FormatSeen = true;
        continue;
      }
      if (R == MPG123_NEED_MORE)
        break;
      if (R != MPG123_OK) {
        D.Error = mpg123_plain_strerror(R);
        break;
      }
      const int16_t *S = reinterpret_cast<const int16_t *>(Audio);
      D.Samples.insert(D.Samples.end(), S, S + Bytes / 2);
    }
    if (!D.Error.empty())
      break;
  }
  mpg123_delete(H);
  D.Ok = D.Error.empty() && FormatSeen;
  if (!FormatSeen && D.Error.empty())
    D.Error = "no audio frame";
  return D;
}

struct TSoundCase {
  std::string File;
  double MinSeconds, MaxSeconds;
};

void PrintTo(const TSoundCase &C, std::ostream *Out) { *Out << C.File; }

class SoundTest : public ::testing::TestWithParam<TSoundCase> {};

TEST_P(SoundTest, DecodesToCdFormatWithTheIntendedLengthAndNoClipping) {
  const TSoundCase &C = GetParam();
  TDecoded D = DecodeMp3(C.File);
  ASSERT_TRUE(D.Ok) << C.File << ": " << D.Error;
  EXPECT_EQ(D.Rate, 44100) << C.File;
  EXPECT_EQ(D.Channels, 2) << C.File;
  EXPECT_EQ(D.Encoding, MPG123_ENC_SIGNED_16) << C.File;
  const double Seconds = double(D.Samples.size() / 2) / 44100.0;
  EXPECT_GE(Seconds, C.MinSeconds) << C.File;
  EXPECT_LE(Seconds, C.MaxSeconds) << C.File;
  // Clipping shows as runs of samples stuck at full scale.
  int LongestRun = 0;
  double Energy = 0;
  for (int Channel = 0; Channel < 2; ++Channel) {
    int Run = 0;
    for (size_t I = size_t(Channel); I < D.Samples.size(); I += 2) {
      int V = D.Samples[I];
      Run = (V >= 32767 || V <= -32767) ? Run + 1 : 0;
      LongestRun = std::max(LongestRun, Run);
      Energy += double(V) * V;
    }
  }
  EXPECT_LT(LongestRun, 3) << C.File << " clips";
  const double RmsDb = 20 * std::log10(std::sqrt(Energy / double(std::max<size_t>(1, D.Samples.size()))) / 32768.0);
  EXPECT_GT(RmsDb, -35.0) << C.File << " is nearly silent";
  EXPECT_LT(RmsDb, -8.0) << C.File << " is far too loud";
}

std::vector<TSoundCase> SoundCases() {
  std::vector<TSoundCase> Cases = {{"Data/CollisionPaddle.mp3", 0.05, 0.3},
                                   {"Data/CollisionWall.mp3", 0.05, 0.3},
                                   {"Data/Menu.mp3", 0.05, 0.3}};
  std::vector<std::string> Music;
  std::error_code Error;
  for (const auto &Entry : std::filesystem::directory_iterator("Data/Music", Error)) {
    std::string Name = Entry.path().filename().string();
    std::string Lower = Name;
    std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char Ch) { return char(std::tolower(Ch)); });
    if (Lower.size() > 4 && Lower.substr(Lower.size() - 4) == ".mp3")
      Music.push_back("Data/Music/" + Name);
  }
  std::sort(Music.begin(), Music.end());
  for (const std::string &M : Music)
    Cases.push_back({M, 60.0, 120.0});
  return Cases;
}

INSTANTIATE_TEST_SUITE_P(Data, SoundTest, ::testing::ValuesIn(SoundCases()), [](const auto &Info) {
  std::string Name = std::filesystem::path(Info.param.File).stem().string();
  Name.erase(std::remove_if(Name.begin(), Name.end(), [](unsigned char Ch) { return !std::isalnum(Ch); }), Name.end());
  return Name;
});

TEST(DataSounds, AtLeastTwoMusicPieces) {
  size_t Music = 0;
  for (const TSoundCase &C : SoundCases())
    Music += C.File.rfind("Data/Music/", 0) == 0;
  EXPECT_GE(Music, 2u);
}

} // namespace
