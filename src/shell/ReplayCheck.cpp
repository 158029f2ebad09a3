#include "shell/ReplayCheck.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/DataStore.h"
#include "platform/HiddenGL.h"
#include "world/GameJournal.h"
#include "world/KeltoSystems.h"

namespace {

void PrintVector(const char *Name, const TVector3 &V) { std::printf(" %s (%.9g %.9g %.9g)", Name, V.x, V.y, V.z); }

}  // namespace

int PrintRecords() {
  TGameJournal Journal(UserDataFolder());
  std::vector<std::string> Problems;
  Journal.Load(Problems);
  for (const std::string &Problem : Problems) std::fprintf(stderr, "kelto3d: %s\n", Problem.c_str());
  std::printf("Highest level reached: %d\n", Journal.HighestLevel());
  for (const std::string &Line : Journal.RecordsTable()) std::printf("%s\n", Line.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

std::optional<TReplay> ReadReplayFile(const std::string &File) {
  std::vector<uint8_t> Bytes;
  std::string Error;
  if (!ReadWholeFile(File, MaxReplayBytes, Bytes, Error)) {
    std::fprintf(stderr, "kelto3d: %s: %s\n", File.c_str(), Error.c_str());
    return std::nullopt;
  }
  try {
    return DecodeReplay(Bytes.data(), Bytes.size(), KELTO_VERSION);
  } catch (const EReplayError &E) {
    std::fprintf(stderr, "kelto3d: %s: %s\n", File.c_str(), E.what());
    return std::nullopt;
  }
}

int CheckReplay(const TReplay &Replay, const std::string &File) {
  // No sound is heard: the sound thread runs on the dummy device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  try {
    THiddenGLContext Context;
    TKeltoCallback Callback;
    TSystem S(&Callback);
    S.BeginReplay(Replay);
    uint32_t Frames = 0;
    double GameTime = 0;
    while (S.ReplayNextFrame()) {
      ++Frames;
    }
    // The frames played: a point ends where the world restarts itself.
    size_t Counted = 0;
    for (const TReplayRecord &Record : Replay.Records)
      if (Record.Kind == TReplayRecord::TKind::Frame && Counted++ < Frames) GameTime += Record.Input.DeltaTime;
    const TWorldState &W = S.LastFrameState();
    std::printf("frames %u, %.3f s of real time\n", Frames, GameTime / 1000);
    std::printf("ball");
    PrintVector("position", W.BallPosition);
    PrintVector("velocity", W.BallVelocity);
    PrintVector("spin", W.BallSpin);
    for (int i = 0; i < 2; ++i) {
      std::printf("\n%s paddle", i == 0 ? "near" : "far");
      PrintVector("position", W.PaddlePosition[static_cast<size_t>(i)]);
      PrintVector("velocity", W.PaddleVelocity[static_cast<size_t>(i)]);
    }
    static const char *const Points[] = {"running", "lost", "won"};
    std::printf("\nlevel %d, score %d-%d, point %s\n", W.Level, W.Wins, W.Losses,
                W.RoundState < 3 ? Points[W.RoundState] : "?");
    std::printf("checksum computed %016" PRIx64 ", recorded %016" PRIx64 "\n", S.FrameChecksum(), Replay.Checksum);
    std::fflush(stdout);
    if (S.FrameChecksum() != Replay.Checksum) {
      std::fprintf(stderr,
                   "kelto3d: %s: the replay did not come out as recorded (recorded checksum %016" PRIx64
                   ", computed %016" PRIx64 ")\n",
                   File.c_str(), Replay.Checksum, S.FrameChecksum());
      return 1;
    }
    // The point ended (the decided point flew out of range) with frames left: nothing the game
    // records, whatever the checksum says.
    if (Frames < Replay.FrameCount) {
      std::fprintf(stderr, "kelto3d: %s: the replay is damaged: %u frames after the point's end\n", File.c_str(),
                   Replay.FrameCount - Frames);
      return 1;
    }
    return 0;
  } catch (const std::exception &E) {
    std::fprintf(stderr, "kelto3d: %s: the replay cannot be played: %s\n", File.c_str(), E.what());
    return 1;
  }
}
