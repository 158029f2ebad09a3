// The game's entry point: one game window, run until it is closed, then freed (also when
// the run ends with an error). A failure is shown in the platform's error box. Besides
// --help and --version it takes --records, --replay FILE and --replay FILE --check; anything
// else is refused before a window opens. --host [PORT] and --join ADDRESS[:PORT] start the
// window with a match over the network; an address or port that is not one is refused
// with its reason before the window opens (status 1).
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/CommandLine.h"
#include "platform/DataFolder.h"
#include "platform/DataStore.h"
#include "platform/ErrorBox.h"
#include "platform/RegistryStore.h"
#include "platform/Screenshot.h"
#include "platform/Timer.h"
#include "shell/NetPlay.h"
#include "shell/ReplayCheck.h"
#include "shell/WinKelto.h"

namespace {

// An empty path prints as "(unknown)", so the help never shows a blank folder.
std::string ShownOrUnknown(const std::filesystem::path &Path) { return Path.empty() ? "(unknown)" : Path.string(); }

std::string Usage(const char *Argv0) {
  // Only the last path component is used, so "/usr/games/kelto3d" shows as "kelto3d". A null Argv0
  // falls back to "kelto3d".
  const std::string Program = std::filesystem::path(Argv0 != nullptr ? Argv0 : "kelto3d").filename().string();
  // Kept empty when it cannot be found, so the screenshot line below shows "(unknown)" rather than
  // a bare relative "Kelto3D".
  const std::filesystem::path Pictures = PicturesFolder();
  // The folders shown are the ones this run resolves, looked up each time the text is built.
  return "Usage: " + Program + " [--help | --version | --records | --replay FILE [--check] |\n"
         "       --host [PORT] | --join ADDRESS[:PORT]]\n"
         "Kelto3D, a 3D ball-and-paddle arcade game played inside a tube. Without arguments the\n"
         "game starts; kelto3d(6) tells more, and lists the console's commands.\n"
         "\n"
         "  --help      show this text and exit\n"
         "  --version   show the version and exit\n"
         "  --records   print your records per level and the highest level reached, and exit\n"
         "  --replay FILE  play a replay in the game window (Escape or its end: the menu)\n"
         "  --replay FILE --check  play it without a window as fast as it goes, print the\n"
         "              final ball, paddles, score and the computed and recorded checksums;\n"
         "              exit 1 when they differ or the file cannot be played (another\n"
         "              version, damaged, truncated, not a replay)\n"
         "  --host [PORT]  wait for a second player over the network on UDP port PORT\n"
         "              (default 27183); they steer the far paddle (Escape: the menu)\n"
         "  --join ADDRESS[:PORT]  play the match of the game waiting at ADDRESS (an IPv4\n"
         "              address or a name; IPv6 in brackets), port 27183 if none is given\n"
         "\n"
         "Controls:\n"
         "  Cursor Up/Down, Enter, Escape   menu: move, choose, show or hide (gamepad: D-pad,\n"
         "                                  A, B)\n"
         "  Cursor keys, mouse              steer your paddle while a point runs (gamepad: left\n"
         "                                  stick or D-pad)\n"
         "  Space, left mouse button        next point after \"You lost!\" or \"You won!\"; take\n"
         "                                  over from the demo (gamepad: A)\n"
         "  P, Pause                        pause the point and continue it (gamepad: Start)\n"
         "  F12                             save a screenshot (PNG; where: see below)\n"
         "  F9                              keep the last point's replay (where: see below), or\n"
         "                                  the one selected in the menu's REPLAYS\n"
         "  C                               open the console; Enter runs the line\n"
         "  A/Z, E/D, S/F                   free camera: forward/back, pitch, yaw (once\n"
         "                                  AutoMoveCamera is off)\n"
         "\n"
         "Files it reads:\n"
         "  Data/  pictures, sounds and Music/*.mp3: below the current folder; when that has\n"
         "         none, beside the program; then <prefix>/share/kelto3d/Data from the program's\n"
         "         <prefix>/bin or <prefix>/games. This run uses: " + DataFolder().string() + "\n"
         "  Options, WinOptions, Controls.ini, Display.ini  settings written by kelto3d-config,\n"
         "         never by the game, in ${XDG_CONFIG_HOME:-~/.config}/Quiltmark/Kelto3D/ (here: " +
         ShownOrUnknown(TRegistryStore::KeyFolder()) + ")\n"
         "         Controls.ini is key=value lines: MouseSensitivity=1.0 (0 to 100, 0 = no\n"
         "         mouse), Gamepad=true, PauseOnFocusLoss=true, MaxFrameRate=0 (0 to 1000, 0 =\n"
         "         no cap), VSync=false; a value missing or not understood keeps its default;\n"
         "         key bindings as Action=Key[, Key...] (SteerLeft=Left, Pause=P, Pause, ...;\n"
         "         SDL key names, Mouse Left/Right/Middle) and PadAction=button (PadPause=start)\n"
         "         Display.ini is key=value lines too, each false unless set: ExclusiveFullscreen\n"
         "         (switch the display to the stored size), DesktopResolution (draw at the\n"
         "         display's own size), WindowProportions (the window's proportions, not 3:2)\n"
         "  *.mp3  your own music, played with the game's, in\n"
         "         ${XDG_DATA_HOME:-~/.local/share}/Quiltmark/Kelto3D/Music/ (here: " +
         ShownOrUnknown(UserMusicFolder()) + ")\n"
         "\n"
         "Files it writes:\n"
         "  Kelto3D-<date>_<time>.png  screenshots, in the Kelto3D folder of your pictures folder\n"
         "         (XDG_PICTURES_DIR, else as user-dirs.dirs names it, else ~/Pictures; here: " +
         ShownOrUnknown(Pictures.empty() ? Pictures : Pictures / "Kelto3D") + ")\n"
         "  Progress, Records  the highest level reached and your records, in\n"
         "         ${XDG_DATA_HOME:-~/.local/share}/Quiltmark/Kelto3D/ (here: " +
         ShownOrUnknown(UserDataFolder()) + ");\n"
         "         a damaged one is kept there as <name>-<date>.damaged\n"
         "  Replays/point-*.k3dreplay  the last 50 points played; Kept/Kelto3D-<date>.k3dreplay\n"
         "         the points kept with F9, both in that folder; the menu's REPLAYS plays them\n"
         "  JoinAddress  the last address joined from the menu, in that folder\n";
}

}  // namespace

