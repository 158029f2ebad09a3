// MP3 files streamed through sound buffers, driven by hand so every sample is known.
#include <gtest/gtest.h>

#include <algorithm>

#include "SoundTestSupport.h"
#include "platform/Exceptions.h"
#include "sound/SyncXAudioPlayer.h"
#include "sound/XAudioThreadPlayer.h"

namespace {

constexpr int FramesPerSegment = SegmentSize / 4;

// Frames mixed until a sound of DecodedFrames frames is freed: the cursor must have left
// the segment in which its input ran out.
long FreedAfter(size_t DecodedFrames) { return long((DecodedFrames / FramesPerSegment + 1) * FramesPerSegment); }

bool AllZero(const TPcm &Pcm, size_t From, size_t To) {
  return std::all_of(Pcm.begin() + long(std::min(From, Pcm.size())), Pcm.begin() + long(std::min(To, Pcm.size())),
                     [](int16_t S) { return S == 0; });
}

// Compares Output[At ..] with Expected sample by sample; reports the first difference.
::testing::AssertionResult SameSamples(const TPcm &Output, size_t At, const TPcm &Expected) {
  if (At + Expected.size() > Output.size())
    return ::testing::AssertionFailure() << "output too short: " << Output.size() << " < " << At + Expected.size();
  for (size_t I = 0; I < Expected.size(); ++I)
    if (Output[At + I] != Expected[I])
      return ::testing::AssertionFailure() << "sample " << I << " (output index " << At + I << "): " << Output[At + I]
                                           << " instead of " << Expected[I];
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(XAudioFile, PlaysTheDecodedSoundSampleForSampleThenIsFreedAfterItsEndSegment) {
  TTempDir Dir;
  struct TCase {
    const char *Name;
    int Frames;
  } Cases[] = {{"one-frame.mp3", 200}, {"half-ring.mp3", 3000}, {"longer-than-ring.mp3", 30000}};
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Path = Dir.Write(Case.Name, EncodeMp3(MakeTone(Case.Frames, 440, 660, 0.5, 0)));
    const TPcm Reference = DecodeMp3File(Path);
    ASSERT_GT(Reference.size(), 0u);
    TManualPlayer M;
    M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Path, true));
    const int Chunk = 64;
    const long Freed = M.PumpUntilIdle(10 * 44100, Chunk);
    const long Expected = FreedAfter(Reference.size() / 2);
    EXPECT_GE(Freed, Expected);
    EXPECT_LT(Freed, Expected + Chunk);
    EXPECT_TRUE(SameSamples(M.Output, 0, Reference));
    EXPECT_TRUE(AllZero(M.Output, Reference.size(), M.Output.size()));
    M.Pump(2000);
    EXPECT_TRUE(AllZero(M.Output, Reference.size(), M.Output.size()));
  }
}

TEST(XAudioFile, EmptyOrDamagedFilesEndAsSilenceAfterTheFirstSegment) {
  TTempDir Dir;
  const std::vector<uint8_t> Mp3 = EncodeMp3(MakeTone(5000, 440, 440, 0.5));
  struct TCase {
    const char *Name;
    std::vector<uint8_t> Bytes;
  } Cases[] = {
      {"empty.mp3", {}},
      {"random.mp3", RandomBytes(50000, 7)},
      {"few-random.mp3", RandomBytes(100, 3)},
      {"header-only.mp3", std::vector<uint8_t>(Mp3.begin(), Mp3.begin() + 4)},
      {"zeros.mp3", std::vector<uint8_t>(20000, 0)},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TManualPlayer M;
    M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Dir.Write(Case.Name, Case.Bytes), true));
    EXPECT_EQ(M.Player.FPlayingFiles.front()->EndSegment(), 0);
    const long Freed = M.PumpUntilIdle(44100, 64);
    EXPECT_GE(Freed, FramesPerSegment);
    EXPECT_LT(Freed, FramesPerSegment + 64);
    EXPECT_TRUE(AllZero(M.Output, 0, M.Output.size()));
  }
}

