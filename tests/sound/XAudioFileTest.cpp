// MP3 files streamed through sound buffers, driven by hand so every sample is known.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <filesystem>

#include "OddMp3Files.h"
#include "SoundTestSupport.h"
#include "sim/Exceptions.h"
#include "sound/SyncXAudioPlayer.h"
#include "sound/XAudioThreadPlayer.h"

namespace {

// SegmentSize counts bytes, and a frame of 16-bit stereo is 4 bytes.
constexpr int FramesPerSegment = SegmentSize / 4;

// Frames mixed until a sound of DecodedFrames frames is freed: the cursor must have left
// the segment in which its input ran out.
long FreedAfter(size_t DecodedFrames) { return long((DecodedFrames / FramesPerSegment + 1) * FramesPerSegment); }

bool AllZero(const TPcm &Pcm, size_t From, size_t To) {
  // Both ends are clamped to the size, so a range past the end is only shortened. An empty range
  // counts as all zero.
  return std::all_of(Pcm.begin() + long(std::min(From, Pcm.size())), Pcm.begin() + long(std::min(To, Pcm.size())),
                     [](int16_t S) { return S == 0; });
}

// Compares Output[At ..] with Expected sample by sample; reports the first difference.
::testing::AssertionResult SameSamples(const TPcm &Output, size_t At, const TPcm &Expected) {
  // The length is checked first, so the loop never indexes past Output.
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
    // A SilenceFrames of 0 makes the end of the decoded sound the encoder's own padding.
    const std::string Path = Dir.Write(Case.Name, EncodeMp3(MakeTone(Case.Frames, 440, 660, 0.5, 0)));
    // mpg123, decoding the whole file with gapless off, gives the exact samples the player must
    // produce.
    const TPcm Reference = DecodeMp3File(Path);
    ASSERT_GT(Reference.size(), 0u);
    TManualPlayer M;
    M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Path, true));
    const int Chunk = 64;
    // The cap is 10 seconds, far more than the longest case needs.
    const long Freed = M.PumpUntilIdle(10 * 44100, Chunk);
    const long Expected = FreedAfter(Reference.size() / 2);
    EXPECT_GE(Freed, Expected);
    // PumpUntilIdle notices the freeing only at a chunk boundary, so the count can overshoot by
    // less than one chunk of 64.
    EXPECT_LT(Freed, Expected + Chunk);
    EXPECT_TRUE(SameSamples(M.Output, 0, Reference));
    // After the reference, everything mixed up to the freeing must be silent.
    EXPECT_TRUE(AllZero(M.Output, Reference.size(), M.Output.size()));
    // Further pumping after the file is gone must still add only silence.
    M.Pump(2000);
    EXPECT_TRUE(AllZero(M.Output, Reference.size(), M.Output.size()));
  }
}

TEST(XAudioFile, EmptyOrDamagedFilesEndAsSilenceAfterTheFirstSegment) {
  TTempDir Dir;
  // Only the header-only case uses this, taking the first four bytes of a real encoding.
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
    // The end is known at once, when the file is added. front() is the file just added, since the
    // player is fresh.
    EXPECT_EQ(M.Player.FPlayingFiles.front()->EndSegment(), 0);
    const long Freed = M.PumpUntilIdle(44100, 64);
    // The sound is freed once the first segment, FramesPerSegment frames, has been mixed, within
    // one chunk.
    EXPECT_GE(Freed, FramesPerSegment);
    EXPECT_LT(Freed, FramesPerSegment + 64);
    // No garbage from the damaged bytes may reach the output.
    EXPECT_TRUE(AllZero(M.Output, 0, M.Output.size()));
  }
}

