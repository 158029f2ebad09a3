// The frame input's encoding and the replay file: what is written reads back the same, and a
// file that is not a replay, from another version, damaged or cut short is refused with its
// own message, never read outside its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "replay/FrameInput.h"
#include "replay/ReplayFile.h"

namespace {

// The version handed to DecodeReplay as the running game's own; SampleReplay records the same
// text, so only the cases that change it are refused for their version.
const std::string Version = "1.0.1";

// Five input frames with a settings record inserted at index 2, so Records holds six entries while
// FrameCount stays 5. FrameCount counts only input frames, and the settings cases below write
// through Records[2].
TReplay SampleReplay() {
  TReplay R;
  R.GameVersion = Version;
  R.RecordedAt = 1800000000;
  R.Seed = 0xDEADBEEF;
  R.Settings.Level = 12;
  R.Settings.Wins = 3;
  R.Settings.ErrorSpreadA = 0.25f;  // a new game keeps the last level's spreads
  for (int i = 0; i < 5; ++i) {
    TReplayRecord F;
    F.Input.DeltaTime = 16.5f + static_cast<float>(i);
    // Frames 0, 2 and 4 steer paddle 0, and frames 1 and 3 leave it alone, so the file mixes
    // frames with and without paddle velocities.
    if (i % 2 == 0) F.Input.Paddles[0] = {true, 0.015f, -0.0075f};  // a paddle not steered carries no velocity
    if (i == 3) F.Input.CameraMoves = CameraMoveForward | CameraMoveYawRight;
    if (i == 4) F.Input.Serve = true;
    R.Records.push_back(F);
    ++R.FrameCount;
  }
  TReplayRecord S;
  S.Kind = TReplayRecord::TKind::Settings;
  S.Settings.TimeFactor = 2.5f;
  // Inserted after the first two input frames; the record's other settings keep their defaults.
  R.Records.insert(R.Records.begin() + 2, S);
  // Set by hand and never computed here, so these tests only show that the checksum is carried
  // through the file unchanged.
  R.Checksum = 0x0123456789ABCDEFull;
  return R;
}

// Returns the decoder's message, or an empty string when DecodeReplay takes the bytes, so an
// accepted file is told apart from any refusal only by the empty result.
std::string RefusalOf(const std::vector<uint8_t> &File) {
  try {
    DecodeReplay(File.data(), File.size(), Version);
  } catch (const EReplayError &E) {
    return E.what();
  }
  return "";
}

TEST(FrameInput, EncodingsReadBackAndHaveTheirSize) {
  struct Case {
    TFrameInput Input;
    size_t Bytes;
  };
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  // The expected sizes follow the layout test below: 5 bytes for the flags byte and the four-byte
  // DeltaTime, and 8 more for each steered paddle's two floats. One paddle gives 13, two give 21,
  // and a NaN time still takes 5.
  const Case Cases[] = {
      {{16, {}}, 5},
      {{0, {TPaddleSteering{true, 0.015f, -0.015f}, TPaddleSteering{}}}, 13},
      {{33.3f, {TPaddleSteering{}, TPaddleSteering{true, -0.0f, 1e-30f}}}, 13},
      {{200, {TPaddleSteering{true, 1, 2}, TPaddleSteering{true, 3, 4}}}, 21},
      {{NaN, {}}, 5},
  };
  for (const Case &C : Cases) {
    std::vector<uint8_t> Bytes;
    AppendFrameInput(C.Input, Bytes);
    ASSERT_EQ(Bytes.size(), C.Bytes);
    TFrameInput Read;
    size_t Offset = 0;
    ASSERT_TRUE(ReadFrameInput(Bytes.data(), Bytes.size(), Offset, Read));
    EXPECT_EQ(Offset, Bytes.size());
    std::vector<uint8_t> Again;
    AppendFrameInput(Read, Again);
    // Bytes are compared, not floats, because NaN never equals itself and -0.0f equals 0.0f; only
    // a byte comparison shows that the sign of zero and the NaN bits survive.
    EXPECT_EQ(Again, Bytes) << "bit for bit, NaN and -0 included";
    // Every strict prefix must fail and leave the offset at 0, so a failed read never moves the
    // caller's position; cut 0 is the empty buffer.
    for (size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
      size_t At = 0;
      EXPECT_FALSE(ReadFrameInput(Bytes.data(), Cut, At, Read)) << "cut at " << Cut;
      EXPECT_EQ(At, 0u);
    }
  }
  // A flags byte with 0x10 set; the read must fail even though the five bytes for the flags and
  // the time are all there.
  const uint8_t UnknownFlag[] = {0x10, 0, 0, 0, 0};
  size_t At = 0;
  TFrameInput Read;
  EXPECT_FALSE(ReadFrameInput(UnknownFlag, sizeof UnknownFlag, At, Read));
}

TEST(FrameInput, LayoutIsLittleEndianFlagsTimeThenVelocities) {
  TFrameInput Input;
  Input.DeltaTime = 1.0f;  // 0x3F800000
  Input.Paddles[1] = {true, 2.0f, -2.0f};
  std::vector<uint8_t> Bytes;
  AppendFrameInput(Input, Bytes);
  // Flags 0x02 marks paddle 1 as steered, then 1.0f little-endian as 00 00 80 3F, 2.0f as 00 00 00
  // 40, and -2.0f as 00 00 00 C0, which differs only in the sign bit.
  const std::vector<uint8_t> Want = {0x02, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0xC0};
  EXPECT_EQ(Bytes, Want);
}

TEST(ReplayFile, WrittenReplayReadsBackTheSame) {
  const TReplay R = SampleReplay();
  const std::vector<uint8_t> File = EncodeReplay(R);
  const TReplay Read = DecodeReplay(File.data(), File.size(), Version);
  EXPECT_EQ(Read.GameVersion, Version);
  EXPECT_EQ(Read.RecordedAt, R.RecordedAt);
  EXPECT_EQ(Read.Seed, R.Seed);
  EXPECT_TRUE(Read.Settings.SameAs(R.Settings));
  EXPECT_EQ(Read.FrameCount, 5u);
  EXPECT_EQ(Read.Checksum, R.Checksum);
  ASSERT_EQ(Read.Records.size(), R.Records.size());
  for (size_t i = 0; i < R.Records.size(); ++i) {
    EXPECT_EQ(Read.Records[i].Kind, R.Records[i].Kind);
    EXPECT_EQ(Read.Records[i].Input, R.Records[i].Input);
    EXPECT_TRUE(Read.Records[i].Settings.SameAs(R.Records[i].Settings));
  }
  // Encoding the decoded replay must give the same bytes, so decoding keeps everything the encoder
  // writes.
  EXPECT_EQ(EncodeReplay(Read), File);
}

TEST(ReplayFile, BadFilesAreRefusedWithTheirReason) {
  // Copies of Good with a changed byte keep their old CRC, while the re-encoded SampleReplay
  // variants get a matching CRC, so only the decoder's value checks refuse those.
  const std::vector<uint8_t> Good = EncodeReplay(SampleReplay());
  TReplay Other = SampleReplay();
  Other.GameVersion = "1.0.2";
  std::vector<uint8_t> NewerFormat = Good;
  // Byte 8 is the first byte after the 8-byte magic, where the format number starts; one more than
  // ReplayFormatVersion shows up in the message as format 3 for a reader of format 2.
  NewerFormat[8] = ReplayFormatVersion + 1;
  std::vector<uint8_t> Flipped = Good;
  // One bit flipped mid-file with the CRC left as it was must give the plain damaged message.
  Flipped[Flipped.size() / 2] ^= 0x10;
  std::vector<uint8_t> Trailing = Good;
  Trailing.push_back(0);
  TReplay ManySparks = SampleReplay();
  ManySparks.Settings.NewParticles = MaxReplayNewParticles + 1;
  TReplay LongFrame = SampleReplay();
  // Twice the longest frame allowed, re-encoded with a good CRC, so only the frame-length check
  // can refuse it.
  LongFrame.Records.back().Input.DeltaTime = MaxReplayFrameLength * 2;
  TReplay NegativeFrame = SampleReplay();
  NegativeFrame.Records.back().Input.DeltaTime = -1;
  const std::string Text = "Kelto3D progress 1\nHighestLevel=3\n";
  struct Case {
    const char *What;
    std::vector<uint8_t> File;
    const char *Message;
  };
  const Case Cases[] = {
      {"empty", {}, "not a Kelto3D replay"},
      {"text", std::vector<uint8_t>(Text.begin(), Text.end()), "not a Kelto3D replay"},
      {"the magic alone", std::vector<uint8_t>(Good.begin(), Good.begin() + 8), "the replay is truncated"},
      {"another game version", EncodeReplay(Other),
       "a replay of Kelto3D 1.0.2; this Kelto3D 1.0.1 plays only its own replays"},
      {"a newer format", NewerFormat, "a replay in format 3; this Kelto3D 1.0.1 reads format 2"},
      {"one byte changed", Flipped, "the replay is damaged"},
      {"a byte after its end", Trailing, "the replay is damaged: bytes after its end"},
      {"too large", std::vector<uint8_t>(MaxReplayBytes + 1, 'K'), "the file is too large to be a replay"},
      {"more sparks than the console allows", EncodeReplay(ManySparks), "the replay is damaged: a setting holds"},
      {"a frame of two hours", EncodeReplay(LongFrame), "the replay is damaged: a frame of impossible length"},
      {"a frame of negative length", EncodeReplay(NegativeFrame), "the replay is damaged: a frame of impossible length"},
  };
  for (const Case &C : Cases) {
    const std::string Refusal = RefusalOf(C.File);
    // Only the start of each refusal is compared, so a message may carry details after its prefix,
    // such as which setting holds the value.
    EXPECT_EQ(Refusal.substr(0, std::string(C.Message).size()), C.Message) << C.What << ": " << Refusal;
  }
  // Cut anywhere after the magic: truncated, whatever the cut.
  for (size_t Cut = 8; Cut < Good.size(); ++Cut)
    EXPECT_EQ(RefusalOf(std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Cut))),
              "the replay is truncated")
        << "cut at " << Cut;
  // Any single byte changed: refused, never taken.
  for (size_t At = 0; At < Good.size(); ++At) {
    // Bit 0 of every byte is flipped in turn, in the magic, the versions and the CRC alike; any
    // refusal counts, whichever it is.
    std::vector<uint8_t> Bad = Good;
    Bad[At] ^= 0x01;
    EXPECT_NE(RefusalOf(Bad), "") << "byte " << At;
  }
}

