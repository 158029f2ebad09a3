// Kelto3DNetRollback: what rollback gives and costs at a given round trip. Two game systems
// in this process (headless, in a hidden OpenGL context, as the network tests play them)
// play one match over 127.0.0.1 through the tests' impairing relay, which holds every
// datagram for half the round trip each way (no loss, no reordering, so the round trip is
// what is measured), people's hands on both paddles, a frame every 10 ms as the game frames.
// For each round trip it prints: the round trip measured, the input delay lockstep would
// use and the local delay rollback keeps (ticks), corrections a second, the most ticks one
// correction simulated again, the other paddle's largest and mean correction (world units,
// the distance the drawn paddle then glides), and the processor time of a correction
// (restore and simulate again) per frame that had one, mean and largest. Run by hand; the
// figures go into docs/network.md.
//
//   Kelto3DNetRollback [--seconds=S] [--rtt=MS]...   (defaults: 60 s each at 0, 50, 100, 150, 250 ms)
//
// Only 127.0.0.1; each match ends by itself after S seconds of game time (or twice that of
// real time).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "NetGameSystem.h"
#include "NetTestMatch.h"
#include "UdpRelay.h"
#include "net/NetTransport.h"
#include "platform/HiddenGL.h"

namespace {

using TClock = std::chrono::steady_clock;

// A game system that times its corrections and measures how far they move the paddles.
class TMeasuredSimulation : public TSystemSimulation {
 public:
  void RestorePresent() override {
    FStart = TClock::now();
    TSystemSimulation::RestorePresent();
  }
  void PresentCorrected() override {
    TSystemSimulation::PresentCorrected();
    const double Us = std::chrono::duration<double, std::micro>(TClock::now() - FStart).count();
    CorrectionUs.push_back(Us);
    for (int i = 0; i < 2; ++i) {
      const float Moved = Vec3Length(System().PaddleShownOffset[i]);
      if (Moved > 0) Moves[i].push_back(Moved);
    }
  }
  std::vector<double> CorrectionUs;
  std::vector<float> Moves[2];  // by paddle: the distance of each correction that moved it

 private:
  TClock::time_point FStart;
};

template <class T>
double Mean(const std::vector<T> &V) {
  double Sum = 0;
  for (T X : V) Sum += X;
  return V.empty() ? 0 : Sum / static_cast<double>(V.size());
}
template <class T>
double Largest(const std::vector<T> &V) {
  double Most = 0;
  for (T X : V) Most = std::max(Most, static_cast<double>(X));
  return Most;
}

void Measure(int RoundTripMs, double GameSeconds) {
  using TSide = TMatchSideOf<TMeasuredSimulation>;
  auto Listening = TEnetTransport::Listen(0, true);
  const uint16_t Port = Listening->Port();
  TNetSetup Setup = NetTestSetup("1.0.1", 3, 777);
  TSide Host(TNetRole::Host, std::move(Listening), Setup, 3);
  TImpairment Link;
  Link.MinDelayMs = Link.MaxDelayMs = RoundTripMs / 2;
  Link.Loss = Link.Duplicate = 0;
  TUdpRelay Relay(Port, Link, 1);
  TSide Join(TNetRole::Join, TEnetTransport::Connect({TNetAddressKind::IPv4, "127.0.0.1", Relay.Port()}), Setup, 4);
  const auto Pump = [&] { Relay.Pump(); };
  // Frames 10 ms apart, as the game's.
  const auto Run = [&](auto Done, std::chrono::milliseconds Limit) {
    const auto End = TClock::now() + Limit;
    auto Next = TClock::now();
    while (!Done() && TClock::now() < End) {
      Pump();
      Host.Frame();
      Join.Frame();
      Pump();
      Next += std::chrono::milliseconds(10);
      while (TClock::now() < Next) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return Done();
  };
  if (!Run([&] { return Host.Playing() && Join.Playing(); }, std::chrono::seconds(10))) {
    std::printf("%4d ms: the match did not start\n", RoundTripMs);
    return;
  }
  const auto Ticks = static_cast<uint32_t>(GameSeconds * 1000 / NetTickMs);
  const auto Started = TClock::now();
  Run([&] { return !Host.Playing() || !Join.Playing() || (Host.Sim.Ticks >= Ticks && Join.Sim.Ticks >= Ticks); },
      std::chrono::milliseconds(static_cast<long>(GameSeconds * 2000)));
  const double Wall = std::chrono::duration<double>(TClock::now() - Started).count();
  const TNetCounters &H = Host.Session->Counters(), &J = Join.Session->Counters();
  // The other paddle: the joiner's on the host's screen, the host's on the joiner's.
  std::vector<float> Other = Host.Sim.Moves[1];
  Other.insert(Other.end(), Join.Sim.Moves[0].begin(), Join.Sim.Moves[0].end());
  std::vector<double> Us = Host.Sim.CorrectionUs;
  Us.insert(Us.end(), Join.Sim.CorrectionUs.begin(), Join.Sim.CorrectionUs.end());
  const double Rollbacks = static_cast<double>(H.Rollbacks + J.Rollbacks) / 2 / Wall;
  std::printf("%4d ms | measured %3u / %3u ms | lockstep delay %2d | local delay %d / %d | %5.1f corrections/s | "
              "most again %2u / %2u ticks | other paddle moved %.3f max, %.3f mean (%zu) | correction %.0f us mean, "
              "%.0f us max | stalls %llu / %llu, slowed frames %llu / %llu | %u / %u ticks in %.1f s | %s\n",
              RoundTripMs, H.DelayRoundTripMs, H.LongestRoundTripMs, Host.Session->Delay(), Host.Session->LocalDelay(),
              Join.Session->LocalDelay(), Rollbacks, H.MostResimulated, J.MostResimulated, Largest(Other), Mean(Other),
              Other.size(), Mean(Us), Largest(Us), static_cast<unsigned long long>(H.StallTicks),
              static_cast<unsigned long long>(J.StallTicks), static_cast<unsigned long long>(H.SlowedFrames),
              static_cast<unsigned long long>(J.SlowedFrames), Host.Sim.Ticks, Join.Sim.Ticks, Wall,
              Host.Playing() && Join.Playing() ? "in step" : Host.Session->EndMessage().c_str());
  std::fflush(stdout);
  Join.Session->Leave();
  Run([&] { return !Host.Playing(); }, std::chrono::seconds(8));
}

}  // namespace

int main(int argc, char **argv) {
  double GameSeconds = 60;
  std::vector<int> RoundTrips;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
      GameSeconds = std::clamp(std::atof(argv[i] + 10), 1.0, 3600.0);
    } else if (std::strncmp(argv[i], "--rtt=", 6) == 0) {
      RoundTrips.push_back(std::clamp(std::atoi(argv[i] + 6), 0, 1000));
    } else {
      std::fprintf(stderr, "usage: %s [--seconds=S] [--rtt=MS]...\n", argv[0]);
      return 2;
    }
  }
  if (RoundTrips.empty()) RoundTrips = {0, 50, 100, 150, 250};
  static const std::string Config = (std::filesystem::temp_directory_path() / "kelto-net-bench-config").string();
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  THiddenGLContext Context;
  for (int RoundTrip : RoundTrips) Measure(RoundTrip, GameSeconds);
  return 0;
}