TEST(XAudioFile, EveryMp3PlaysAtItsTruePitchAndLength) {
  using namespace oddmp3;
  TTempDir Dir;
  const double Hz = 441, Seconds = 1.0;
  // Every case holds a 441 Hz tone of one second, varied in sample rate, channels, bit rate, VBR
  // and tags.
  const auto Sine = [&](TMp3Settings Settings) { return SineMp3(Hz, Seconds, Settings); };
  struct TCase {
    const char *Name;
    std::vector<uint8_t> Bytes;
  } Cases[] = {
      {"stereo-44k-cbr", Sine({})},
      {"mono-22k-mpeg2", Sine({.Rate = 22050, .Channels = 1, .Kbps = 64})},
      {"stereo-32k", Sine({.Rate = 32000})},
      {"stereo-48k", Sine({.Rate = 48000})},
      {"mono-8k-mpeg2.5", Sine({.Rate = 8000, .Channels = 1, .Kbps = 32})},
      {"stereo-11k-mpeg2.5-vbr", Sine({.Rate = 11025, .Vbr = true, .InfoTag = true})},
      {"mono-16k", Sine({.Rate = 16000, .Channels = 1, .Kbps = 48})},
      {"stereo-24k-vbr", Sine({.Rate = 24000, .Vbr = true})},
      {"mono-44k-vbr-info", Sine({.Channels = 1, .Vbr = true, .InfoTag = true})},
      {"id3v2-id3v1", Concat({Id3v2Tag("Tune"), Sine({}), Id3v1Tag("Tune")})},
      {"ape-id3v1", Concat({Sine({.Rate = 48000, .Vbr = true}), ApeTag("Tune"), Id3v1Tag("Tune")})},
      // Cover art bigger than the frame search and than many segments' reads.
      {"id3v2-2MB", Concat({Id3v2Tag("Tune", 2 << 20), Sine({.Rate = 22050, .Channels = 1, .Kbps = 64})})},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TManualPlayer M;
    M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Dir.Write(Case.Name + std::string(".mp3"), Case.Bytes), true));
    // A result above 0 means at least one chunk was mixed and the file then ended. -1 would mean
    // it never ended within 10 seconds.
    ASSERT_GT(M.PumpUntilIdle(10 * 44100), 0);
    // With the defaults (threshold 2000, gap 4410 frames), a single span means the tone has no
    // hole of 0.1 s anywhere.
    const std::vector<TSoundSpan> Spans = SoundSpans(M.Output);
    ASSERT_EQ(Spans.size(), 1u);
    EXPECT_NEAR(Spans[0].Frequency(M.Output), Hz, 1.0);
    // 0.005 s is about 220 frames at 44100 Hz.
    EXPECT_NEAR(Spans[0].Seconds(), Seconds, 0.005);
    for (size_t Frame = 0; 2 * Frame < M.Output.size(); ++Frame)
      ASSERT_LE(std::abs(M.Output[2 * Frame] - M.Output[2 * Frame + 1]), 1) << "both channels carry the sine";
    // None of these files may produce a report.
    EXPECT_TRUE(M.Reports.empty());
  }
}

TEST(XAudioFile, EffectsThatCannotBePlayedFallSilentAndAreReportedOnce) {
  TTempDir Dir;
  const std::string Missing = (Dir.Path() / "missing.mp3").string();
  const std::string Folder = (Dir.Path() / "folder.mp3").string();
  std::filesystem::create_directory(Folder);
  const std::string Pipe = (Dir.Path() / "pipe.mp3").string();
  // The FIFO is created with owner read and write permission only.
  ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
  // A regular file whose reading fails (the kernel refuses to read that address).
  const std::string Unreadable = "/proc/self/mem";
  for (const std::string &Name : {Missing, Folder, Pipe, Unreadable}) {
    SCOPED_TRACE(Name);
    TManualPlayer M;
    // Three hits of the same unplayable name each end after the first segment but are reported
    // only once.
    for (int Hit = 0; Hit < 3; ++Hit) {
      M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Name, true));
      EXPECT_EQ(M.Player.FPlayingFiles.back()->EndSegment(), 0);
      const long Freed = M.PumpUntilIdle(44100, 64);
      EXPECT_GE(Freed, FramesPerSegment);
      EXPECT_LT(Freed, FramesPerSegment + 64);
    }
    // Even the failed reads must leave the output silent.
    EXPECT_TRUE(AllZero(M.Output, 0, M.Output.size()));
    // The message carries only the file name, not its folder.
    EXPECT_EQ(M.Reports, std::vector<std::string>{"Cannot play sound file: " + std::filesystem::path(Name).filename().string()});
  }
}