TEST(XAudioFile, MissingFilesAndWrongFormatsRaiseTheirMessages) {
  TTempDir Dir;
  const std::string Mono = Dir.Write("mono.mp3", EncodeMp3(TPcm(44100, 1000), 44100, 1));
  const std::string Slow = Dir.Write("slow.mp3", EncodeMp3(MakeTone(22050, 300, 300, 0.5), 22050, 2));
  const std::string Missing = (Dir.Path() / "Data" / "Missing.mp3").string();
  struct TCase {
    std::string Name;
    std::string Message;
  } Cases[] = {
      {Missing, "Cannot open file " + Missing},
      {Mono, "Invalid return value: -11"},
      {Slow, "Invalid return value: -11"},
  };
  for (const TCase &Case : Cases) {
    TManualPlayer M;
    try {
      TXAudioFile File(M.Player, Case.Name, true);
      ADD_FAILURE() << Case.Name << " played";
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
}

TEST(XAudioFile, BackslashesInFileNamesArePathSeparators) {
  TTempDir Dir;
  Dir.Write("Data/Sound.mp3", EncodeMp3(MakeTone(3000, 440, 660, 0.5)));
  TCurrentDir Here(Dir.Path());
  TManualPlayer M;
  M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, "Data\\Sound.mp3", true));
  M.Pump(2000);
  EXPECT_GE(FirstLoud(M.Output, 1000), 0);
}

TEST(XAudioFile, TwoSoundsMixWithClipping) {
  TTempDir Dir;
  const std::string A = Dir.Write("a.mp3", EncodeMp3(MakeTone(20000, 300, 350, 0.8)));
  const std::string B = Dir.Write("b.mp3", EncodeMp3(MakeTone(12000, 500, 150, 0.8)));
  const TPcm RA = DecodeMp3File(A), RB = DecodeMp3File(B);
  TManualPlayer M;
  M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, A, true));
  M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, B, true));
  ASSERT_GT(M.PumpUntilIdle(5 * 44100), 0);
  TPcm Expected(std::max(RA.size(), RB.size()), 0);
  bool Clipped = false;
  for (size_t I = 0; I < Expected.size(); ++I) {
    int Sum = (I < RA.size() ? RA[I] : 0) + (I < RB.size() ? RB[I] : 0);
    Clipped = Clipped || Sum > 32767 || Sum < -32768;
    Expected[I] = int16_t(std::clamp(Sum, -32768, 32767));
  }
  EXPECT_TRUE(Clipped) << "the signals should be loud enough to clip together";
  EXPECT_TRUE(SameSamples(M.Output, 0, Expected));
}

// ---------------------------------------------------------------------------------------------
// Background music

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Path = Dir.Write("Music/tune.mp3", EncodeMp3(MakeTone(20000, 440, 550, 0.5)));
    Tune = DecodeMp3File(Path);
    ASSERT_GT(Tune.size(), 0u);
  }
  TXAudioFileList *EnableMusic() {
    M.Run(std::make_unique<TSetBackgroundMusicEnabledCommand>(true));
    return M.Player.FBackgroundMusic;
  }
  TTempDir Dir;
  std::string Path;
  TPcm Tune;
  TManualPlayer M;
};

TEST_F(MusicTest, SetPitchSetsTheRoundedLimitedFrequencyOnlyWhilePlaying) {
  M.Player.FMusicFiles.push_back(Path);
  TXAudioFileList *Music = EnableMusic();
  ASSERT_NE(Music, nullptr);
  ASSERT_TRUE(Music->Playing());
  EXPECT_EQ(Music->Buffer().Frequency(), 44100u);
  struct TCase {
    float Factor;
    uint32_t Hz;
  } Cases[] = {
      {2.0f, 88200},  {0.001f, 100},   {5.0f, 100000},  {1.0f, 44100},  {0.125f, 5512},  // 5512.5: even
      {0.375f, 16538},                                                                 // 16537.5: even
      {-1.0f, 100},   {2.2675737f, 100000}, {std::numeric_limits<float>::infinity(), 100000},
      {std::numeric_limits<float>::quiet_NaN(), 100},
  };
  for (const TCase &Case : Cases) {
    Music->SetPitch(Case.Factor);
    EXPECT_EQ(Music->Buffer().Frequency(), Case.Hz) << Case.Factor;
  }
  Music->SetPitch(1.5f);
  Music->Stop();
  Music->SetPitch(3.0f);
  EXPECT_EQ(Music->Buffer().Frequency(), 66150u);
}

TEST_F(MusicTest, DoublePitchPlaysEveryOtherFrame) {
  M.Player.FMusicFiles.push_back(Path);
  EnableMusic()->SetPitch(2.0f);
  M.Pump(int(Tune.size() / 2 / 2) - 1);
  for (size_t Frame = 0; 2 * Frame < Tune.size() / 2; Frame += 97) {
    ASSERT_EQ(M.Output[2 * Frame], Tune[4 * Frame]) << Frame;
    ASSERT_EQ(M.Output[2 * Frame + 1], Tune[4 * Frame + 1]) << Frame;
  }
}

TEST_F(MusicTest, OneFileInTheListPlaysOverAndOverWithoutAGap) {
  M.Player.FMusicFiles.push_back(Path);
  ASSERT_TRUE(EnableMusic()->Playing());
  M.Pump(int(Tune.size() / 2 * 3));
  for (int Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    EXPECT_TRUE(SameSamples(M.Output, Tune.size() * size_t(Round), Tune));
  }
  EXPECT_EQ(M.Player.FPlayingFiles.size(), 1u);
}

