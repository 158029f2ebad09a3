/*
 * Runs the command-line modes that need no window. PrintRecords loads the journal from the data
 * folder and prints it. ReadReplayFile reads and decodes a replay for the current version and
 * reports any failure on standard error. CheckReplay replays that decoded file against a bare
 * TWorld. A TLastFrame observer keeps the state after each simulated frame, so the final ball,
 * paddles and score can be printed next to the computed and recorded checksums. The exit status is
 * 1 when the checksums differ, when frames remain after the point ended, or when playback throws.
 */
#include "shell/ReplayCheck.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/DataStore.h"
#include "replay/ReplayPlayer.h"
#include "world/GameJournal.h"
#include "world/KeltoSystems.h"

namespace {

// Nine significant digits, so that small drifts between runs show up in the printed numbers.
void PrintVector(const char *Name, const TVector3 &V) { std::printf(" %s (%.9g %.9g %.9g)", Name, V.x, V.y, V.z); }

// The world as each frame's simulation leaves it, before a decided point hands over to the demo.
class TLastFrame : public TWorldEvents {
 public:
  explicit TLastFrame(const TWorld &World) : FWorld(World) {}
  // Overwritten on every simulated frame, so after playback it holds the last frame's state, taken
  // before any hand-over to the demo.
  void FrameSimulated() override { State = TWorldState::Of(FWorld); }
  TWorldState State;

 private:
  const TWorld &FWorld;
};

}  // namespace

int PrintRecords() {
  TGameJournal Journal(UserDataFolder());
  std::vector<std::string> Problems;
  Journal.Load(Problems);
  for (const std::string &Problem : Problems) std::fprintf(stderr, "kelto3d: %s\n", Problem.c_str());
  std::printf("Highest level reached: %d\n", Journal.HighestLevel());
  for (const std::string &Line : Journal.RecordsTable()) std::printf("%s\n", Line.c_str());
  // The status reports whether the output actually got out, for example to a closed pipe or a full
  // disk.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

std::optional<TReplay> ReadReplayFile(const std::string &File) {
  std::vector<uint8_t> Bytes;
  std::string Error;
  // The read is capped at MaxReplayBytes.
  if (!ReadWholeFile(File, MaxReplayBytes, Bytes, Error)) {
    std::fprintf(stderr, "kelto3d: %s: %s\n", File.c_str(), Error.c_str());
    return std::nullopt;
  }
  try {
    // Decoding against the running version turns a replay from another version, or a damaged or
    // truncated one, into EReplayError.
    return DecodeReplay(Bytes.data(), Bytes.size(), KELTO_VERSION);
  } catch (const EReplayError &E) {
    std::fprintf(stderr, "kelto3d: %s: %s\n", File.c_str(), E.what());
    return std::nullopt;
  }
}

int CheckReplay(const TReplay &Replay, const std::string &File) {
  // The world alone: no window, driver or sound, as the simulation needs none.
  try {
    TWorld World;
    TLastFrame Last(World);
    TReplayPlayer Player(Replay);
    Player.Begin(World);
    // The observer is attached after Begin, so only the frames NextFrame plays update the state.
    World.Events = &Last;
    uint32_t Frames = 0;
    double GameTime = 0;
    while (Player.NextFrame(World)) ++Frames;
    // The frames played: a point ends where the world restarts itself.
    size_t Counted = 0;
    for (const TReplayRecord &Record : Replay.Records)
      if (Record.Kind == TReplayRecord::TKind::Frame && Counted++ < Frames) GameTime += Record.Input.DeltaTime;
    const TWorldState &W = Last.State;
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
    // The score prints wins first, then losses.
    std::printf("\nlevel %d, score %d-%d, point %s\n", W.Level, W.Wins, W.Losses,
                W.RoundState < 3 ? Points[W.RoundState] : "?");
    std::printf("checksum computed %016" PRIx64 ", recorded %016" PRIx64 "\n", World.Trail, Replay.Checksum);
    std::fflush(stdout);
    // The full final state is already printed and flushed, so the mismatch report follows it on
    // standard error.
    if (World.Trail != Replay.Checksum) {
      std::fprintf(stderr,
                   "kelto3d: %s: the replay did not come out as recorded (recorded checksum %016" PRIx64
                   ", computed %016" PRIx64 ")\n",
                   File.c_str(), Replay.Checksum, World.Trail);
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
