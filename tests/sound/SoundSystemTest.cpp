// The game's sound front end: options, the music folder, dropped requests, and what ends up
// in SDL's disk output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "OddMp3Files.h"
#include "SoundTestSupport.h"
#include "options/KeltoOptions.h"
#include "sound/SoundSystem.h"
#include "sound/XAudioThreadPlayer.h"

namespace {

// Options read from an empty settings folder (defaults: sound and music on), a game folder
// as the current folder and the disk output inside it.
class SoundSystemTest : public ::testing::Test {
 protected:
  SoundSystemTest()
      : Config("XDG_CONFIG_HOME", (Settings.Path()).string()),
        Here(Game.Path()),
        Output((Game.Path() / "out.raw").string()),
        Driver("SDL_AUDIODRIVER", "disk"),
        Target("SDL_DISKAUDIOFILE", Output),
        Delay("SDL_DISKAUDIODELAY", "0") {}

  void SetOptions(bool Sound, bool Music) {
    Options.SetSoundEnabled(Sound);
    Options.SetMusicEnabled(Music);
  }
  void WriteTone(const std::string &Name, double Hz, int Frames = 44100) {
    Game.Write(Name, EncodeMp3(MakeTone(Frames, Hz, Hz, 0.5)));
  }
  // Lets the output run for Frames frames more, then frees the sound system.
  void RunFor(std::unique_ptr<TSoundSystem> &Sound, size_t Frames) {
    const size_t Target = FileSize(Output) / 4 + Frames;
    EXPECT_TRUE(WaitUntil([&] { return FileSize(Output) / 4 >= Target; }, 60));
    Sound.reset();
  }

  TTempDir Settings, Game;
  TEnvVar Config;
  TEnvVar DataHome{"XDG_DATA_HOME", Settings.Path().string()};  // none of the player's own music
  TCurrentDir Here;
  TKeltoOptions Options;
  std::string Output;
  TEnvVar Driver, Target, Delay;
};

}  // namespace

TEST_F(SoundSystemTest, TheEnabledFlagsAreCopiedAndAThreadRunsOnlyWhenOneIsSet) {
  struct TCase {
    bool Sound, Music;
  } Cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const TCase &Case : Cases) {
    SetOptions(Case.Sound, Case.Music);
    TSoundSystem Sound;
    SetOptions(!Case.Sound, !Case.Music);  // later changes do not reach it
    EXPECT_EQ(Sound.SoundEnabled(), Case.Sound);
    EXPECT_EQ(Sound.MusicEnabled(), Case.Music);
    EXPECT_EQ(Sound.Player() != nullptr, Case.Sound || Case.Music);
    Sound.PlaySound("Data\\CollisionWall.mp3");
    Sound.AddMusicFile("Data\\Music\\None.mp3");
    Sound.SetMusicPitch(1.5f);
  }
}

TEST_F(SoundSystemTest, EffectsAreHeardOnlyWhenSoundIsEnabled) {
  WriteTone("Data/CollisionPaddle.mp3", 700, 8000);
  struct TCase {
    bool Sound, Music, Heard;
  } Cases[] = {{true, false, true}, {false, true, false}};
  for (const TCase &Case : Cases) {
    SetOptions(Case.Sound, Case.Music);
    auto Sound = std::make_unique<TSoundSystem>();
    Sound->PlaySound("Data\\CollisionPaddle.mp3");
    RunFor(Sound, 44100);
    EXPECT_EQ(FirstLoud(ReadRaw(Output), 1000) >= 0, Case.Heard) << Case.Sound;
  }
}

TEST_F(SoundSystemTest, MusicComesOnlyFromFilesEndingInMp3InAnyLetterCase) {
  SetOptions(false, true);
  struct TCase {
    std::vector<std::string> Names;  // every one a good MP3 file
    bool Heard;
  } Cases[] = {
      {{"Tune.mp3.bak", "Tune.wav", "mp3", "Tunemp3", "Tune.mp", "Tune.mp4", "Tune.mp3 "}, false},
      {{"Tune.MP3"}, true},
      {{"Tune.mP3", "notes.txt"}, true},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Names.front());
    std::filesystem::remove_all(Game.Path() / "Data");
    for (const std::string &Name : Case.Names) WriteTone("Data/Music/" + Name, 500, 8000);
    auto Sound = std::make_unique<TSoundSystem>();
    RunFor(Sound, 44100);
    EXPECT_EQ(FirstLoud(ReadRaw(Output), 1000) >= 0, Case.Heard);
  }
}

