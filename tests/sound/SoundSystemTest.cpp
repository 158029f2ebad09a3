// The game's sound front end: options, the music folder, dropped requests, and what ends up
// in SDL's disk output.
#include <gtest/gtest.h>

#include <cmath>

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

TEST_F(SoundSystemTest, MusicComesFromTheMusicFolderInAnyLetterCase) {
  WriteTone("Data/Music/Tune.MP3", 500);
  Game.Write("Data/Music/notes.txt", RandomBytes(5000, 1));
  SetOptions(false, true);
  auto Sound = std::make_unique<TSoundSystem>();
  RunFor(Sound, 44100);
  const TPcm Out = ReadRaw(Output);
  EXPECT_GE(FirstLoud(Out, 1000), 0);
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
