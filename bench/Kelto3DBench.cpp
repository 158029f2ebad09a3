// Kelto3DBench: the game's window and game system, built from the game's own libraries,
// timed on this machine. Prints one line per measure, "name value unit"; lines starting
// with '#' describe the run.
//
// The run never touches the player's stored options: it points XDG_CONFIG_HOME at a
// temporary folder holding the options of the command line, and removes it afterwards.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSettings.h"
#include "options/DisplayOptions.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "shell/WinKelto.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/Walls.h"

namespace {

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU time of the calling thread (the game's main thread: update, render calls, swap).
double ThreadCpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// CPU time of the whole process: the main thread and llvmpipe's rasterizer threads.
double ProcessCpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// Seconds since this process was started by the kernel, in steps of one clock tick (10 ms
// on most systems); nullopt when /proc cannot tell.
std::optional<double> SecondsSinceProcessStart() {
  std::ifstream Stat("/proc/self/stat");
  std::string Line;
  if (!std::getline(Stat, Line)) return std::nullopt;
  const size_t CommEnd = Line.rfind(')');  // the command name may hold spaces and ')'
  if (CommEnd == std::string::npos) return std::nullopt;
  std::istringstream Fields(Line.substr(CommEnd + 1));
  std::string Field;
  // Field 22 of the line is the start time; the fields after ')' begin with field 3.
  for (int Index = 3; Index <= 22; ++Index)
    if (!(Fields >> Field)) return std::nullopt;
  const long Ticks = sysconf(_SC_CLK_TCK);
  timespec Now{};
  if (Ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &Now) != 0) return std::nullopt;
  const double Start = std::strtod(Field.c_str(), nullptr) / static_cast<double>(Ticks);
  return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9 - Start;
}

// Peak resident set size (VmHWM) in kB; -1 when /proc cannot tell.
long PeakResidentKB() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmHWM:", 0) == 0) return std::strtol(Line.c_str() + 6, nullptr, 10);
  return -1;
}

// XDG_CONFIG_HOME pointed at a fresh folder for the life of this object; the folder and
// what the game read from it go when it ends.
class TTemporaryConfig {
 public:
  TTemporaryConfig() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "kelto3dbench.XXXXXX").string();
    if (mkdtemp(Pattern.data()) == nullptr) throw EInvalidOperation("Cannot make a temporary settings folder");
    FFolder = Pattern;
    if (const char *Old = std::getenv("XDG_CONFIG_HOME")) FOldValue = Old;
    setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
  }
  ~TTemporaryConfig() {
    if (FOldValue)
      setenv("XDG_CONFIG_HOME", FOldValue->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::error_code Ignored;
    std::filesystem::remove_all(FFolder, Ignored);
  }
  TTemporaryConfig(const TTemporaryConfig &) = delete;
  TTemporaryConfig &operator=(const TTemporaryConfig &) = delete;

 private:
  std::filesystem::path FFolder;
  std::optional<std::string> FOldValue;
};

// Writes the options the game will read: the game's defaults, the bench's, then the
// command line's. Returns a description of the run's options for the report.
std::string StoreOptions(const TBenchSettings &Settings) {
  TWinKeltoOptions WinOptions;
  TKeltoOptions Options;
  ApplyBenchDefaults(Options, WinOptions);
  ApplyOptionAssignments(Settings.Options, Options, WinOptions);
  Options.Save();
  WinOptions.Save();
  std::string Text;
  for (const TObject *Object : {static_cast<const TObject *>(&WinOptions), static_cast<const TObject *>(&Options)})
    for (const TPropertyInfo &P : Object->ClassInfo().Properties) {
      const int32_t V = P.GetOrdinal(*Object);
      Text += " " + P.Name + "=" +
              (V >= 0 && static_cast<size_t>(V) < P.Identifiers.size() ? P.Identifiers[V] : std::to_string(V));
    }
  return Text;
}

// Timestamps taken around the game system's construction (see the linker wrap below).
double SystemBuildStart = 0;
double SystemBuildEnd = 0;
int SystemBuilds = 0;