// The order matters: arguments first, then the modes that need no window (records, replay reading
// and checking, network addresses), and only then the locale and the window.
int main(int Argc, char **Argv) {
  TGameArguments Args;
  // A status returned here means the run ends now, for help, version or arguments refused. The
  // usage text goes in as a lambda, so ReadGameArguments decides whether it is ever built.
  if (const auto Status = ReadGameArguments(Argc, Argv, "Kelto3D", [&] { return Usage(Argv[0]); }, Args))
    return *Status;
  if (Args.Records) return PrintRecords();
  std::optional<TReplay> Replay;
  if (!Args.ReplayFile.empty()) {
    Replay = ReadReplayFile(Args.ReplayFile);
    // An unreadable replay has already been reported by ReadReplayFile; the run ends before any
    // window opens.
    if (!Replay) return 1;
    // Checking runs before setlocale below, under the program's starting "C" numeric locale, so
    // its printed numbers always use a decimal point.
    if (Args.Check) return CheckReplay(*Replay, Args.ReplayFile);
  }
  // A match over the network: what follows --host or --join is checked before the window.
  std::optional<uint16_t> HostPort;
  // Both addresses are parsed before the window, so a bad port or address costs no window build.
  std::optional<TNetEndpoint> JoinEndpoint;
  try {
    if (Args.Host) HostPort = ParseHostPort(Args.HostPort);
    if (Args.Join) JoinEndpoint = ParseJoinAddress(Args.JoinAddress);
  } catch (const ENetAddressError &E) {
    // ENetAddressError's text gives the reason; this is the "refused before the window opens"
    // path, with status 1.
    std::fprintf(stderr, "kelto3d: %s\n", E.what());
    return 1;
  }
  // Numbers in console lines and messages use the user's decimal separator.
  std::setlocale(LC_NUMERIC, "");
  try {
    // The constructor throws when no display can be had or the window cannot be built; the catch
    // below turns that into the error box.
    const std::unique_ptr<TKeltoScreen> Screen = std::make_unique<TKeltoScreen>();
    // The replay is handed over before Run, so the first frame already plays it.
    if (Replay) Screen->PlayReplay(*Replay);
    // The session's start time comes from the same millisecond clock the frames use.
    if (HostPort) Screen->Net = TNetPlay::Host(*HostPort, TimeGetTime());
    if (JoinEndpoint) Screen->Net = TNetPlay::Join(*JoinEndpoint, TimeGetTime());
    // Returns once the window has been closed.
    Screen->Run();
  } catch (const std::exception &E) {
    // By the time this runs, the screen inside the try has already been destroyed during
    // unwinding; its destructor drops the network match first.
    ShowErrorBox(E.what());
    return 1;
  }
  return 0;
}