// The refusal names which version differs, each version once, and shows a version text only
// as printable characters.
TEST(ReplayFile, AVersionRefusalNamesWhatDiffers) {
  // Builds a SampleReplay file with the given game version and, when At is nonzero, overwrites
  // that one byte; At 0 means no change, since byte 0 is part of the magic and is never a target
  // here.
  const auto With = [](const std::string &GameVersion, size_t At = 0, uint8_t Byte = 0) {
    TReplay R = SampleReplay();
    R.GameVersion = GameVersion;
    std::vector<uint8_t> File = EncodeReplay(R);
    if (At != 0) File[At] = Byte;
    return File;
  };
  // Magic 8, format 2 bytes, frame input version 1 byte, the version's length 1 and its 5 bytes.
  const size_t FormatAt = 8, InputAt = 10, SimulationAt = 17;
  struct Case {
    const char *What;
    std::vector<uint8_t> File;
    const char *Message;
  };
  // FormatAt and InputAt come before the version text, so they hold for any version; SimulationAt
  // 17 = 8 + 2 + 1 + 1 + 5 is the byte just after a five-byte version and is used only with
  // Version.
  const Case Cases[] = {
      {"a newer format of another version", With("1.1.0", FormatAt, 3),
       "a replay in format 3 (recorded by Kelto3D 1.1.0); this Kelto3D 1.0.1 reads format 2"},
      {"a newer format whose version is not text", With("1.1\x1b[2J", FormatAt, 7),
       "a replay in format 7; this Kelto3D 1.0.1 reads format 2"},
      {"another frame encoding", With(Version, InputAt, 9),
       "a replay whose frames are in encoding 9; this Kelto3D 1.0.1 reads encoding 2"},
      {"another simulation", With(Version, SimulationAt, 1),
       "a replay of simulation version 1; this Kelto3D 1.0.1 simulates version 3 and cannot play it"},
      {"a version with control bytes", With("1.0\x1b[2J\n"),
       "a replay of Kelto3D 1.0\\x1b[2J\\x0a; this Kelto3D 1.0.1 plays only its own replays"},
      {"a version with a backslash and a byte above 127", With("1\\\xff"),
       "a replay of Kelto3D 1\\x5c\\xff; this Kelto3D 1.0.1 plays only its own replays"},
      {"no version", With(""), "a replay of Kelto3D (no version); this Kelto3D 1.0.1 plays only its own replays"},
  };
  // Whole messages are compared because the escaping is under test: control bytes, a backslash and
  // bytes above 127 are shown as \xNN, and a newer-format refusal leaves out a recorded version
  // that is not printable.
  for (const Case &C : Cases) EXPECT_EQ(RefusalOf(C.File), C.Message) << C.What;
}