TEST_F(SoundSystemTest, WithoutAMusicFolderTheFirstAddedFileStartsTheMusic) {
  WriteTone("Data/Extra.mp3", 500);
  struct TCase {
    bool Music, Heard;
  } Cases[] = {{true, true}, {false, false}};
  for (const TCase &Case : Cases) {
    SetOptions(true, Case.Music);
    auto Sound = std::make_unique<TSoundSystem>();
    RunFor(Sound, 20000);
    EXPECT_EQ(FirstLoud(ReadRaw(Output), 0), -1) << "silence before any music file";
    Sound = std::make_unique<TSoundSystem>();
    Sound->AddMusicFile("Data\\Extra.mp3");
    RunFor(Sound, 44100);
    EXPECT_EQ(FirstLoud(ReadRaw(Output), 1000) >= 0, Case.Heard) << Case.Music;
  }
}

TEST_F(SoundSystemTest, TheMusicRateFollowsThePitch) {
  TEnvVar RealTime("SDL_DISKAUDIODELAY", "23");
  WriteTone("Data/Music/Tune.mp3", 441, 5 * 44100);
  SetOptions(false, true);
  auto Sound = std::make_unique<TSoundSystem>();
  ASSERT_TRUE(WaitUntil([&] { return FileSize(Output) / 4 > 22050; }, 60));
  Sound->SetMusicPitch(2.0f);
  const size_t Raised = FileSize(Output) / 4;
  RunFor(Sound, 22050);
  const TPcm Out = ReadRaw(Output);
  const long Start = FirstLoud(Out, 1000);
  ASSERT_GE(Start, 0);
  // A quarter second at the normal rate, and the last quarter second, well after the pitch
  // command has reached the music.
  const size_t End = Out.size() / 2;
  ASSERT_GT(End, Raised + 11025);
  ASSERT_LT(size_t(Start) / 2 + 11025 + 4410, Raised);
  EXPECT_NEAR(ToneFrequency(Out, size_t(Start) / 2 + 4410, 11025), 441, 15);
  EXPECT_NEAR(ToneFrequency(Out, End - 11025, 11025), 882, 30);
}

TEST(SoundSystem, WithoutOptionsOrWithoutADeviceTheGameRunsSilent) {
  ASSERT_EQ(GlobalOptions, nullptr);
  {
    TSoundSystem Sound;
    EXPECT_EQ(Sound.Player(), nullptr);
    Sound.PlaySound("Data\\Menu.mp3");
  }
  TTempDir Settings;
  TEnvVar Config("XDG_CONFIG_HOME", Settings.Path().string());
  TEnvVar Driver("SDL_AUDIODRIVER", "no-such-audio-driver");
  TKeltoOptions Options;
  TSoundSystem Sound;
  ASSERT_NE(Sound.Player(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !Sound.Player()->Running(); }, 30));
  for (int Frame = 0; Frame < 1000; ++Frame) {
    Sound.SetMusicPitch(1.0f);
    if (Frame % 100 == 0) Sound.PlaySound("Data\\CollisionWall.mp3");
  }
  Sound.AddMusicFile("Data\\Music\\Missing.mp3");
}

