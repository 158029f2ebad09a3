// Kelto3DNetFlood: what a flood at a host's port costs a running match. Two lockstep sessions
// in this process play one match over loopback (each with its own physics-only playfield and
// a person's hands, as the network tests play), framed as the game frames (one frame every
// 10 ms), while a child process sends random datagrams at the host's port: first nothing
// (the quiet figures), then the IPv4 port (ENet's socket), then the IPv6 one (the relay).
// For each phase it prints the datagrams sent and their rate, what the host counted as
// foreign, the ticks stepped on both sides, stalls, checksums compared, this process's CPU
// (both sessions, both worlds) and its resident memory. Run by hand; the figures go into
// docs/network.md.
//
//   Kelto3DNetFlood [--seconds=S] [--rate=N]     (defaults: 20 s a phase, 25,000 datagrams/s)
//
// Only 127.0.0.1 and ::1; the child sends a bounded number of datagrams for S seconds and
// ends by itself.
#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "NetTestMatch.h"
#include "net/NetTransport.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration D) { return std::chrono::duration<double>(D).count(); }

double CpuSeconds() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return static_cast<double>(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

double ResidentMB() {
  std::ifstream Statm("/proc/self/statm");
  long Pages = 0, Resident = 0;
  Statm >> Pages >> Resident;
  return static_cast<double>(Resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The child: Rate random datagrams (1 to 120 bytes) a second at Port on 127.0.0.1 or ::1 for
// Duration seconds; writes how many it sent to Report. Never returns.
[[noreturn]] void Flood(bool IPv6, uint16_t Port, double Rate, double Duration, int Report) {
  const int S = socket(IPv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
  sockaddr_in To{};
  To.sin_family = AF_INET;
  To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  To.sin_port = htons(Port);
  sockaddr_in6 To6{};
  To6.sin6_family = AF_INET6;
  To6.sin6_addr = in6addr_loopback;
  To6.sin6_port = htons(Port);
  std::mt19937 Random(Port);
  uint8_t Bytes[120];
  uint64_t Sent = 0;
  const auto Start = TClock::now();
  for (;;) {
    const double Elapsed = Seconds(TClock::now() - Start);
    if (Elapsed >= Duration) break;
    const auto Due = static_cast<uint64_t>(Elapsed * Rate);
    while (Sent < Due) {
      const size_t Size = 1 + Random() % sizeof Bytes;
      for (size_t i = 0; i < Size; ++i) Bytes[i] = static_cast<uint8_t>(Random());
      if (IPv6)
        sendto(S, Bytes, Size, 0, reinterpret_cast<const sockaddr *>(&To6), sizeof To6);
      else
        sendto(S, Bytes, Size, 0, reinterpret_cast<const sockaddr *>(&To), sizeof To);
      ++Sent;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  [[maybe_unused]] const ssize_t W = write(Report, &Sent, sizeof Sent);
  _exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  double PhaseSeconds = 20, Rate = 25000;
  for (int i = 1; i < argc; ++i) {
    const std::string A = argv[i];
    if (A.rfind("--seconds=", 0) == 0)
      PhaseSeconds = std::atof(A.c_str() + 10);
    else if (A.rfind("--rate=", 0) == 0)
      Rate = std::atof(A.c_str() + 7);
    else {
      std::fprintf(stderr, "usage: Kelto3DNetFlood [--seconds=S] [--rate=N]\n");
      return 2;
    }
  }
  if (!(PhaseSeconds > 0 && PhaseSeconds <= 600 && Rate >= 0 && Rate <= 200000)) {
    std::fprintf(stderr, "Kelto3DNetFlood: --seconds 0..600, --rate 0..200000\n");
    return 2;
  }

  auto Listening = TEnetTransport::Listen(0, true);
  const uint16_t Port = Listening->Port();
  const bool IPv6 = Listening->ListensOnIPv6();
  TMatchSide Host(TNetRole::Host, std::move(Listening), NetTestSetup("1.0.1"), 31);
  TMatchSide Join(TNetRole::Join, TEnetTransport::Connect({TNetAddressKind::IPv4, "127.0.0.1", Port}), NetTestSetup("1.0.1"), 32);
  // Frames as the game's: one every 10 ms.
  const auto Frames = [&](double Duration) {
    const auto End = TClock::now() + std::chrono::duration<double>(Duration);
    auto Next = TClock::now();
    while (TClock::now() < End && Host.Session->Phase() != TNetPhase::Ended && Join.Session->Phase() != TNetPhase::Ended) {
      Host.Frame();
      Join.Frame();
      Next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(Next);
    }
  };
  Frames(5);
  if (!Host.Playing() || !Join.Playing()) {
    std::fprintf(stderr, "Kelto3DNetFlood: the match did not start: %s\n", Host.Session->EndMessage().c_str());
    return 1;
  }
  std::printf("match on port %u, input delay %d ticks; %.0f s a phase, flood %.0f datagrams/s\n\n", Port,
              Host.Session->Delay(), PhaseSeconds, Rate);
  std::printf("| Flood at | Sent (per s) | Host counted foreign | Ticks host / joiner | Stalled ticks host / joiner | "
              "Checksums compared | CPU of both sides | Resident memory |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const int Phase : {0, 4, 6}) {
    if (Phase == 6 && !IPv6) {
      std::printf("| ::1 | (the host could not listen on IPv6) | | | | | | |\n");
      continue;
    }
    int Pipe[2];
    if (pipe(Pipe) != 0) return 1;
    pid_t Child = -1;
    if (Phase != 0) {
      Child = fork();
      if (Child == 0) Flood(Phase == 6, Port, Rate, PhaseSeconds, Pipe[1]);
    }
    const TNetCounters H0 = Host.Session->Counters(), J0 = Join.Session->Counters();
    const uint32_t HostTicks = Host.Sim.Ticks, JoinTicks = Join.Sim.Ticks;
    const double Cpu0 = CpuSeconds();
    const auto Start = TClock::now();
    Frames(PhaseSeconds);
    const double Wall = Seconds(TClock::now() - Start), Cpu = CpuSeconds() - Cpu0;
    uint64_t Sent = 0;
    if (Child > 0) {
      [[maybe_unused]] const ssize_t R = read(Pipe[0], &Sent, sizeof Sent);
      waitpid(Child, nullptr, 0);
    }
    close(Pipe[0]);
    close(Pipe[1]);
    const TNetCounters &H = Host.Session->Counters(), &J = Join.Session->Counters();
    std::printf("| %s | %llu (%.0f) | %llu | %u / %u | %llu / %llu | %llu | %.1f %% | %.1f MB |\n",
                Phase == 0 ? "nothing" : Phase == 4 ? "127.0.0.1 (ENet)" : "::1 (relay)", static_cast<unsigned long long>(Sent),
                static_cast<double>(Sent) / Wall, static_cast<unsigned long long>(H.BadDatagrams - H0.BadDatagrams),
                Host.Sim.Ticks - HostTicks, Join.Sim.Ticks - JoinTicks,
                static_cast<unsigned long long>(H.StallTicks - H0.StallTicks),
                static_cast<unsigned long long>(J.StallTicks - J0.StallTicks),
                static_cast<unsigned long long>(H.ChecksumsCompared - H0.ChecksumsCompared), 100 * Cpu / Wall, ResidentMB());
    std::fflush(stdout);
    if (!Host.Playing() || !Join.Playing()) {
      std::printf("\nthe match ended: host \"%s\", joiner \"%s\"\n", Host.Session->EndMessage().c_str(),
                  Join.Session->EndMessage().c_str());
      return 1;
    }
  }
  const size_t Common = std::min(Host.Sim.Sums.size(), Join.Sim.Sums.size());
  for (size_t i = 0; i < Common; ++i)
    if (Host.Sim.Sums[i] != Join.Sim.Sums[i]) {
      std::printf("\nthe worlds differ after %zu s\n", i + 1);
      return 1;
    }
  std::printf("\nthe match went on: %zu equal checksums on both sides, score %d:%d\n", Common, Host.Sim.Score[0], Host.Sim.Score[1]);
  return 0;
}
