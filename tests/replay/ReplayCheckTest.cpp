// Checking a replay file as `--replay FILE --check` does: a point the game recorded comes out
// as recorded; one with frames appended after the point's end (its CRC and checksum mended
// as an editor would) or with another checksum is refused, and every message names the file
// and labels the recorded and the computed checksum.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/KeltoEngine.h"
#include "platform/HiddenGL.h"
#include "replay/ReplayFile.h"
#include "shell/ReplayCheck.h"
#include "world/KeltoSystems.h"

namespace fs = std::filesystem;

namespace {

std::string Hex(uint64_t Value) {
  char Text[24];
  std::snprintf(Text, sizeof Text, "%016" PRIx64, Value);
  return Text;
}

class ReplayCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char Template[] = "/tmp/kelto-replay-check-XXXXXX";
    Folder = new fs::path(mkdtemp(Template));
    // The machine's stored options play no part; no sound device is needed.
    setenv("XDG_CONFIG_HOME", (*Folder / "config").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Point = new TReplay(RecordLostPoint());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*Folder);
    delete Folder;
    delete Point;
  }

  // One point through a game system of its own at 0-4, the near paddle left alone: lost
  // (the game over, the score back to 0-0 within the frame) or won, then flown out of range
  // until the demo takes over, which ends its recording.
  static TReplay RecordLostPoint() {
    THiddenGLContext Context;
    TKeltoCallback Callback;
    TSystem S(&Callback);
    std::optional<TReplay> Kept;
    S.RecordPoints = true;
    S.OnPointRecorded = [&](TReplay &&Replay) { Kept = std::move(Replay); };
    S.MenuShown = false;
    S.World.Losses = 4;
    S.Restart(false);
    for (int Frame = 0; Frame < 30000 && !Kept; ++Frame) {
      TFrameInput Input;
      Input.DeltaTime = 16;
      S.Advance(Input);
    }
    S.RecordPoints = false;
    S.OnPointRecorded = nullptr;
    EXPECT_TRUE(Kept.has_value()) << "the point never ended";
    EXPECT_TRUE(S.LastFrameState().Losses == 0 || S.LastFrameState().Wins == 1) << "neither lost nor won";
    return Kept ? *Kept : TReplay{};
  }

  struct TResult {
    int Status;
    std::string Out, Error;
  };
  // Writes Replay to a file named Name and checks it as main() does.
  static TResult Check(const TReplay &Replay, const std::string &Name) {
    const std::string File = (*Folder / Name).string();
    const std::vector<uint8_t> Bytes = EncodeReplay(Replay);  // the CRC always mended
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char *>(Bytes.data()),
                                                static_cast<std::streamsize>(Bytes.size()));
    TResult Result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<TReplay> Read = ReadReplayFile(File);
    Result.Status = Read ? CheckReplay(*Read, File) : 1;
    Result.Out = testing::internal::GetCapturedStdout();
    Result.Error = testing::internal::GetCapturedStderr();
    return Result;
  }

  static fs::path *Folder;
  static TReplay *Point;
};

fs::path *ReplayCheckTest::Folder = nullptr;
TReplay *ReplayCheckTest::Point = nullptr;

TEST_F(ReplayCheckTest, FramesAfterThePointsEndOrAnotherChecksumAreRefusedNamingTheFile) {
  ASSERT_GT(Point->FrameCount, 0u);
  const std::string Checksum = Hex(Point->Checksum);
  // The frames an editor appends: the paddle steered on, a long frame among them.
  TReplay Appended = *Point;
  for (int i = 0; i < 200; ++i) {
    TReplayRecord Frame;
    Frame.Input.DeltaTime = i == 100 ? 200000.0f : 16.0f;
    Frame.Input.Paddles[0] = {true, 0.015f, 0};
    Appended.Records.push_back(Frame);
    ++Appended.FrameCount;
  }
  TReplay OtherChecksum = *Point;
  OtherChecksum.Checksum ^= 1;
  TReplay AppendedAndOtherChecksum = Appended;
  AppendedAndOtherChecksum.Checksum ^= 1;
  TReplay OtherVersion = *Point;
  OtherVersion.GameVersion = "0.9";

  struct Case {
    const char *What;
    const TReplay &Replay;
    int Status;
    std::string Error;  // what standard error holds; "" for nothing
  };
  const std::string Frames = "frames " + std::to_string(Point->FrameCount) + ", ";
  const Case Cases[] = {
      {"as recorded", *Point, 0, ""},
      {"200 frames appended after the point's end", Appended, 1,
       "the replay is damaged: 200 frames after the point's end"},
      {"another checksum", OtherChecksum, 1,
       "the replay did not come out as recorded (recorded checksum " + Hex(Point->Checksum ^ 1) + ", computed " +
           Checksum + ")"},
      {"frames appended and another checksum", AppendedAndOtherChecksum, 1,
       "the replay did not come out as recorded (recorded checksum " + Hex(Point->Checksum ^ 1) + ", computed " +
           Checksum + ")"},
      {"another version", OtherVersion, 1,
       "a replay of Kelto3D 0.9; this Kelto3D " KELTO_VERSION " plays only its own replays"},
  };
  int Number = 0;
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Name = "case-" + std::to_string(++Number) + ".k3dreplay";
    const TResult R = Check(C.Replay, Name);
    EXPECT_EQ(R.Status, C.Status);
    if (C.Error.empty()) {
      EXPECT_EQ(R.Error.find("kelto3d:"), std::string::npos) << R.Error;
    } else {
      EXPECT_NE(R.Error.find("kelto3d: " + (*Folder / Name).string() + ": " + C.Error + "\n"), std::string::npos)
          << R.Error;
    }
    if (C.Replay.GameVersion != Point->GameVersion) continue;  // refused before playing
    // Only the point's own frames are played and counted, whatever follows them.
    EXPECT_EQ(R.Out.rfind(Frames, 0), 0u) << R.Out;
    const std::string Last = "checksum computed " + Checksum + ", recorded " + Hex(C.Replay.Checksum) + "\n";
    ASSERT_GE(R.Out.size(), Last.size());
    EXPECT_EQ(R.Out.substr(R.Out.size() - Last.size()), Last) << "the last line labels both checksums";
  }
}

}  // namespace
