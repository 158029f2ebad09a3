// The game's one door to sound: sound effects, background music and its speed.
//
// Whether effects and music are wanted is copied from GlobalOptions once, at construction;
// requests of a switched-off kind are dropped here. When both are off no audio thread
// exists. Every request returns at once; playback happens later on the audio player
// thread. A file that cannot be played costs only that file and comes back as a message
// (TakeMessages); a failure of the sound output silences the game without a report. Main
// thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TXAudioThreadPlayer;

class TSoundSystem {
 public:
  // Starts the audio player thread when effects or music are enabled and queues every
  // "Data\Music\*.mp3" (any letter case; a missing folder gives an empty list).
  TSoundSystem();
  TSoundSystem(const TSoundSystem &) = delete;
  TSoundSystem &operator=(const TSoundSystem &) = delete;
  // Stops every sound and returns after the audio thread has ended.
  virtual ~TSoundSystem();

  // A sound effect such as "Data\CollisionPaddle.mp3" (backslashes are path separators).
  // Virtual so that a test can stand in a sound system that records the requests.
  virtual void PlaySound(const std::string &FileName);
  // Adds a file to the music list; the first file added to an empty list starts the music.
  void AddMusicFile(const std::string &FileName);
  // Music speed: 1 = normal; the playback rate is Factor x 44100 Hz within 100 .. 100000 Hz.
  void SetMusicPitch(float Factor);
  // Appends what the audio thread has to tell the player since the last call ("Cannot play
  // music file: ...", oldest first) to Messages. Meant for every frame: cheap when empty.
  void TakeMessages(std::vector<std::string> &Messages);

  bool SoundEnabled() const { return FSoundEnabled; }
  bool MusicEnabled() const { return FMusicEnabled; }
  // The audio player thread object, null when both kinds are switched off.
  TXAudioThreadPlayer *Player() const { return FPlayer.get(); }

 private:
  std::unique_ptr<TXAudioThreadPlayer> FPlayer;
  bool FMusicEnabled = false;
  bool FSoundEnabled = false;
};
