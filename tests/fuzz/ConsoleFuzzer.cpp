// Arbitrary bytes typed into the game console of a live game system: every byte is a key
// press on the open console (CR submits the line, backspace edits it), so every property and
// command is reached with any argument. After the lines the world runs one 16 ms frame of
// simulation (nothing is drawn) with whatever they set, at a time factor of at most 10. A
// line may raise Exception, which the game window shows as a message; anything else (a
// crash, a sanitizer report, a hang) is a finding.
//
// The game system needs an OpenGL context (textures, display lists), so this runs in a small
// window under the current or a virtual X server. The window's own commands (Quit,
// StencilBits, OpenGLDriver, Fullscreen, Version) parse their argument as the game window
// does, and are then only counted: there is no window to close or rebuild here.
// Every input starts from the same state: options, console settings, level, time factor,
// messages, sparks and the point are put back first.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "console/ConsoleMessages.h"
#include "options/KeltoOptions.h"
#include "sim/Exceptions.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

namespace {

TGLTestWindow *Window = nullptr;
TKeltoCallback *Callback = nullptr;
std::vector<uint8_t> StartOptions;
uint64_t WindowCommands = 0;

// The console settings as the game starts with them.
const char *const ResetLines[] = {
    "TimeFactor 1",          "Level 1",          "FadeTime 0.007",         "NewParticles 100",
    "ParticleMeanVelocity 0.002", "ParticleVelocityStdDev 0.005", "EnergyMean 30", "EnergyStdDev 20",
    "EnergyLoss 0.2",        "Wireframe False",  "Fog False",              "CullFace True",
    "PaintBackground True",  "AutoMoveCamera True",
};

void WindowCommand(TExecutor &, const std::string &Command, const std::string &Line, bool &Handled) {
  const std::string Arg = TExecutor::LineArgument(Line);
  if (SameText(Command, "StencilBits")) {
    Handled = true;
    ConsoleStrToInt(Arg.empty() ? Line : Arg);
  } else if (SameText(Command, "Fullscreen")) {
    Handled = true;
    if (!Arg.empty() && !SameText(Arg, "True") && !SameText(Arg, "False"))
      throw Exception(Format("Invalid parameter: %s", Arg.c_str()));
  } else if (SameText(Command, "Quit") || SameText(Command, "OpenGLDriver") || SameText(Command, "Version")) {
    Handled = true;
  }
  if (Handled) ++WindowCommands;
}

void ResetGame(TSystem &S) {
  GlobalOptions->ReplaceFromStream(StartOptions);
  for (const char *Line : ResetLines) S.Executor->ExecuteLine(Line);
  S.Messages = std::make_unique<TOutputMessages>();
  S.Messages->Capacity = 20;
  S.Particles->Clear();  // sparks of a huge energy would otherwise fly on into every later input
  S.Executor->ClearLine();
  S.MenuShown = true;
  S.ShowingCredits = false;
  S.Restart(true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // No stored settings, none of the player's music; the game's data from the build folder.
  // No sound output can be opened: the sound system's thread ends at once, as on a machine
  // without sound, and sound commands are queued for nobody. (An open output would mix on
  // its own thread all along, and that, not the console, would be what this fuzzes.)
  setenv("XDG_CONFIG_HOME", "/nonexistent/kelto-fuzz", 1);
  setenv("XDG_DATA_HOME", "/nonexistent/kelto-fuzz", 1);
  setenv("SDL_AUDIODRIVER", "kelto-fuzz-no-such-driver", 1);
  Window = new TGLTestWindow(160, 120);
  Callback = new TKeltoCallback;
  new TSystem(Callback);  // GlobalSystem; lives until the process ends
  GlobalSystem->Executor->OnCommand = WindowCommand;
  StartOptions = GlobalOptions->SaveToStream();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  TSystem &S = *GlobalSystem;
  ResetGame(S);
  int Lines = 0;
  for (size_t i = 0; i < Size && Lines < 64; ++i) {
    const char Key = static_cast<char>(Data[i]);
    try {
      S.Executor->Active = true;  // as the C key opens it
      S.Executor->KeyPress(Key);
    } catch (const std::exception &) {
      // Shown as "Error: ..." by the game window.
    }
    if (Key == '\r') ++Lines;
  }
  // The line left unsubmitted is dropped, as when the console closes.
  S.Executor->ClearLine();
  // The frame runs at a time factor of at most 10: a frame's cost grows with the game time
  // it simulates (up to 1000 sub-steps, each moving every spark), and a fuzzer that spends
  // seconds on every input with a large factor finds nothing else. Large factors are
  // covered by the cap on a frame's game time (FrameGameTime) and its test.
  if (!(S.World.TimeFactor <= 10)) S.World.TimeFactor = 10;
  S.Update(16);
  return 0;
}
