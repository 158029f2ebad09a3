#include "shell/FrameTrace.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

namespace {

struct TCloseFile {
  void operator()(std::FILE *F) const { std::fclose(F); }
};

struct TTrace {
  std::unique_ptr<std::FILE, TCloseFile> File;
  bool Tried = false;     // the environment has been read
  bool Started = false;   // StartMs and LastLineMs hold a time
  uint32_t StartMs = 0;
  uint32_t LastLineMs = 0;
  uint64_t Frames = 0;
  std::vector<std::string> Pending;  // messages shown since the last line
  std::vector<std::string> Titles;   // titles put up since the last line
  std::string LastTitle;             // the title on the screen at the last frame
  TOutputMessages *Hooked = nullptr; // the message list whose OnAdd feeds Pending
};

TTrace &Trace() {
  static TTrace T;
  return T;
}

std::string OneLine(const std::string &Text) {
  std::string Out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      Out += " | ";
      ++i;
    } else if (Text[i] == '\n' || Text[i] == '\r') {
      Out += " | ";
    } else {
      Out += Text[i];
    }
  }
  return Out;
}

}  // namespace

void TraceFrame(TSystem &System, uint32_t NowMs) {
  TTrace &T = Trace();
  if (!T.Tried) {
    T.Tried = true;
    const char *Name = std::getenv("KELTO3D_TRACE");
    if (Name != nullptr && *Name != '\0') T.File.reset(std::fopen(Name, "a"));
  }
  if (!T.File) return;
  // Every rebuild brings a new game system and message list.
  if (System.Messages && (T.Hooked != System.Messages.get() || !System.Messages->OnAdd)) {
    T.Hooked = System.Messages.get();
    System.Messages->OnAdd = [](const std::string &Text) { Trace().Pending.push_back(OneLine(Text)); };
  }
  if (System.MessageText != T.LastTitle) {
    T.LastTitle = System.MessageText;
    if (!T.LastTitle.empty()) T.Titles.push_back(OneLine(T.LastTitle));
  }
  ++T.Frames;
  if (!T.Started) {
    T.Started = true;
    T.StartMs = T.LastLineMs = NowMs;
  }
  // The millisecond timer wraps after 49 days; the unsigned difference stays right.
  if (static_cast<uint32_t>(NowMs - T.LastLineMs) < 1000) return;
  T.LastLineMs = NowMs;
  const TVector3 P = System.World.Ball.FPosition;
  // The heap as glibc's allocator sees it, in kB: bytes handed out and not yet freed, and
  // bytes it holds from the system (freed ones it keeps included). Resident memory above
  // what it holds is not the heap's (code, stacks, the driver's own mappings).
  const struct mallinfo2 Heap = mallinfo2();
  std::fprintf(T.File.get(), "trace %u frames %llu ball %g %g %g level %d heap %zu %zu\n",
               static_cast<uint32_t>(NowMs - T.StartMs), static_cast<unsigned long long>(T.Frames), P.x, P.y, P.z,
               System.World.Level, (Heap.uordblks + Heap.hblkhd) / 1024, (Heap.arena + Heap.hblkhd) / 1024);
  for (const std::string &Text : T.Pending) std::fprintf(T.File.get(), "message %s\n", Text.c_str());
  T.Pending.clear();
  for (const std::string &Text : T.Titles) std::fprintf(T.File.get(), "title %s\n", Text.c_str());
  T.Titles.clear();
  std::fflush(T.File.get());
}
