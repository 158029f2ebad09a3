// Kelto3DPacing: how evenly the game's frames start under MaxFrameRate, what the game costs
// in processor time at each rate, and what it costs while it rests (a paused point).
//
//   Kelto3DPacing [SECONDS-PER-RATE] [RATE...]     (defaults: 5 s; 0 60 120 144)
//   Kelto3DPacing --sleep-only [SECONDS-PER-RATE] [RATE...]
//
// --sleep-only paces an empty loop (no window, no drawing): the precision of the sleeping
// alone, what is left when drawing costs nothing.
//
// Rate 0 is the uncapped loop. The game runs in a 640 x 480 window through the same steps as
// its message loop (PeekMessage, IdleWait, WaitMessage, Idle), with the player's stored
// options left alone: XDG_CONFIG_HOME points at a temporary folder.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "options/Controls.h"
#include "platform/FramePacer.h"
#include "options/WinKeltoOptions.h"
#include "platform/Window.h"
#include "shell/WinKelto.h"
#include "world/KeltoSystems.h"

namespace {

using TClock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
}

// Runs the loop's steps for Seconds; the start of every frame is recorded.
std::vector<TClock::time_point> RunLoop(TKeltoScreen &Screen, double Seconds) {
  std::vector<TClock::time_point> Starts;
  const TClock::time_point End = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                                     std::chrono::duration<double>(Seconds));
  while (TClock::now() < End) {
    TQueuedMessage Queued;
    if (PeekMessage(Queued)) {
      if (Queued.Message.Msg != WM_QUIT) DispatchMessage(Queued);
      continue;
    }
    const int Wait = Screen.IdleWait();
    if (Wait != 0) {
      // A resting game would wait for ever; the bench waits at most until its end.
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - TClock::now()).count();
      WaitMessage(Wait < 0 ? static_cast<int>(std::max<int64_t>(Left, 1)) : Wait);
      continue;
    }
    Starts.push_back(TClock::now());
    Screen.Idle();
  }
  return Starts;
}

void Report(int Rate, double Seconds, const std::vector<TClock::time_point> &Starts, double Cpu) {
  std::vector<double> Intervals;  // ms
  for (size_t i = 1; i < Starts.size(); ++i)
    Intervals.push_back(std::chrono::duration<double, std::milli>(Starts[i] - Starts[i - 1]).count());
  if (Intervals.empty()) {
    std::printf("%-10d %8.1f %8s %8s %8s %8s %8.2f\n", Rate, 0.0, "-", "-", "-", "-", Cpu / Seconds);
    return;
  }
  double Sum = 0;
  for (double I : Intervals) Sum += I;
  const double Mean = Sum / static_cast<double>(Intervals.size());
  double Square = 0;
  for (double I : Intervals) Square += (I - Mean) * (I - Mean);
  const double Deviation = std::sqrt(Square / static_cast<double>(Intervals.size()));
  // Jitter: how far each frame start lies from where the schedule wanted it.
  const double Target = Rate > 0 ? 1000.0 / Rate : Mean;
  std::vector<double> Off;
  for (double I : Intervals) Off.push_back(std::fabs(I - Target));
  std::sort(Off.begin(), Off.end());
  const double P99 = Off[std::min(Off.size() - 1, Off.size() * 99 / 100)];
  std::printf("%-10d %8.1f %8.3f %8.3f %8.3f %8.3f %8.2f\n", Rate, static_cast<double>(Intervals.size()) / Seconds,
              Mean, Deviation, P99, Off.back(), Cpu / Seconds);
}

}  // namespace

int main(int argc, char **argv) {
  const bool SleepOnly = argc > 1 && std::string(argv[1]) == "--sleep-only";
  const int First = SleepOnly ? 2 : 1;
  const double Seconds = argc > First ? std::atof(argv[First]) : 5;
  std::vector<int> Rates;
  for (int i = First + 1; i < argc; ++i) Rates.push_back(std::atoi(argv[i]));
  if (Rates.empty()) Rates = {0, 60, 120, 144};

  if (SleepOnly) {
    std::printf("# %.1f s per rate, an empty loop paced by sleeping\n", Seconds);
    std::printf("%-10s %8s %8s %8s %8s %8s %8s\n", "MaxFrame", "frames/s", "mean ms", "sd ms", "p99 off", "max off",
                "cpu s/s");
    for (int Rate : Rates) {
      if (Rate <= 0) continue;
      TFramePacer Pacer;
      Pacer.SetRate(Rate);
      std::vector<TClock::time_point> Starts;
      const double Cpu0 = ProcessCpuSeconds();
      const TClock::time_point End = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                                         std::chrono::duration<double>(Seconds));
      while (TClock::now() < End) {
        Pacer.SleepUntilDue();
        Starts.push_back(TClock::now());
        Pacer.FrameStarted();
      }
      Report(Rate, Seconds, Starts, ProcessCpuSeconds() - Cpu0);
    }
    return 0;
  }

  const std::filesystem::path Config = std::filesystem::temp_directory_path() / "kelto-pacing-bench";
  std::filesystem::remove_all(Config);
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  if (getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    TWinKeltoOptions Options;
    Options.SetFullscreen(false);
    Options.Save();
  }
  int Status = 0;
  try {
    TKeltoScreen Screen;
    ShowWindow(Screen.Handle());
    RunLoop(Screen, 1);  // settle: window shown, first frames drawn
    std::printf("# %.1f s per rate, the demo behind the menu, 640 x 480 window\n", Seconds);
    std::printf("%-10s %8s %8s %8s %8s %8s %8s\n", "MaxFrame", "frames/s", "mean ms", "sd ms", "p99 off", "max off",
                "cpu s/s");
    for (int Rate : Rates) {
      GlobalControls->SetMaxFrameRate(Rate);
      RunLoop(Screen, 0.5);
      const double Cpu0 = ProcessCpuSeconds();
      const auto Starts = RunLoop(Screen, Seconds);
      Report(Rate, Seconds, Starts, ProcessCpuSeconds() - Cpu0);
    }
    // A paused point: the loop waits for messages.
    GlobalControls->SetMaxFrameRate(0);
    GlobalSystem->MenuShown = false;
    GlobalSystem->Restart(false);
    Screen.TogglePause();
    RunLoop(Screen, 0.5);
    const double Cpu0 = ProcessCpuSeconds();
    const auto Starts = RunLoop(Screen, Seconds);
    std::printf("# paused point: %zu frames drawn, %.4f cpu s/s\n", Starts.size(), (ProcessCpuSeconds() - Cpu0) / Seconds);
  } catch (const std::exception &E) {
    std::fprintf(stderr, "%s\n", E.what());
    Status = 1;
  }
  std::filesystem::remove_all(Config);
  return Status;
}