void Print(const char *Name, double Value, const char *Unit) {
  std::printf("%s %.6g %s\n", Name, Value, Unit);
  std::fflush(stdout);
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const size_t N = Values.size();
  return N % 2 == 1 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

// Frames per second of wall time, and the process's CPU time per frame (which other
// programs on the machine disturb far less than the wall time).
struct TFrameRate {
  double Fps = 0;
  double CpuMs = 0;
};

// Frames of the screen's message loop, the way TGLScreen::Run takes them: one waiting
// message per turn, a frame only when none is waiting. The last frame is finished
// (glFinish) inside the measure.
TFrameRate RunFrames(TKeltoScreen &Screen, const TBenchSettings &Settings, const std::function<void()> &Frame) {
  const double Start = WallSeconds();
  const double CpuStart = ProcessCpuSeconds();
  int32_t Frames = 0;
  for (;;) {
    TQueuedMessage Queued;
    if (PeekMessage(Queued)) {
      if (Queued.Message.Msg == WM_QUIT) throw EInvalidOperation("The window was closed during the run");
      DispatchMessage(Queued);
      if (Screen.Terminated()) throw EInvalidOperation("The window was closed during the run");
      continue;
    }
    Frame();
    ++Frames;
    if (Settings.Frames > 0 ? Frames >= Settings.Frames
                            : Frames >= TBenchSettings::MinFrames && WallSeconds() - Start >= Settings.Seconds)
      break;
  }
  glFinish();
  return {Frames / (WallSeconds() - Start), (ProcessCpuSeconds() - CpuStart) * 1000 / Frames};
}

// The game's own frames (update, render, flush, swap) through its Idle. The frame timer
// restarts first, so the first frame does not also simulate the pause before the measure.
TFrameRate RunGameFrames(TKeltoScreen &Screen, const TBenchSettings &Settings) {
  Screen.LastFrameTime = TimeGetTime();
  return RunFrames(Screen, Settings, [&] { Screen.Idle(); });
}

// The window's ceiling: clear colour and depth, wait for it, swap.
TFrameRate RunNullFrames(TKeltoScreen &Screen, const TBenchSettings &Settings) {
  return RunFrames(Screen, Settings, [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    SwapBuffers(Screen.DC());
  });
}

// The least work this picture needs on this machine: one pass over the whole view with the
// wall's two textures (as the game loaded them, so mipmapped with the default filtering),
// then one blended pass over the whole view, finish and swap. The game's frame draws at
// least this much: its wall with the light map covers most of the view, and the menu's tint
// (or the paddles, sparks and flares) blends over it.
TFrameRate RunFloorFrames(TKeltoScreen &Screen, const TBenchSettings &Settings) {
  const TWallView &Wall = *GlobalSystem->WallView;
  // Corners of a square beyond the view at eye depth -1, and the wall texture's repeats.
  static constexpr float Corner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  constexpr float RepeatsAcross = 4, RepeatsUp = 3;
  return RunFrames(Screen, Settings, [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, Wall.FWallTexture.Name());
    const bool Multitexture = kgl::ARB_multitexture;
    if (Multitexture) {
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, Wall.FLightTexture.Name());
      glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glBegin(GL_TRIANGLE_STRIP);
    for (const auto &C : Corner) {
      const float U = (C[0] + 1) / 2, V = (C[1] + 1) / 2;
      glTexCoord2f(U * RepeatsAcross, V * RepeatsUp);
      if (Multitexture) glMultiTexCoord2fARB(GL_TEXTURE1_ARB, U, V);
      glVertex3f(C[0], C[1], -1);
    }
    glEnd();
    if (Multitexture) {
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glDisable(GL_TEXTURE_2D);
      glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(0.3f, 0.3f, 0.3f, 0.5f);
    glBegin(GL_TRIANGLE_STRIP);
    for (const auto &C : Corner) glVertex3f(C[0], C[1], -1);
    glEnd();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glFinish();
    SwapBuffers(Screen.DC());
  });
}

// Simulated game seconds per CPU second of Update alone, with frames of FrameLength ms,
// from a fresh demo point.
double RunSimulation(const TBenchSettings &Settings, float FrameLength) {
  GlobalSystem->Restart(true);
  const double Start = ThreadCpuSeconds();
  int64_t Frames = 0;
  double Used = 0;
  for (;;) {
    GlobalSystem->Update(FrameLength);
    ++Frames;
    if (Frames % 64 == 0 || Settings.SimFrames > 0) Used = ThreadCpuSeconds() - Start;
    if (Settings.SimFrames > 0 ? Frames >= Settings.SimFrames : Used >= Settings.SimSeconds) break;
  }
  Used = ThreadCpuSeconds() - Start;
  return static_cast<double>(Frames) * FrameLength / 1000.0 / Used;
}

// What the game put into its message list (frame errors, OpenGL errors) goes to stderr
// and leaves the list; returns how many there were.
int ReportGameMessages(const char *During) {
  TOutputMessages &Messages = *GlobalSystem->Messages;
  const int Count = Messages.MessageCount();
  for (int I = Count - 1; I >= 0; --I)
    std::fprintf(stderr, "# game message during %s: %s\n", During, Messages.GetMessage(I).c_str());
  Messages.Update(1e30f);  // ages every message out
  return Count;
}

void Measure(const TBenchSettings &Settings, const std::string &OptionText, double SinceStartAtMain) {
  std::printf("# Kelto3DBench %s:%s\n", KELTO_VERSION, OptionText.c_str());

  // Start-up, as the game's entry point does it.
  const double ScreenStart = WallSeconds();
  auto Screen = std::make_unique<TKeltoScreen>();
  ShowWindow(Screen->Handle());
  Screen->Idle();
  glFinish();
  const double FirstFrameEnd = WallSeconds();

  std::printf("# GL_RENDERER %s, GL_VERSION %s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char *>(glGetString(GL_VERSION)));
  if (SinceStartAtMain >= 0) Print("startup_to_main", SinceStartAtMain * 1000, "ms");
  if (SystemBuilds == 1) {
    Print("startup_window_context", (SystemBuildStart - ScreenStart) * 1000, "ms");
    Print("startup_system", (SystemBuildEnd - SystemBuildStart) * 1000, "ms");
    Print("startup_first_frame", (FirstFrameEnd - SystemBuildEnd) * 1000, "ms");
  } else {
    std::fprintf(stderr, "# the game system's construction was not seen: start-up is not split\n");
  }
  // The bench's own work before the window (arguments, the temporary options) is left out.
  Print("startup_total", ((SinceStartAtMain >= 0 ? SinceStartAtMain : 0) + FirstFrameEnd - ScreenStart) * 1000, "ms");

  // Stored stencil shadows make the first window ask for a stencil buffer. Should it come
  // without one, the option asks again by rebuilding window, context and game system, as the
  // console's StencilBits does: that rebuild is timed.
  if (GlobalOptions->StencilShadows() && (Screen->RC() == nullptr || Screen->RC()->StencilBits() == 0)) {
    const int BuildsBefore = SystemBuilds;
    const double RebuildStart = WallSeconds();
    Screen->SetStencilBits(8);
    const double RebuildEnd = WallSeconds();
    Print("stencil_rebuild", (RebuildEnd - RebuildStart) * 1000, "ms");
    if (SystemBuilds == BuildsBefore + 1) Print("stencil_rebuild_system", (SystemBuildEnd - SystemBuildStart) * 1000, "ms");
  }
  Print("stencil_bits", Screen->RC() != nullptr ? Screen->RC()->StencilBits() : 0, "bits");
  int Width = 0, Height = 0;
  Screen->Handle()->GetClientSize(Width, Height);
  std::printf("# drawable %dx%d\n", Width, Height);

  // A few frames so that every texture and list has been used once.
  for (int I = 0; I < 5; ++I) Screen->Idle();
  glFinish();

  int GameMessages = 0;
  std::vector<double> Null, Floor, Demo, Play, DemoRatio, PlayRatio, DemoFloorRatio, PlayFloorRatio, NullCpu,
      FloorCpu, DemoCpu, PlayCpu;
  for (int32_t Round = 0; Round < Settings.Repeat; ++Round) {
    const TFrameRate N = RunNullFrames(*Screen, Settings);
    const TFrameRate F = RunFloorFrames(*Screen, Settings);
    GlobalSystem->MenuShown = true;
    GlobalSystem->Executor->Active = false;
    const TFrameRate D = RunGameFrames(*Screen, Settings);
    GameMessages += ReportGameMessages("the demo behind the menu");
    GlobalSystem->MenuShown = false;
    const TFrameRate P = RunGameFrames(*Screen, Settings);
    GameMessages += ReportGameMessages("the frames without the menu");
    Null.push_back(N.Fps);
    Floor.push_back(F.Fps);
    FloorCpu.push_back(F.CpuMs);
    DemoFloorRatio.push_back(D.Fps / F.Fps);
    PlayFloorRatio.push_back(P.Fps / F.Fps);
    Demo.push_back(D.Fps);
    Play.push_back(P.Fps);
    NullCpu.push_back(N.CpuMs);
    DemoCpu.push_back(D.CpuMs);
    PlayCpu.push_back(P.CpuMs);
    DemoRatio.push_back(D.Fps / N.Fps);
    PlayRatio.push_back(P.Fps / N.Fps);
  }
  Print("null_frame", Median(Null), "fps");
  Print("floor_frame", Median(Floor), "fps");
  Print("demo_menu", Median(Demo), "fps");
  Print("demo_menu_ratio", Median(DemoRatio), "of_null");
  Print("play", Median(Play), "fps");
  Print("play_ratio", Median(PlayRatio), "of_null");
  Print("demo_menu_floor_ratio", Median(DemoFloorRatio), "of_floor");
  Print("play_floor_ratio", Median(PlayFloorRatio), "of_floor");
  Print("null_frame_cpu", Median(NullCpu), "cpu_ms/frame");
  Print("floor_frame_cpu", Median(FloorCpu), "cpu_ms/frame");
  Print("demo_menu_cpu", Median(DemoCpu), "cpu_ms/frame");
  Print("play_cpu", Median(PlayCpu), "cpu_ms/frame");

  Print("sim_1ms", RunSimulation(Settings, 1), "game_s/cpu_s");
  Print("sim_16ms", RunSimulation(Settings, 16), "game_s/cpu_s");

  GameMessages += ReportGameMessages("the simulation");

  Screen.reset();
  Print("peak_rss", static_cast<double>(PeakResidentKB()), "kB");
  // A frame that failed or left OpenGL errors was not the game's real frame.
  if (GameMessages > 0) throw EInvalidOperation(Format("The game reported %d messages (above)", GameMessages));
}

// The frames without the menu by the way the picture reaches the screen, side by side: each
// round builds the game once in a window of the stored size, once fullscreen at the desktop's
// mode drawing the stored size off screen and scaling it, once fullscreen drawing at the
// desktop's own size. Run it on the screen it is about (scripts/bench: a 1920x1080 virtual
// X server).
void MeasureScreens(const TBenchSettings &Settings, const std::string &OptionText) {
  std::printf("# Kelto3DBench %s screens:%s\n", KELTO_VERSION, OptionText.c_str());
  struct TShape {
    const char *Name;
    bool Fullscreen;
    bool DesktopResolution;
  };
  constexpr TShape Shapes[] = {{"screens_windowed", false, false},
                               {"screens_fullscreen_scaled", true, false},
                               {"screens_fullscreen_desktop", true, true}};
  constexpr size_t ShapeCount = std::size(Shapes);
  std::vector<double> Fps[ShapeCount], Cpu[ShapeCount], ScaledRatio, DesktopRatio;
  int GameMessages = 0;
  for (int32_t Round = 0; Round < Settings.Repeat; ++Round) {
    double RoundFps[ShapeCount] = {};
    for (size_t I = 0; I < ShapeCount; ++I) {
      {
        TWinKeltoOptions WinOptions;
        WinOptions.SetFullscreen(Shapes[I].Fullscreen);
        WinOptions.Save();
        TDisplayOptions Display;
        Display.SetDesktopResolution(Shapes[I].DesktopResolution);
        Display.Save();
      }
      auto Screen = std::make_unique<TKeltoScreen>();
      ShowWindow(Screen->Handle());
      for (int F = 0; F < 5; ++F) Screen->Idle();
      glFinish();
      if (Round == 0) {
        int Width = 0, Height = 0;
        Screen->Handle()->GetClientSize(Width, Height);
        const TPictureLayout &L = Screen->Layout();
        std::printf("# %s: drawable %dx%d, picture drawn at %dx%d%s, shown at %dx%d\n", Shapes[I].Name, Width, Height,
                    L.TargetWidth, L.TargetHeight, L.Offscreen ? " off screen" : "", L.Width, L.Height);
      }
      GlobalSystem->MenuShown = false;
      GlobalSystem->Executor->Active = false;
      const TFrameRate P = RunGameFrames(*Screen, Settings);
      GameMessages += ReportGameMessages(Shapes[I].Name);
      Fps[I].push_back(P.Fps);
      Cpu[I].push_back(P.CpuMs);
      RoundFps[I] = P.Fps;
    }
    ScaledRatio.push_back(RoundFps[1] / RoundFps[0]);
    DesktopRatio.push_back(RoundFps[2] / RoundFps[0]);
  }
  for (size_t I = 0; I < ShapeCount; ++I) {
    Print(Shapes[I].Name, Median(Fps[I]), "fps");
    Print((std::string(Shapes[I].Name) + "_cpu").c_str(), Median(Cpu[I]), "cpu_ms/frame");
  }
  Print("screens_fullscreen_scaled_ratio", Median(ScaledRatio), "of_windowed");
  Print("screens_fullscreen_desktop_ratio", Median(DesktopRatio), "of_windowed");
  if (GameMessages > 0) throw EInvalidOperation(Format("The game reported %d messages (above)", GameMessages));
}

// The frames without the menu of one player against those of a two-player match, split
// between both ends, alternating in each round (the first measure of a round swaps from
// round to round, so that a drift in the machine's load hits both alike). Both draw the
// demo's running point, the computer steering both paddles: the match's frames are the
// same point drawn as a match draws it, so the two differ only in the picture.
void MeasureSplit(const TBenchSettings &Settings, const std::string &OptionText) {
  std::printf("# Kelto3DBench %s split:%s\n", KELTO_VERSION, OptionText.c_str());
  auto Screen = std::make_unique<TKeltoScreen>();
  ShowWindow(Screen->Handle());
  GlobalSystem->MenuShown = false;
  GlobalSystem->Executor->Active = false;
  for (bool Match : {false, true}) {  // every texture and list used once, both ways
    GlobalSystem->World.TwoPlayers = Match;
    for (int F = 0; F < 5; ++F) Screen->Idle();
  }
  glFinish();
  int Width = 0, Height = 0;
  Screen->Handle()->GetClientSize(Width, Height);
  std::printf("# drawable %dx%d, the match %s\n", Width, Height,
              Width >= 2 * Height ? "side by side" : "one half above the other");

  std::vector<double> One, Match, OneCpu, MatchCpu, Ratio;
  int GameMessages = 0;
  for (int32_t Round = 0; Round < Settings.Repeat; ++Round) {
    TFrameRate Rates[2];
    for (int Turn = 0; Turn < 2; ++Turn) {
      const int Which = (Turn + Round) % 2;  // 0 one player, 1 the match
      GlobalSystem->World.TwoPlayers = Which == 1;
      Rates[Which] = RunGameFrames(*Screen, Settings);
      GameMessages += ReportGameMessages(Which == 1 ? "the split match" : "the one-player frames");
      // The demo's own ends of a point keep both; anything else would time another picture.
      if (GlobalSystem->World.TwoPlayers != (Which == 1) || GlobalSystem->MenuShown || !GlobalSystem->World.DemoMode)
        throw EInvalidOperation("The game left the measured picture during the run");
    }
    GlobalSystem->World.TwoPlayers = false;
    One.push_back(Rates[0].Fps);
    Match.push_back(Rates[1].Fps);
    OneCpu.push_back(Rates[0].CpuMs);
    MatchCpu.push_back(Rates[1].CpuMs);
    Ratio.push_back(Rates[1].Fps / Rates[0].Fps);
  }
  Print("split_one_player", Median(One), "fps");
  Print("split_match", Median(Match), "fps");
  Print("split_one_player_cpu", Median(OneCpu), "cpu_ms/frame");
  Print("split_match_cpu", Median(MatchCpu), "cpu_ms/frame");
  Print("split_match_ratio", Median(Ratio), "of_one_player");
  if (GameMessages > 0) throw EInvalidOperation(Format("The game reported %d messages (above)", GameMessages));
}

}  // namespace

// The game window builds its game system inside its own constructor. The bench is linked
// with --wrap for that one constructor, so the call arrives here and the construction can
// be timed without changing the game.
extern "C" void __real__ZN7TSystemC1EP14TKeltoCallback(void *This, TKeltoCallback *Callback);
extern "C" void __wrap__ZN7TSystemC1EP14TKeltoCallback(void *This, TKeltoCallback *Callback) {
  SystemBuildStart = WallSeconds();
  __real__ZN7TSystemC1EP14TKeltoCallback(This, Callback);
  SystemBuildEnd = WallSeconds();
  ++SystemBuilds;
}

int main(int argc, char **argv) {
  const double SinceStart = SecondsSinceProcessStart().value_or(-1);

  std::vector<std::string> Args(argv + 1, argv + argc);
  for (const std::string &Arg : Args)
    if (Arg == "--help" || Arg == "-h") {
      std::fputs(BenchUsage(), stdout);
      return 0;
    }
  TBenchSettings Settings;
  try {
    Settings = ParseBenchArguments(Args);
  } catch (const std::exception &E) {
    std::fprintf(stderr, "Kelto3DBench: %s\n%s", E.what(), BenchUsage());
    return 2;
  }

  try {
    TTemporaryConfig Config;
    const std::string OptionText = StoreOptions(Settings);
    // Effects and music, when asked for, are mixed for real but heard nowhere, unless the
    // user chose an audio driver.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (Settings.Screens)
      MeasureScreens(Settings, OptionText);
    else if (Settings.Split)
      MeasureSplit(Settings, OptionText);
    else
      Measure(Settings, OptionText, SinceStart);
  } catch (const std::exception &E) {
    std::fprintf(stderr, "Kelto3DBench: %s\n", E.what());
    return 1;
  }
  return 0;
}