TEST_F(SoundSystemTest, AnOddMusicFolderPlaysWhatCanBePlayedAtItsTruePitchAndReportsTheRest) {
  using namespace oddmp3;
  // Paced like a sound card: as fast as it can go, the output outruns the player thread
  // and repeats stale segments.
  TEnvVar RealTime("SDL_DISKAUDIODELAY", "23");
  struct TTone {
    const char *Name;
    double Hz, Seconds;
    TMp3Settings Settings;
    bool Tagged;
  } Tones[] = {
      {"mono 22 kHz.mp3", 330, 0.4, {.Rate = 22050, .Channels = 1, .Kbps = 64}, false},
      {"tagged 48 kHz VBR.mp3", 550, 0.3, {.Rate = 48000, .Vbr = true, .InfoTag = true}, true},
      {"mpeg 2.5 8 kHz.MP3", 440, 0.5, {.Rate = 8000, .Channels = 1, .Kbps = 24}, false},
  };
  for (const TTone &Tone : Tones) {
    // Silence before and after keeps the files apart in the output.
    TPcm Pcm(size_t(Tone.Settings.Rate / 10 * Tone.Settings.Channels), 0);
    const TPcm Sine = MakeSine(Tone.Settings.Rate, Tone.Settings.Channels, Tone.Hz, Tone.Seconds);
    Pcm.insert(Pcm.end(), Sine.begin(), Sine.end());
    Pcm.resize(Pcm.size() + size_t(Tone.Settings.Rate / 10 * Tone.Settings.Channels), 0);
    std::vector<uint8_t> Bytes = Encode(Pcm, Tone.Settings);
    if (Tone.Tagged) Bytes = Concat({Id3v2Tag(Tone.Name, 3000), Bytes, ApeTag(Tone.Name), Id3v1Tag(Tone.Name)});
    Game.Write(std::string("Data/Music/") + Tone.Name, Bytes);
  }
  Game.Write("Data/Music/empty.mp3", {});
  Game.Write("Data/Music/junk.mp3", RandomBytes(2 << 20, 3));
  std::filesystem::create_directories(Game.Path() / "Data" / "Music" / "folder.mp3");
  const std::string Pipe = (Game.Path() / "Data" / "Music" / "pipe.mp3").string();
  ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
  const std::vector<std::string> Bad = {"empty.mp3", "junk.mp3", "folder.mp3", "pipe.mp3"};

  // Which tone each finished stretch of sound is (-1: none of them), and how long it lasts.
  struct THeard {
    int Tone;
    double Hz, Seconds;
  };
  const auto Listen = [&](const TPcm &Out) {
    std::vector<THeard> Heard;
    for (const TSoundSpan &Span : SoundSpans(Out)) {
      if (Span.Last + 4410 >= Out.size() / 2) continue;  // may go on, or was cut short by the quit
      const double Hz = Span.Frequency(Out);
      const auto Tone = std::find_if(std::begin(Tones), std::end(Tones), [&](const TTone &T) { return std::abs(T.Hz - Hz) < 2; });
      Heard.push_back({Tone == std::end(Tones) ? -1 : int(Tone - std::begin(Tones)), Hz, Span.Seconds()});
    }
    return Heard;
  };
  // Each tone at its pitch for its length at least once.
  const auto AllTonesHeard = [&](const std::vector<THeard> &Heard) {
    for (int I = 0; I < int(std::size(Tones)); ++I)
      if (std::none_of(Heard.begin(), Heard.end(), [&](const THeard &H) {
            return H.Tone == I && std::abs(H.Seconds - Tones[I].Seconds) < 0.01;
          }))
        return false;
    return true;
  };

  SetOptions(true, true);
  auto Sound = std::make_unique<TSoundSystem>();
  std::vector<std::string> Messages;
  // Until every file has been met: the bad ones dropped, the good ones heard. Looked at
  // now and then only, so that the audio thread gets the processor in time.
  bool Met = false;
  for (int Look = 0; Look < 600 && !Met; ++Look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Sound->TakeMessages(Messages);
    Met = Messages.size() >= Bad.size() && AllTonesHeard(Listen(ReadRaw(Output)));
  }
  EXPECT_TRUE(Met) << Messages.size() << " messages, " << FileSize(Output) / 4 << " frames of output";
  EXPECT_TRUE(Sound->Player()->Running());
  // Quitting returns at once whatever the folder holds (a pipe without a writer, junk).
  auto Quit = std::async(std::launch::async, [&] { Sound.reset(); });
  if (Quit.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the audio thread does not end";
    std::ofstream Unblock(Pipe);  // a writer lets a blocked open of the pipe return
  }
  Quit.wait();

  std::vector<std::string> Expected;
  for (const std::string &Name : Bad) Expected.push_back("Cannot play music file: " + Name);
  std::sort(Expected.begin(), Expected.end());
  std::sort(Messages.begin(), Messages.end());
  EXPECT_EQ(Messages, Expected);
  // That nothing else is heard is shown exactly by the tests on a player driven by hand:
  // here, on a busy machine, a starved audio thread may let the output repeat a segment.
  const std::vector<THeard> Heard = Listen(ReadRaw(Output));
  EXPECT_TRUE(AllTonesHeard(Heard));
  for (const THeard &H : Heard)
    if (H.Tone < 0) std::printf("note: %.1f Hz for %.3f s: not one of the tones\n", H.Hz, H.Seconds);
}
