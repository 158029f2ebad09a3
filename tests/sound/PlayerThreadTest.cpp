// The audio player thread writing to SDL's disk output.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <thread>

#include "SoundTestSupport.h"
#include "sim/Exceptions.h"
#include "sound/XAudioThreadPlayer.h"

namespace {

// The disk output in a temporary folder; RealTime paces it like a sound card (23 ms a
// callback), otherwise it runs as fast as it can.
struct TDiskOutput {
  // Members initialise in declaration order, so Dir exists before File asks for its path; the
  // environment variables are set before any player opens the output.
  explicit TDiskOutput(bool RealTime)
      : File((Dir.Path() / "out.raw").string()),
        Driver("SDL_AUDIODRIVER", "disk"),
        Target("SDL_DISKAUDIOFILE", File),
        Delay("SDL_DISKAUDIODELAY", RealTime ? "23" : "0") {}
  // Four bytes per frame: two interleaved 16-bit channels.
  size_t Frames() const { return FileSize(File) / 4; }
  TTempDir Dir;
  std::string File;
  TEnvVar Driver, Target, Delay;
};

}  // namespace

TEST(XAudioThreadPlayer, PlaysAFileThroughTheOutputSampleForSample) {
  TDiskOutput Out(true);
  // 30000 frames rising from 440 to 660 Hz at half amplitude.
  const std::string Path = Out.Dir.Write("tone.mp3", EncodeMp3(MakeTone(30000, 440, 660, 0.5)));
  // The decoder's own output is the sample-exact reference the player must reproduce.
  const TPcm Reference = DecodeMp3File(Path);
  {
    // The inner scope destroys the player before the file is read, so nothing is still being
    // written.
    TXAudioThreadPlayer Player;
    Player.PlayFile(Path);
    // Waits until the output holds the whole tone plus half a second (22050 frames), or until the
    // thread has stopped, which the next check reports.
    ASSERT_TRUE(WaitUntil([&] { return Out.Frames() > Reference.size() / 2 + 22050 || !Player.Running(); }, 60));
    EXPECT_TRUE(Player.Running());
  }
  const TPcm Output = ReadRaw(Out.File);
  // Offset in samples that lines up the first loud sample of output and reference.
  const long Start = FirstLoud(Output, 2000) - FirstLoud(Reference, 2000);
  ASSERT_GE(Start, 0);
  // An odd offset would pair left samples with right ones.
  ASSERT_EQ(Start % 2, 0);
  ASSERT_GE(Output.size(), size_t(Start) + Reference.size());
  size_t Differences = 0;
  for (size_t I = 0; I < Reference.size(); ++I) Differences += Output[size_t(Start) + I] != Reference[I];
  EXPECT_EQ(Differences, 0u) << "of " << Reference.size() << " samples";
  // Before and after the tone the output must be pure silence.
  EXPECT_TRUE(std::all_of(Output.begin(), Output.begin() + Start, [](int16_t S) { return S == 0; }));
  EXPECT_TRUE(std::all_of(Output.begin() + Start + long(Reference.size()), Output.end(), [](int16_t S) { return S == 0; }));
}

TEST(XAudioThreadPlayer, DestroyingItWhileSoundsPlayStopsThemAndReturns) {
  // Not paced, so the output grows as fast as the thread fills it.
  TDiskOutput Out(false);
  // Ten seconds of tone, far more than is played before the reset.
  const std::string Long = Out.Dir.Write("long.mp3", EncodeMp3(MakeTone(441000, 300, 400, 0.3)));
  auto Player = std::make_unique<TXAudioThreadPlayer>();
  Player->SetBackgroundMusicEnabled(true);
  Player->AddBackground(Long);
  for (int I = 0; I < 3; ++I) Player->PlayFile(Long);
  ASSERT_TRUE(WaitUntil([&] { return Out.Frames() > 44100; }, 60));
  EXPECT_TRUE(Player->Running());
  // Destroying the player must stop the background and the three effects and close the output
  // without waiting for them to end.
  Player.reset();
  // The output is closed: nothing more is written.
  const size_t Written = FileSize(Out.File);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(FileSize(Out.File), Written);
  // Some sound was produced before the stop.
  EXPECT_GE(FirstLoud(ReadRaw(Out.File), 1000), 0);
}

TEST(XAudioThreadPlayer, WithoutAnOutputDeviceTheThreadEndsAndRequestsAreDropped) {
  TTempDir Dir;
  const std::string Path = Dir.Write("tone.mp3", EncodeMp3(MakeTone(3000, 440, 660, 0.5)));
  // An unknown driver makes opening the output fail, so the thread ends on its own.
  TEnvVar Driver("SDL_AUDIODRIVER", "no-such-audio-driver");
  TXAudioThreadPlayer Player;
  EXPECT_TRUE(WaitUntil([&] { return !Player.Running(); }, 30));
  // These requests go to a player without a running thread; they only have to return without
  // blocking or crashing.
  for (int I = 0; I < 1000; ++I) Player.SetBackgroundPitch(1.0f + I * 0.001f);
  Player.PlayFile(Path);
  Player.SetBackgroundMusicEnabled(true);
}