// Whatever the game can hold between two frames reads; what it never holds is refused as
// damaged, also when the CRC has been mended after the change.
TEST(ReplayFile, SettingsTheGameNeverHoldsAreRefused) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  const std::string Setting = "a setting holds an impossible value ";
  const std::string Score = Setting + "(the score)";
  const std::string Steering = "a frame steers at an impossible speed";
  struct Case {
    const char *What;
    std::function<void(TWorldSettings &S, TReplay &R)> Change;
    std::string Message;  // "" when the game can record it
  };
  const Case Cases[] = {
      {"TimeFactor NaN", [&](auto &S, auto &) { S.TimeFactor = NaN; }, Setting + "(TimeFactor)"},
      {"TimeFactor infinite", [&](auto &S, auto &) { S.TimeFactor = Inf; }, Setting + "(TimeFactor)"},
      {"TimeFactor 0 (the console freezes the world)", [&](auto &S, auto &) { S.TimeFactor = 0; }, ""},
      {"TimeFactor -2 (the console takes it)", [&](auto &S, auto &) { S.TimeFactor = -2; }, ""},
      {"EnergyLoss NaN", [&](auto &S, auto &) { S.EnergyLoss = NaN; }, Setting + "(EnergyLoss)"},
      {"EnergyLoss infinite", [&](auto &S, auto &) { S.EnergyLoss = Inf; }, Setting + "(EnergyLoss)"},
      {"EnergyLoss -infinite", [&](auto &S, auto &) { S.EnergyLoss = -Inf; }, Setting + "(EnergyLoss)"},
      {"EnergyLoss -1 (the console takes it)", [&](auto &S, auto &) { S.EnergyLoss = -1; }, ""},
      {"FadeTime NaN", [&](auto &S, auto &) { S.FadeTime = NaN; }, Setting + "(FadeTime)"},
      {"EnergyStdDev infinite", [&](auto &S, auto &) { S.EnergyStdDev = Inf; }, Setting + "(EnergyStdDev)"},
      {"Wins 2^31-1", [&](auto &S, auto &) { S.Wins = 2147483647; }, Score},
      {"2^31-1 all", [&](auto &S, auto &) { S.Wins = S.Losses = 2147483647; }, Score},
      {"5-3, a level already won", [&](auto &S, auto &) { S.Wins = 5, S.Losses = 3; }, Score},
      {"0-9, a game already over", [&](auto &S, auto &) { S.Wins = 0, S.Losses = 9; }, Score},
      {"4-0", [&](auto &S, auto &) { S.Wins = 4, S.Losses = 0; }, ""},
      {"a long deuce, 1000000-999999", [&](auto &S, auto &) { S.Wins = 1000000, S.Losses = 999999; }, ""},
      {"ErrorSpreadA NaN", [&](auto &S, auto &) { S.ErrorSpreadA = NaN; }, Setting + "(ErrorSpreadA)"},
      {"ErrorSpreadB negative", [&](auto &S, auto &) { S.ErrorSpreadB = -0.1f; }, Setting + "(ErrorSpreadB)"},
      {"a deuce beyond any played", [&](auto &S, auto &) { S.Wins = S.Losses = 1000001; }, Score},
      {"a settings record later with NaN", [&](auto &, auto &R) { R.Records[2].Settings.EnergyLoss = NaN; },
       Setting + "(EnergyLoss)"},
      {"a settings record later at 0-7", [&](auto &, auto &R) { R.Records[2].Settings.Losses = 7; }, Score},
      {"a paddle steered at NaN", [&](auto &, auto &R) { R.Records[0].Input.Paddles[0].VelocityY = NaN; },
       Steering},
      {"a paddle steered at infinity", [&](auto &, auto &R) { R.Records[0].Input.Paddles[1] = {true, Inf, 0}; },
       Steering},
  };
  // Each case changes the top-level settings, the settings record or a frame, then re-encodes with
  // a mended CRC, so any refusal comes from the value checks.
  for (const Case &C : Cases) {
    TReplay R = SampleReplay();
    // Guards the index the later cases write through; without it, a moved settings record would
    // let them change an input frame instead.
    ASSERT_EQ(R.Records[2].Kind, TReplayRecord::TKind::Settings);
    C.Change(R.Settings, R);
    const std::vector<uint8_t> File = EncodeReplay(R);  // the CRC mended
    const std::string Refusal = RefusalOf(File);
    if (C.Message.empty()) {
      EXPECT_EQ(Refusal, "") << C.What;
      // The round trip runs only when the file is accepted, because decoding a refused file would
      // throw out of the test.
      if (Refusal.empty()) {
        // Accepted odd values, such as TimeFactor -2 or a 1000000-999999 score, must come back
        // byte for byte.
        EXPECT_EQ(EncodeReplay(DecodeReplay(File.data(), File.size(), Version)), File) << C.What;
      }
    } else {
      // The whole message is compared, the damaged prefix plus the named field, so a refusal that
      // names the wrong field fails.
      EXPECT_EQ(Refusal, "the replay is damaged: " + C.Message) << C.What;
    }
  }
}

TEST(ReplayFile, Crc32IsZlibs) {
  const std::string Text = "123456789";
  // The well-known CRC-32 check value for the nine digits; another polynomial, bit order or final
  // XOR would give a different value.
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t *>(Text.data()), Text.size()), 0xCBF43926u);
}

}  // namespace
