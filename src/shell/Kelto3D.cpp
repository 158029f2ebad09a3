// The game's entry point: one game window, run until it is closed, then freed (also when
// the run ends with an error). A failure is shown in the platform's error box. The only
// arguments are --help and --version; anything else is refused before a window opens.
#include <clocale>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/CommandLine.h"
#include "platform/DataFolder.h"
#include "platform/ErrorBox.h"
#include "platform/RegistryStore.h"
#include "shell/WinKelto.h"

namespace {

std::string ShownOrUnknown(const std::filesystem::path &Path) { return Path.empty() ? "(unknown)" : Path.string(); }

std::string Usage(const char *Argv0) {
  const std::string Program = std::filesystem::path(Argv0 != nullptr ? Argv0 : "kelto3d").filename().string();
  return "Usage: " + Program + " [--help | --version]\n"
         "Kelto3D, a 3D ball-and-paddle arcade game played inside a tube. Without arguments the\n"
         "game starts; keys and console commands are listed in kelto3d(6).\n"
         "\n"
         "  --help      show this text and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Files it reads:\n"
         "  Data/  pictures, sounds and Music/*.mp3: below the current folder; when that has\n"
         "         none, beside the program; then <prefix>/share/kelto3d/Data from the program's\n"
         "         <prefix>/bin or <prefix>/games. This run uses: " + DataFolder().string() + "\n"
         "  Options, WinOptions  settings written by kelto3d-config, never by the game, in\n"
         "         ${XDG_CONFIG_HOME:-~/.config}/Quiltmark/Kelto3D/ (here: " +
         ShownOrUnknown(TRegistryStore::KeyFolder()) + ")\n"
         "  *.mp3  your own music, played with the game's, in\n"
         "         ${XDG_DATA_HOME:-~/.local/share}/Quiltmark/Kelto3D/Music/ (here: " +
         ShownOrUnknown(UserMusicFolder()) + ")\n";
}

}  // namespace

int main(int Argc, char **Argv) {
  if (const auto Status = AnswerCommandLine(Argc, Argv, "Kelto3D", [&] { return Usage(Argv[0]); })) return *Status;
  // Numbers in console lines and messages use the user's decimal separator.
  std::setlocale(LC_NUMERIC, "");
  try {
    const std::unique_ptr<TKeltoScreen> Screen = std::make_unique<TKeltoScreen>();
    Screen->Run();
  } catch (const std::exception &E) {
    ShowErrorBox(E.what());
    return 1;
  }
  return 0;
}