TEST_F(MusicTest, AnEmptyListStopsTheMusicUntilAFileIsAdded) {
  TXAudioFileList *Music = EnableMusic();
  ASSERT_NE(Music, nullptr);
  EXPECT_FALSE(Music->Playing());
  M.Pump(3000);
  // Started by hand with nothing to play: silence, then it stops but stays.
  Music->Play();
  M.Pump(3 * FramesPerSegment);
  EXPECT_FALSE(Music->Playing());
  EXPECT_EQ(M.Player.FBackgroundMusic, Music);
  EXPECT_EQ(M.Player.FPlayingFiles.size(), 1u);
  EXPECT_TRUE(AllZero(M.Output, 0, M.Output.size()));
  // A file added now starts it from the beginning of the tune.
  const size_t Restart = M.Output.size();
  M.Run(std::make_unique<TAddBackgroundCommand>(Path));
  EXPECT_TRUE(Music->Playing());
  M.Pump(int(Tune.size() / 2) + 100);
  EXPECT_TRUE(SameSamples(M.Output, Restart, Tune));
}

TEST_F(MusicTest, ListsOfFilesWithoutSoundGiveSilenceWithoutHoldingThePlayer) {
  const std::string Empty = Dir.Write("Music/empty.mp3", {});
  const std::string Noise = Dir.Write("Music/noise.mp3", RandomBytes(3000, 11));
  M.Player.FMusicFiles = {Empty, Noise};
  TXAudioFileList *Music = EnableMusic();
  ASSERT_TRUE(Music->Playing());
  M.Pump(20 * FramesPerSegment);
  EXPECT_TRUE(AllZero(M.Output, 0, M.Output.size()));
  EXPECT_TRUE(Music->Playing());
  // A good file joining the list is reached by the random choice and heard.
  M.Run(std::make_unique<TAddBackgroundCommand>(Path));
  M.Pump(100 * FramesPerSegment);
  EXPECT_GE(FirstLoud(M.Output, 1000), 0);
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST_F(MusicTest, EnablingAndDisablingMusicKeepsAtMostOneMusicObject) {
  M.Player.FMusicFiles.push_back(Path);
  struct TCase {
    std::vector<bool> Sequence;
    size_t Objects;
  } Cases[] = {
      {{true, true}, 1}, {{true, true, false, false}, 0}, {{false}, 0}, {{true, false, true}, 1}, {{false, true}, 1},
  };
  for (const TCase &Case : Cases) {
    TManualPlayer P;
    P.Player.FMusicFiles.push_back(Path);
    for (bool Enabled : Case.Sequence) P.Run(std::make_unique<TSetBackgroundMusicEnabledCommand>(Enabled));
    EXPECT_EQ(P.Player.FPlayingFiles.size(), Case.Objects);
    EXPECT_EQ(P.Player.FBackgroundMusic != nullptr, Case.Objects == 1);
  }
}

TEST_F(MusicTest, ABatchRunsNewestFirstSoTheOlderPitchStaysInForce) {
  M.Player.FMusicFiles.push_back(Path);
  TXAudioFileList *Music = EnableMusic();
  std::vector<std::unique_ptr<TCommand>> Batch;
  Batch.push_back(std::make_unique<TSetBackgroundPitchCommand>(2.0f));  // older
  Batch.push_back(std::make_unique<TSetBackgroundPitchCommand>(0.5f));  // newer
  M.Player.RunCommands(Batch);
  EXPECT_TRUE(Batch.empty());
  EXPECT_EQ(Music->Buffer().Frequency(), 88200u);
}

TEST_F(MusicTest, AFailingCommandEndsTheBatchAfterTheNewerOnesRan) {
  const std::string Missing = (Dir.Path() / "missing.mp3").string();
  struct TCase {
    std::vector<std::string> Queued;  // oldest first
    size_t Started;
  } Cases[] = {{{Missing, Path}, 1}, {{Path, Missing}, 0}, {{Path, Path}, 2}};
  for (const TCase &Case : Cases) {
    TManualPlayer P;
    std::vector<std::unique_ptr<TCommand>> Batch;
    for (const std::string &Name : Case.Queued) Batch.push_back(std::make_unique<TPlayFileCommand>(Name));
    bool Raised = false;
    try {
      P.Player.RunCommands(Batch);
    } catch (const Exception &) {
      Raised = true;
    }
    EXPECT_EQ(Raised, Case.Started < 2);
    EXPECT_EQ(P.Player.FPlayingFiles.size(), Case.Started);
  }
}
