// kelto_datagen OUTPUT_DIR FONT_FILE
// Writes every picture and sound the game reads into OUTPUT_DIR (normally build/Data):
// the same bytes on every run.
#include "DataFont.h"
#include "DataMp3.h"
#include "DataMusic.h"
#include "DataTextures.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Runs one generation step and prints the processor time it took.
void Step(const char *What, const std::function<void()> &Work) {
  // std::clock measures processor time used by this program, so the printed milliseconds show the
  // work of one step rather than wall-clock time.
  std::clock_t Start = std::clock();
  Work();
  double Ms = 1000.0 * double(std::clock() - Start) / CLOCKS_PER_SEC;
  std::printf("  %-22s %7.0f ms\n", What, Ms);
  std::fflush(stdout);
}

} // namespace

// Exit status is 2 for a wrong argument count, 1 when any step throws, and 0 when every file was
// written. The first step that throws stops all the steps after it.
int main(int Argc, char **Argv) {
  if (Argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR FONT_FILE\n", Argv[0]);
    return 2;
  }
  using namespace datagen;
  const std::filesystem::path Out(Argv[1]);
  const std::string FontFile(Argv[2]);
  try {
    // Creating Out/Music also creates Out itself, so every later write has its directory.
    std::filesystem::create_directories(Out / "Music");
    auto P = [&](const char *Name) { return (Out / Name).string(); };
    Step("Ball.bmp", [&] { WriteBMP24(P("Ball.bmp"), MakeBall()); });
    Step("Paddle.bmp", [&] { WriteBMP24(P("Paddle.bmp"), MakePaddle()); });
    Step("PaddleLight.tga", [&] { WriteTGA32(P("PaddleLight.tga"), MakePaddleLight()); });
    Step("Wall.bmp", [&] { WriteBMP24(P("Wall.bmp"), MakeWall()); });
    Step("WallLight.bmp", [&] { WriteBMP24(P("WallLight.bmp"), MakeWallLight()); });
    Step("BallShadow.bmp", [&] { WriteBMP24(P("BallShadow.bmp"), MakeBallShadow()); });
    Step("Light.bmp", [&] { WriteBMP24(P("Light.bmp"), MakeLight()); });
    Step("Background.bmp", [&] { WriteBMP24(P("Background.bmp"), MakeBackground()); });
    Step("Particle.bmp", [&] { WriteBMP24(P("Particle.bmp"), MakeParticle()); });
    // The glyph sheet is written without dither, so each alpha byte is the plain rounded coverage.
    Step("Font.TGA", [&] { WriteTGA32(P("Font.TGA"), MakeFontSheet(FontFile), false); });
    Step("CollisionPaddle.mp3", [&] { WriteMp3(P("CollisionPaddle.mp3"), MakePaddleHit(), 160); });
    Step("CollisionWall.mp3", [&] { WriteMp3(P("CollisionWall.mp3"), MakeWallHit(), 160); });
    Step("Menu.mp3", [&] { WriteMp3(P("Menu.mp3"), MakeMenuBlip(), 160); });
    for (const TPieceStyle &Piece : MusicPieces())
    {
      // Music is declared outside both steps. The composing step fills it and the encoding step,
      // timed on its own line, reads it.
      TStereo Music;
      Step(Piece.FileName, [&] { Music = ComposePiece(Piece); });
      Step("  encoding", [&] { WriteMp3((Out / "Music" / Piece.FileName).string(), Music, 160); });
    }
  } catch (const std::exception &E) {
    std::fprintf(stderr, "kelto_datagen: %s\n", E.what());
    return 1;
  }
  return 0;
}
