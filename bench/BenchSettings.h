// The command line of Kelto3DBench: how long each measure runs, and the game's own
// options (by their published names) that the measured game starts with.
//
//   Kelto3DBench [--frames=N | --seconds=S] [--repeat=N] [--sim-frames=N | --sim-seconds=S]
//                [--screens=on | --split=on] [Name=Value ...]
//
// Name is a published property of the rendering and sound options (ModelDetail,
// TextureFiltering, Shadows, StencilShadows, SoundEnabled, MusicEnabled, ShowFrameRate) or
// of the display options (Width, Height, Fullscreen, ColorBits), matched without regard to
// letter case; Value is one of the property's identifiers (mdVeryHigh, tfLinear, True ...;
// on/off and 1/0 also do for a switch) or a whole number. "Sound=on|off" switches effects
// and music together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TKeltoOptions;
class TWinKeltoOptions;

// One option as given on the command line, checked against the property it names.
struct TOptionAssignment {
  std::string Name;   // the property's own spelling
  int32_t Ordinal = 0;  // the value as an ordinal (Integer, Boolean or Enumeration)
  bool ForDisplay = false;  // a property of the display options
};

struct TBenchSettings {
  // Length of each frame measure: a fixed number of frames when Frames > 0, otherwise
  // Seconds of wall-clock time (and at least MinFrames frames).
  int32_t Frames = 0;
  double Seconds = 2.0;
  // Each frame measure runs Repeat times, interleaved; the median is reported.
  int32_t Repeat = 3;
  // Length of each simulation measure: SimFrames updates when > 0, else SimSeconds of CPU.
  int32_t SimFrames = 0;
  double SimSeconds = 1.0;
  std::vector<TOptionAssignment> Options;  // in command-line order; a later one wins
  // --screens=on: instead of the measures above, the play frames by the way the picture
  // reaches the screen (a window, fullscreen scaled from the stored size, fullscreen at the
  // desktop's size), side by side in one run.
  bool Screens = false;
  // --split=on: instead of the measures above, the frames without the menu of the one-player
  // picture and of a two-player match's split picture, alternating, in one run.
  bool Split = false;

  static constexpr int32_t MinFrames = 3;
};

// The bench's own defaults for the game's options, applied before the command line:
// windowed, effects and music off.
void ApplyBenchDefaults(TKeltoOptions &Options, TWinKeltoOptions &WinOptions);

// Parses the arguments after the program name. Raises EConvertError with a message for
// the user ("Unknown setting 'X'", "'Y' is not a value of Z", ...) on any bad argument.
TBenchSettings ParseBenchArguments(const std::vector<std::string> &Args);

// Stores the assignments into the two option objects through their published properties.
void ApplyOptionAssignments(const std::vector<TOptionAssignment> &Assignments, TKeltoOptions &Options,
                            TWinKeltoOptions &WinOptions);

// The text printed for --help and after a bad argument.
const char *BenchUsage();
