// kelto_udp_relay: the tests' impairing relay (UdpRelay.h) as a program, to look at a match
// between two games through a poor network by hand. It relays to 127.0.0.1:PORT, prints the
// port to join on 127.0.0.1, and ends by itself after the given time.
//
//   kelto_udp_relay --to=PORT [--min=MS] [--max=MS] [--loss=P] [--duplicate=P] [--seconds=S] [--seed=N]
//
// Defaults: 20 to 150 ms each way, 2 % lost, 2 % doubled, 300 s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "UdpRelay.h"

int main(int argc, char **argv) {
  TImpairment Link;
  int To = 0;
  double Seconds = 300;
  uint32_t Seed = 1;
  for (int i = 1; i < argc; ++i) {
    const char *A = argv[i];
    const auto Value = [&](const char *Name) -> const char * {
      const size_t N = std::strlen(Name);
      return std::strncmp(A, Name, N) == 0 ? A + N : nullptr;
    };
    if (const char *V = Value("--to=")) To = std::atoi(V);
    else if (const char *V = Value("--min=")) Link.MinDelayMs = std::clamp(std::atoi(V), 0, 5000);
    else if (const char *V = Value("--max=")) Link.MaxDelayMs = std::clamp(std::atoi(V), 0, 5000);
    else if (const char *V = Value("--loss=")) Link.Loss = std::clamp(std::atof(V), 0.0, 1.0);
    else if (const char *V = Value("--duplicate=")) Link.Duplicate = std::clamp(std::atof(V), 0.0, 1.0);
    else if (const char *V = Value("--seconds=")) Seconds = std::clamp(std::atof(V), 1.0, 86400.0);
    else if (const char *V = Value("--seed=")) Seed = static_cast<uint32_t>(std::strtoul(V, nullptr, 10));
    else To = -1;
  }
  if (To <= 0 || To > 65535) {
    std::fprintf(stderr, "usage: %s --to=PORT [--min=MS] [--max=MS] [--loss=P] [--duplicate=P] [--seconds=S] [--seed=N]\n", argv[0]);
    return 2;
  }
  Link.MaxDelayMs = std::max(Link.MaxDelayMs, Link.MinDelayMs);
  TUdpRelay Relay(static_cast<uint16_t>(To), Link, Seed);
  std::printf("%u\n", Relay.Port());
  std::fflush(stdout);
  const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  while (std::chrono::steady_clock::now() < End) {
    Relay.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fprintf(stderr, "relayed %ld, lost %ld, doubled %ld, overtaken %ld\n", Relay.Forwarded, Relay.Dropped, Relay.Duplicated,
               Relay.Overtaken);
  return 0;
}