TEST(XAudioFile, JunkIsReadABlockBudgetPerSegmentAndEndsTheSoundAfterAMegabyte) {
  TTempDir Dir;
  // 3 << 20 bytes of noise outlast the megabyte searched, so the file never runs out first.
  const std::string Junk = Dir.Write("junk.mp3", RandomBytes(3 << 20, 5));
  TManualPlayer M;
  M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Junk, true));
  // The prefill read seven segments' budgets, less than the megabyte: no end yet.
  EXPECT_EQ(M.Player.FPlayingFiles.front()->EndSegment(), -1);
  // The segment whose reads reach the megabyte ends the sound; it is freed once played.
  const long Reads = FrameSearchBytes / InputBlockSize;
  // This is a ceiling division. For instance, 10 reads at 3 per segment give (10 + 2) / 3 = 4
  // segments.
  const long Segments = (Reads + ReadsPerSegment - 1) / ReadsPerSegment;
  const long Freed = M.PumpUntilIdle(10 * 44100, 64);
  EXPECT_GE(Freed, Segments * FramesPerSegment);
  EXPECT_LT(Freed, Segments * FramesPerSegment + 64);
  EXPECT_TRUE(AllZero(M.Output, 0, M.Output.size()));
  // Junk is not reported, unlike a file that cannot be opened or read.
  EXPECT_TRUE(M.Reports.empty()) << "bytes without sound end as silence, like an empty file";
}

TEST(XAudioFile, BackslashesInFileNamesArePathSeparators) {
  TTempDir Dir;
  Dir.Write("Data/Sound.mp3", EncodeMp3(MakeTone(3000, 440, 660, 0.5)));
  // Dir.Write created Data/Sound.mp3. With the current folder at Dir, the relative name below
  // resolves to it once the backslash is read as a separator.
  TCurrentDir Here(Dir.Path());
  TManualPlayer M;
  M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, "Data\\Sound.mp3", true));
  M.Pump(2000);
  // Some sample above 1000 within 2000 frames shows the file was found and played.
  EXPECT_GE(FirstLoud(M.Output, 1000), 0);
}

// Bounces at the highest levels ask for thousands of sounds a frame: at most 32 effects play,
// the rest are dropped until some have ended; the music does not count.
TEST(XAudioFile, AtMostThirtyTwoEffectsPlayAtOnce) {
  TTempDir Dir;
  const std::string Hit = Dir.Write("hit.mp3", EncodeMp3(MakeTone(8000, 300, 350, 0.2)));
  TManualPlayer M;
  // The music object counts in FPlayingFiles but not in PlayingEffects. No music files are listed,
  // so it plays nothing.
  M.Run(std::make_unique<TSetBackgroundMusicEnabledCommand>(true));
  // Of the 100 requests, 68 are dropped.
  for (int Request = 0; Request < 100; ++Request) M.Run(std::make_unique<TPlayFileCommand>(Hit));
  // The 100 requests arrive as separate one-command batches through Run, yet the effects stop at
  // the limit.
  EXPECT_EQ(M.Player.PlayingEffects(), TXAudioPlayer::MaxPlayingEffects);
  EXPECT_EQ(M.Player.FPlayingFiles.size(), TXAudioPlayer::MaxPlayingEffects + 1);
  // Each effect lasts 8000 frames plus 4410 frames of silence, which is well under a second.
  M.Pump(44100);  // a second: every effect has ended, the music object stays
  EXPECT_EQ(M.Player.PlayingEffects(), 0u);
  // Once the others have ended, a new request is accepted again.
  M.Run(std::make_unique<TPlayFileCommand>(Hit));
  EXPECT_EQ(M.Player.PlayingEffects(), 1u);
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
  // The longer reference sets the length, and the shorter one adds 0 past its end.
  TPcm Expected(std::max(RA.size(), RB.size()), 0);
  bool Clipped = false;
  for (size_t I = 0; I < Expected.size(); ++I) {
    int Sum = (I < RA.size() ? RA[I] : 0) + (I < RB.size() ? RB[I] : 0);
    Clipped = Clipped || Sum > 32767 || Sum < -32768;
    // Two samples of about 26000 each sum to 52000, which is clamped to 32767.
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
    // The tune is 20000 frames of tone plus the default 4410 frames of silence.
    Path = Dir.Write("Music/tune.mp3", EncodeMp3(MakeTone(20000, 440, 550, 0.5)));
    Tune = DecodeMp3File(Path);
    ASSERT_GT(Tune.size(), 0u);
  }
  TXAudioFileList *EnableMusic() {
    M.Run(std::make_unique<TSetBackgroundMusicEnabledCommand>(true));
    // The enabling command creates the music object, and FBackgroundMusic points at it.
    return M.Player.FBackgroundMusic;
  }
  TTempDir Dir;
  std::string Path;
  TPcm Tune;
  TManualPlayer M;
};

