#include "shell/FrameTrace.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/glMenu.h"
#include "sim/Paddle.h"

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
  uint32_t LastStateMs = 0;  // when the last state line was written
  uint64_t Frames = 0;
  std::vector<std::string> Pending;  // messages shown since the last line
  std::vector<std::string> Titles;   // titles put up since the last line
  std::string LastTitle;             // the title on the screen at the last frame
  std::string LastState;             // the state line's fields that count as a change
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

// The state line is also written this often while frames come, so that a script sees soon
// that a state held on.
constexpr uint32_t StateLineMs = 250;

// The fields of the state line whose change writes it at once.
std::string StateFields(const TSystem &S, bool Focused) {
  char Text[256];
  std::snprintf(Text, sizeof Text,
                "menu %d console %d paused %d address %d line %zu credits %d records %d replays %d demo %d replay %d players %d "
                "view %d round %d level %d wins %d losses %d timefactor %g",
                S.MenuShown, S.Executor && S.Executor->Active, S.Paused, S.EnteringAddress, S.AddressLine.Text().size(),
                S.ShowingCredits,
                S.ShowingRecords, S.ShowingReplays, S.World.DemoMode, S.Replaying(), S.World.TwoPlayers ? 2 : 1, S.SoleView, S.World.RoundState, S.World.Level,
                S.World.Wins, S.World.Losses, static_cast<double>(S.World.TimeFactor));
  // The selected entry of the menu's visible level, its spaces as '_' ("CONTINUE_LEVEL_3").
  std::string Entry = "-";
  if (S.Menu && S.Menu->Current != nullptr) {
    const TglMenuItem &Level = *S.Menu->Current;
    if (Level.ItemIndex >= 0 && Level.ItemIndex < Level.Count()) {
      Level.Item(Level.ItemIndex).GetCaption(Entry);
      std::replace(Entry.begin(), Entry.end(), ' ', '_');
    }
  }
  return Text + std::string(" entry ") + Entry + (Focused ? " focus 1" : " focus 0") + " title " + OneLine(S.MessageText);
}

void WriteState(TTrace &T, const TSystem &S, uint32_t NowMs, const std::string &Fields) {
  const auto Position = [&S](size_t i) { return S.World.Paddles[i].FPosition; };
  const TVector3 Near = Position(0), Far = Position(1);
  const size_t Title = Fields.find(" focus ");
  std::fprintf(T.File.get(), "state ms %u frames %llu %s nearx %.2f neary %.2f farx %.2f fary %.2f%s\n",
               static_cast<uint32_t>(NowMs - T.StartMs), static_cast<unsigned long long>(T.Frames),
               Fields.substr(0, Title).c_str(), Near.x, Near.y, Far.x, Far.y, Fields.substr(Title).c_str());
}

// Opens the file on the first call; false when there is no trace.
bool Open(TTrace &T) {
  if (!T.Tried) {
    T.Tried = true;
    const char *Name = std::getenv("KELTO3D_TRACE");
    if (Name != nullptr && *Name != '\0') T.File.reset(std::fopen(Name, "a"));
  }
  return T.File != nullptr;
}

// Hooks the messages, notes a new title; false when there is no trace.
bool Observe(TTrace &T, TSystem &System, uint32_t NowMs) {
  if (!Open(T)) return false;
  // Every rebuild brings a new game system and message list.
  if (System.Messages && (T.Hooked != System.Messages.get() || !System.Messages->OnAdd)) {
    T.Hooked = System.Messages.get();
    System.Messages->OnAdd = [](const std::string &Text) { Trace().Pending.push_back(OneLine(Text)); };
  }
  if (System.MessageText != T.LastTitle) {
    T.LastTitle = System.MessageText;
    if (!T.LastTitle.empty()) T.Titles.push_back(OneLine(T.LastTitle));
  }
  if (!T.Started) {
    T.Started = true;
    T.StartMs = T.LastLineMs = T.LastStateMs = NowMs;
  }
  return true;
}

// The messages and titles since the last call, and the state when it changed (or Always).
void WriteChanges(TTrace &T, const TSystem &System, uint32_t NowMs, bool Focused, bool Always) {
  const std::string Fields = StateFields(System, Focused);
  const bool Changed = Fields != T.LastState;
  for (const std::string &Text : T.Pending) std::fprintf(T.File.get(), "message %s\n", Text.c_str());
  for (const std::string &Text : T.Titles) std::fprintf(T.File.get(), "title %s\n", Text.c_str());
  if (Changed || Always) {
    T.LastState = Fields;
    T.LastStateMs = NowMs;
    WriteState(T, System, NowMs, Fields);
  }
  if (Changed || Always || !T.Pending.empty() || !T.Titles.empty()) std::fflush(T.File.get());
  T.Pending.clear();
  T.Titles.clear();
}

}  // namespace

void TraceFrame(TSystem &System, uint32_t NowMs, bool Focused) {
  TTrace &T = Trace();
  if (!Observe(T, System, NowMs)) return;
  ++T.Frames;
  // The millisecond timer wraps after 49 days; the unsigned difference stays right.
  if (static_cast<uint32_t>(NowMs - T.LastLineMs) < 1000) {
    WriteChanges(T, System, NowMs, Focused, static_cast<uint32_t>(NowMs - T.LastStateMs) >= StateLineMs);
    return;
  }
  T.LastLineMs = NowMs;
  const TVector3 P = System.World.Ball.FPosition;
  // The heap as glibc's allocator sees it, in kB: bytes handed out and not yet freed, and
  // bytes it holds from the system (freed ones it keeps included). Resident memory above
  // what it holds is not the heap's (code, stacks, the driver's own mappings).
  const struct mallinfo2 Heap = mallinfo2();
  std::fprintf(T.File.get(), "trace %u frames %llu ball %g %g %g level %d heap %zu %zu\n",
               static_cast<uint32_t>(NowMs - T.StartMs), static_cast<unsigned long long>(T.Frames), P.x, P.y, P.z,
               System.World.Level, (Heap.uordblks + Heap.hblkhd) / 1024, (Heap.arena + Heap.hblkhd) / 1024);
  WriteChanges(T, System, NowMs, Focused, true);
}

void TraceStill(TSystem &System, uint32_t NowMs, bool Focused) {
  TTrace &T = Trace();
  if (Observe(T, System, NowMs)) WriteChanges(T, System, NowMs, Focused, false);
}

void TraceKey(uint32_t VirtualKey, bool Down) {
  TTrace &T = Trace();
  if (!Open(T)) return;
  std::fprintf(T.File.get(), "key %u %s\n", VirtualKey, Down ? "down" : "up");
  std::fflush(T.File.get());
}
