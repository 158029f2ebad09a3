// Replays kept in tests/sim/replays/, each with the checksum of the world after every frame
// as the build that recorded it computed it. Every build plays every one: the game built by
// gcc checks the points clang's build recorded, and the other way round, and a change that
// makes the simulation compute anything else fails here until the replays are recorded again
// on purpose (KELTO_REPLAYS_UPDATE=1; each build records its own half).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimHands.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"
#include "sim/World.h"

namespace {

#if defined(__clang__)
constexpr const char *ThisCompiler = "clang";
#else
constexpr const char *ThisCompiler = "gcc";
#endif

struct TKeptCase {
  const char *Name;
  const char *Compiler;  // the build that records it
  int32_t Level;
  TSimHand Hand;
  float TimeFactor;
  float FrameMs;
  uint32_t Seed;
};

const TKeptCase Cases[] = {
    {"level1-chase", "gcc", 1, TSimHand::Chase, 1, 16, 1},
    {"level15-late", "gcc", 15, TSimHand::Late, 1, 33, 2},
    {"level30-corner", "gcc", 30, TSimHand::Corner, 2, 16, 3},
    {"level5-jitter", "clang", 5, TSimHand::Jitter, 1, 5, 4},
    {"level60-wall", "clang", 60, TSimHand::Wall, 1, 16, 5},
    {"level99-computer", "clang", 99, TSimHand::Computer, 0.5f, 70, 6},
};

std::filesystem::path Folder() {
  const char *Dir = std::getenv("KELTO_REPLAYS_DIR");
  return Dir != nullptr ? Dir : "tests/sim/replays";
}

// One point as the game records it: the world's settings and generator, the restart into the
// point, then frame by frame until the demo takes over (or two game minutes).
TReplay Record(const TKeptCase &Case) {
  TWorld World;
  World.SetLevel(Case.Level);
  World.TimeFactor = Case.TimeFactor;
  TReplay Replay;
  Replay.GameVersion = KELTO_VERSION;
  Replay.Seed = Case.Seed;
  Replay.Settings = WorldSettings(World);
  World.Random.Seed = Case.Seed;
  World.Restart(false);
  World.Trail = Fnv64Start;
  TSimHands Hands(Case.Hand, Case.Seed);
  for (float Time = 0; Time < 120000 && !World.DemoMode; Time += Case.FrameMs * Case.TimeFactor) {
    TReplayRecord Frame;
    Frame.Input.DeltaTime = Case.FrameMs;
    Frame.Input.Paddles[0] = Hands.Steer(World, Case.FrameMs);
    World.Frame(Frame.Input);
    Replay.Records.push_back(Frame);
    ++Replay.FrameCount;
  }
  Replay.Checksum = World.Trail;
  return Replay;
}

TEST(KeptReplays, EveryBuildPlaysEveryKeptPointAsRecorded) {
  if (const char *Update = std::getenv("KELTO_REPLAYS_UPDATE"); Update != nullptr && std::string(Update) == "1") {
    for (const TKeptCase &Case : Cases) {
      if (std::string(Case.Compiler) != ThisCompiler) continue;
      const std::vector<uint8_t> File = EncodeReplay(Record(Case));
      std::ofstream(Folder() / (std::string(Case.Name) + ".kreplay"), std::ios::binary)
          .write(reinterpret_cast<const char *>(File.data()), static_cast<std::streamsize>(File.size()));
    }
  }
  int Played = 0;
  for (const TKeptCase &Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Name << ", recorded by " << Case.Compiler << "'s build");
    std::ifstream In(Folder() / (std::string(Case.Name) + ".kreplay"), std::ios::binary);
    ASSERT_TRUE(In) << "missing: record it with KELTO_REPLAYS_UPDATE=1 in the " << Case.Compiler << " build";
    const std::vector<uint8_t> File((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    TReplay Replay;
    try {
      Replay = DecodeReplay(File.data(), File.size(), KELTO_VERSION);
    } catch (const EReplayError &E) {
      FAIL() << E.what() << " (a new version or format: record the kept replays again)";
    }
    ASSERT_GT(Replay.FrameCount, 10u);
    TWorld World;
    TReplayPlayer Player(Replay);
    Player.Begin(World);
    uint32_t Frames = 0;
    while (Player.NextFrame(World)) ++Frames;
    EXPECT_EQ(Frames, Replay.FrameCount);
    EXPECT_EQ(World.Trail, Replay.Checksum) << "the simulation computes otherwise than when it was recorded";
    ++Played;
  }
  EXPECT_EQ(Played, static_cast<int>(std::size(Cases)));
}

}  // namespace