// The expected frequency is 44100 times the factor, rounded half to even and limited to
// 100..100000. Negative factors and NaN give 100, and infinity gives 100000.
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
    // Each case is set while the music plays, so every value is applied.
    Music->SetPitch(Case.Factor);
    EXPECT_EQ(Music->Buffer().Frequency(), Case.Hz) << Case.Factor;
  }
  Music->SetPitch(1.5f);
  Music->Stop();
  Music->SetPitch(3.0f);
  // 1.5 gave 66150 while playing. The 3.0 after Stop leaves it unchanged.
  EXPECT_EQ(Music->Buffer().Frequency(), 66150u);
}

TEST_F(MusicTest, DoublePitchPlaysEveryOtherFrame) {
  M.Player.FMusicFiles.push_back(Path);
  EnableMusic()->SetPitch(2.0f);
  // At double pitch the tune's frames last half as long. Pumping one frame less than that keeps
  // every checked output frame inside the tune.
  M.Pump(int(Tune.size() / 2 / 2) - 1);
  for (size_t Frame = 0; 2 * Frame < Tune.size() / 2; Frame += 97) {
    // Output frame F must equal tune frame 2F, whose left sample is at index 4F.
    ASSERT_EQ(M.Output[2 * Frame], Tune[4 * Frame]) << Frame;
    ASSERT_EQ(M.Output[2 * Frame + 1], Tune[4 * Frame + 1]) << Frame;
  }
}

TEST_F(MusicTest, OneFileInTheListPlaysOverAndOverWithoutAGap) {
  M.Player.FMusicFiles.push_back(Path);
  ASSERT_TRUE(EnableMusic()->Playing());
  // Three times the tune's frames: three full rounds.
  M.Pump(int(Tune.size() / 2 * 3));
  for (int Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    // Each round must begin exactly one tune length after the last, with no gap or overlap.
    EXPECT_TRUE(SameSamples(M.Output, Tune.size() * size_t(Round), Tune));
  }
  // Looping reuses the one music object instead of adding new ones.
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
  // Adding a file restarts the stopped music.
  M.Run(std::make_unique<TAddBackgroundCommand>(Path));
  EXPECT_TRUE(Music->Playing());
  M.Pump(int(Tune.size() / 2) + 100);
  // Output from Restart must match the tune from its first sample.
  EXPECT_TRUE(SameSamples(M.Output, Restart, Tune));
}

// Silence, a tone and silence again, so that every file of a music list is heard apart.
std::vector<uint8_t> SpacedTone(double Hz, int Frames) {
  // 4410 frames (0.1 s) of silence come first, and MakeTone appends another 4410, so neighbouring
  // files are heard apart.
  TPcm Pcm(4410 * 2, 0);
  const TPcm Tone = MakeTone(Frames, Hz, Hz, 0.5);
  Pcm.insert(Pcm.end(), Tone.begin(), Tone.end());
  return EncodeMp3(Pcm);
}