TEST(XAudioThreadPlayer, AFileThatCannotBePlayedCostsOnlyThatFileAndIsReported) {
  TDiskOutput Out(true);  // the output is read again and again while it grows
  const std::string Good = Out.Dir.Write("tone.mp3", EncodeMp3(MakeTone(3000, 440, 660, 0.5)));
  const std::string Missing = (Out.Dir.Path() / "missing.mp3").string();
  TXAudioThreadPlayer Player;
  // Music whose every file is bad ends quietly; effects go on.
  Player.SetBackgroundMusicEnabled(true);
  // A zero-byte background file is the only music, so music can never play.
  Player.AddBackground(Out.Dir.Write("empty.mp3", {}));
  Player.PlayFile(Missing);
  Player.PlayFile(Missing);
  std::vector<std::string> Messages;
  // Waits until two reports have been gathered.
  ASSERT_TRUE(WaitUntil([&] {
    Player.TakeMessages(Messages);
    return Messages.size() >= 2;
  }, 30));
  // Threshold 0: every sample so far is exactly silent.
  EXPECT_EQ(FirstLoud(ReadRaw(Out.File), 0), -1);
  Player.PlayFile(Good);
  // An effect after the failures is still heard, and the thread keeps running.
  EXPECT_TRUE(WaitUntil([&] { return FirstLoud(ReadRaw(Out.File), 1000) >= 0; }, 30));
  EXPECT_TRUE(Player.Running());
  // Sorting makes the check independent of the order of reports.
  std::sort(Messages.begin(), Messages.end());
  EXPECT_EQ(Messages, (std::vector<std::string>{"Cannot play music file: empty.mp3",
                                                "Cannot play sound file: " +
                                                    std::filesystem::path(Missing).filename().string()}));
}

TEST(XAudioThreadPlayer, FilesAreServedBeforeTheCommands) {
  TTempDir Dir;
  const std::string Path = Dir.Write("tone.mp3", EncodeMp3(MakeTone(30000, 440, 660, 0.5)));
  TManualPlayer M;
  // Two playing files built directly on the hand-driven player, with no thread involved.
  M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Path, true));
  M.Player.AddFile(std::make_unique<TXAudioFile>(M.Player, Path, true));
  // Both files want segment 7 (the start signalled it) and a command is waiting.
  TEvent CommandEvent;
  CommandEvent.SetEvent();
  int Taken = 0;
  // Counts how often commands are taken; each take adds one play command for the same file.
  const TXAudioPlayer::TTakeCommands TakeCommands = [&](std::vector<std::unique_ptr<TCommand>> &Batch) {
    ++Taken;
    Batch.push_back(std::make_unique<TPlayFileCommand>(Path));
  };
  std::vector<int> Order;  // 0, 1: a file served; 2: the commands
  for (int Pass = 0; Pass < 3; ++Pass) {
    // A file counts as served in a pass when its next wanted segment changed.
    const std::vector<int> Before = {M.Player.FPlayingFiles[0]->NextSegment(), M.Player.FPlayingFiles[1]->NextSegment()};
    ASSERT_TRUE(M.Player.ServeNext(CommandEvent, TakeCommands, 0));
    // A third playing file can only come from the play command, so it marks the pass in which
    // commands were taken.
    if (M.Player.FPlayingFiles.size() == 3) Order.push_back(2);
    for (int File = 0; File < 2; ++File)
      if (M.Player.FPlayingFiles[size_t(File)]->NextSegment() != Before[size_t(File)]) Order.push_back(File);
  }
  // Both waiting files are served before the signalled command event is handled.
  EXPECT_EQ(Order, (std::vector<int>{0, 1, 2}));
  // The callback ran once, in the third pass.
  EXPECT_EQ(Taken, 1);
  // The new file wants its segment 7 too; then nothing is left to serve.
  EXPECT_TRUE(M.Player.ServeNext(CommandEvent, TakeCommands, 0));
  EXPECT_FALSE(M.Player.ServeNext(CommandEvent, TakeCommands, 0));
  // The second take never happens: the command event no longer counts as signalled.
  EXPECT_EQ(Taken, 1);
}

TEST(XAudioThreadPlayer, OutputAndBufferFailuresCarryTheirTexts) {
  struct TCase {
    TAudioResult Result;
    const char *Message;
  } Cases[] = {
      {DSERR_NODRIVER, "DirectSoundError: No sound driver is available for use."},
      {DSERR_CONTROLUNAVAIL,
       "DirectSoundError: The control (volume, pan, and so forth) requested by the caller is not available."},
      {1, "DirectSoundError: Unrecognized Error"},
  };
  // DSCheck must throw Exception for each case; reaching ADD_FAILURE means it did not throw. An
  // unknown code such as 1 gets the generic text.
  for (const TCase &Case : Cases) {
    try {
      DSCheck(Case.Result);
      ADD_FAILURE() << Case.Message;
    } catch (const Exception &E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
  TEnvVar Driver("SDL_AUDIODRIVER", "no-such-audio-driver");
  TXAudioPlayer Player;
  try {
    // With no usable driver, opening the output throws the no-driver text and leaves FDirectSound
    // null.
    Player.InitDirectSound();
    ADD_FAILURE() << "an output was opened";
  } catch (const Exception &E) {
    EXPECT_EQ(E.Message(), "DirectSoundError: No sound driver is available for use.");
  }
  EXPECT_EQ(Player.FDirectSound, nullptr);
}
