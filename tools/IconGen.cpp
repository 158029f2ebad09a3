// kelto_icongen OUTPUT_DIR
// Writes the game's icon for the desktop's icon theme into OUTPUT_DIR: a 256 x 256 PNG
// and a scalable SVG, both named com.quiltmark.Kelto3D. The same bytes on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "DataIcon.h"

int main(int Argc, char **Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", Argv[0]);
    return 2;
  }
  const std::filesystem::path Out(Argv[1]);
  try {
    std::filesystem::create_directories(Out);
    datagen::WritePNG((Out / "com.quiltmark.Kelto3D.png").string(), datagen::MakeIcon(256));
    std::ofstream Svg(Out / "com.quiltmark.Kelto3D.svg", std::ios::binary | std::ios::trunc);
    Svg << datagen::MakeIconSvg();
    if (!Svg.flush()) throw std::runtime_error("cannot write " + (Out / "com.quiltmark.Kelto3D.svg").string());
  } catch (const std::exception &E) {
    std::fprintf(stderr, "kelto_icongen: %s\n", E.what());
    return 1;
  }
  return 0;
}