TEST_F(MusicTest, BadFilesAreDroppedFromTheMusicListWithAMessageAndTheMusicGoesOn) {
  const std::string Good = Dir.Write("Music/good.mp3", SpacedTone(440, 15000));
  // Cut in the middle of a frame: what it holds plays, so it stays.
  const std::vector<uint8_t> Whole = SpacedTone(660, 30000);
  const std::string Cut = Dir.Write("Music/cut.mp3", std::vector<uint8_t>(Whole.begin(), Whole.begin() + long(Whole.size() * 3 / 5) + 7));
  const std::string Missing = (Dir.Path() / "Music" / "missing.mp3").string();
  const std::string Folder = (Dir.Path() / "Music" / "folder.mp3").string();
  std::filesystem::create_directory(Folder);
  const std::string Pipe = (Dir.Path() / "Music" / "pipe.mp3").string();
  ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
  const std::string Empty = Dir.Write("Music/empty.mp3", {});
  const std::string Noise = Dir.Write("Music/noise.mp3", RandomBytes(3000, 11));
  const std::string Junk = Dir.Write("Music/junk.mp3", RandomBytes(3 << 20, 12));
  const std::string Unreadable = "/proc/self/mem";
  // Every file in Bad must be dropped and reported once. Good and Cut must stay.
  const std::vector<std::string> Bad = {Missing, Folder, Pipe, Empty, Noise, Junk, Unreadable};
  M.Player.FMusicFiles = {Missing, Good, Folder, Pipe, Empty, Cut, Noise, Junk, Unreadable};
  TXAudioFileList *Music = EnableMusic();
  ASSERT_TRUE(Music->Playing());
  // Pumping goes a second at a time, up to 300 s, until only the two good files are left.
  for (int Second = 0; Second < 300 && M.Player.FMusicFiles.size() > 2; ++Second) M.Pump(44100, 1024);
  M.Pump(5 * 44100, 1024);  // and the two good ones a few times more
  EXPECT_EQ(M.Player.FMusicFiles, (std::vector<std::string>{Good, Cut}));
  std::vector<std::string> Expected;
  for (const std::string &Name : Bad)
    Expected.push_back("Cannot play music file: " + std::filesystem::path(Name).filename().string());
  std::vector<std::string> Reports = M.Reports;
  std::sort(Expected.begin(), Expected.end());
  // Both lists are sorted because only the set of messages is checked, not the order in which the
  // files failed.
  std::sort(Reports.begin(), Reports.end());
  EXPECT_EQ(Reports, Expected);
  EXPECT_TRUE(Music->Playing());
  EXPECT_EQ(M.Player.FBackgroundMusic, Music);
  // Nothing but the two tones is heard: no noise from the bad files.
  size_t Heard440 = 0, Heard660 = 0;
  // A gap of 2205 frames (50 ms) is shorter than the silence SpacedTone places between tones, so
  // each tone forms its own span.
  for (const TSoundSpan &Span : SoundSpans(M.Output, 2000, 2205)) {
    const double Hz = Span.Frequency(M.Output);
    EXPECT_TRUE(std::abs(Hz - 440) < 3 || std::abs(Hz - 660) < 3) << Hz << " Hz at frame " << Span.First;
    (Hz < 550 ? Heard440 : Heard660)++;
  }
  // Each tone heard at least twice shows the list looped past the dropped files.
  EXPECT_GE(Heard440, 2u);
  EXPECT_GE(Heard660, 2u);
}

TEST_F(MusicTest, AListWithoutPlayableFilesEndsTheMusicQuietlyUntilAFileIsAdded) {
  const std::string Missing = (Dir.Path() / "missing.mp3").string();
  const std::string Empty = Dir.Write("Music/empty.mp3", {});
  const std::string Noise = Dir.Write("Music/noise.mp3", RandomBytes(3000, 11));
  // Empty is listed twice but is a single file, so three messages are expected.
  M.Player.FMusicFiles = {Missing, Empty, Noise, Empty};
  TXAudioFileList *Music = EnableMusic();
  ASSERT_NE(Music, nullptr);
  M.Pump(4 * FramesPerSegment);
  EXPECT_FALSE(Music->Playing());
  EXPECT_EQ(M.Player.FBackgroundMusic, Music);
  // Every entry, including both Empty entries, is removed.
  EXPECT_TRUE(M.Player.FMusicFiles.empty());
  EXPECT_EQ(M.Reports.size(), 3u) << "one message a file, however often it was listed";
  EXPECT_TRUE(AllZero(M.Output, 0, M.Output.size()));
  // A good file added now starts it from the beginning of the tune.
  const size_t Restart = M.Output.size();
  // A good file added to the emptied list starts the music again.
  M.Run(std::make_unique<TAddBackgroundCommand>(Path));
  EXPECT_TRUE(Music->Playing());
  M.Pump(int(Tune.size() / 2) + 100);
  EXPECT_TRUE(SameSamples(M.Output, Restart, Tune));
}

TEST_F(MusicTest, EveryFileOfTheListDecodesAsIfPlayedAlone) {
  // A file cut in the middle of a frame leaves a partial frame behind in the decoder; the
  // next file (here the same one again) must not be decoded on top of it.
  const std::vector<uint8_t> Whole = EncodeMp3(MakeTone(20000, 500, 700, 0.5, 0));
  // Half the encoding plus 5 bytes ends the file partway through the stream.
  const std::string Cut = Dir.Write("Music/cut.mp3", std::vector<uint8_t>(Whole.begin(), Whole.begin() + long(Whole.size() / 2) + 5));
  // The reference decodes the cut file on its own.
  const TPcm Reference = DecodeMp3File(Cut);
  ASSERT_GT(Reference.size(), 0u);
  M.Player.FMusicFiles = {Cut};
  EnableMusic();
  M.Pump(int(Reference.size() / 2 * 3) + 100);
  for (int Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    // Each of the three rounds must match the reference exactly, so nothing left from the previous
    // round's decoder state reaches the next.
    EXPECT_TRUE(SameSamples(M.Output, Reference.size() * size_t(Round), Reference));
  }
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
    // Each case starts with a fresh player, so no music object carries over between cases.
    TManualPlayer P;
    P.Player.FMusicFiles.push_back(Path);
    for (bool Enabled : Case.Sequence) P.Run(std::make_unique<TSetBackgroundMusicEnabledCommand>(Enabled));
    // Enabling twice keeps one object, and disabling removes it.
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
  // Newest first means 0.5 runs, then 2.0, so 2.0 is in force: 44100 * 2 = 88200.
  M.Player.RunCommands(Batch);
  // RunCommands consumes the batch.
  EXPECT_TRUE(Batch.empty());
  EXPECT_EQ(Music->Buffer().Frequency(), 88200u);
}

TEST_F(MusicTest, AFailingCommandEndsTheBatchAfterTheNewerOnesRan) {
  // Only a failure of the sound output raises; a file that cannot be played does not.
  struct TFailingCommand : TCommand {
    void Execute(TXAudioPlayer &) override { throw Exception("DirectSoundError: No sound driver is available for use."); }
  };
  const std::string Missing = (Dir.Path() / "missing.mp3").string();
  struct TCase {
    std::vector<std::string> Queued;  // oldest first; "" is a failing command
    size_t Started;
    bool Raised;
  } Cases[] = {{{"", Path}, 1, true}, {{Path, ""}, 0, true}, {{Path, Path}, 2, false}, {{Missing, Path}, 2, false}};
  for (const TCase &Case : Cases) {
    TManualPlayer P;
    std::vector<std::unique_ptr<TCommand>> Batch;
    for (const std::string &Name : Case.Queued) {
      if (Name.empty())
        Batch.push_back(std::make_unique<TFailingCommand>());
      else
        Batch.push_back(std::make_unique<TPlayFileCommand>(Name));
    }
    bool Raised = false;
    try {
      P.Player.RunCommands(Batch);
    } catch (const Exception &) {
      Raised = true;
    }
    EXPECT_EQ(Raised, Case.Raised);
    // Started counts the file objects added before the batch ended.
    EXPECT_EQ(P.Player.FPlayingFiles.size(), Case.Started);
  }
}
