// The audio player thread and its command queue.
//
// TXAudioThreadPlayer runs one thread that owns the audio output, every playing MP3 file and
// the background music. The game's main thread only queues commands (PlayFile,
// AddBackground, SetBackgroundMusicEnabled, SetBackgroundPitch); none of them waits for the
// command to run or learns of its failure. The thread sleeps in one wait on the next-segment
// event of every playing file and on the command event; files earlier in the list come
// before the commands. Queued commands run as one batch, newest first. A music or sound file
// that cannot be played costs only that file: the thread hands "Cannot play music file: ..."
// and "Cannot play sound file: ..." to the main thread, which takes them with TakeMessages.
// Any other error (the sound output, the wait) ends the thread silently with every sound
// stopped; later commands are dropped.
//
// TXAudioPlayer is the state the thread works on (device, playing files, music); everything
// in it belongs to the one thread that runs the player.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "platform/AudioEvents.h"
#include "sound/SyncXAudioPlayer.h"

class TXAudioPlayer;

class TCommand {
 public:
  virtual ~TCommand() = default;
  virtual void Execute(TXAudioPlayer &Player) = 0;
};

// Starts the file at once and adds it to the playing files, unless MaxPlayingEffects
// effects already play (the request is dropped: the mix would be noise anyway).
class TPlayFileCommand : public TCommand {
 public:
  explicit TPlayFileCommand(std::string FileName) : FFileName(std::move(FileName)) {}
  void Execute(TXAudioPlayer &Player) override;
  std::string FFileName;
};

// Appends a music file; restarts the music object when it exists and has stopped.
class TAddBackgroundCommand : public TCommand {
 public:
  explicit TAddBackgroundCommand(std::string FileName) : FFileName(std::move(FileName)) {}
  void Execute(TXAudioPlayer &Player) override;
  std::string FFileName;
};

// Creates the music object (playing at once when there are music files) or frees it.
class TSetBackgroundMusicEnabledCommand : public TCommand {
 public:
  explicit TSetBackgroundMusicEnabledCommand(bool Enabled) : FEnabled(Enabled) {}
  void Execute(TXAudioPlayer &Player) override;
  bool FEnabled;
};

// Sets the music's playback speed (1 = normal); only while the music plays.
class TSetBackgroundPitchCommand : public TCommand {
 public:
  explicit TSetBackgroundPitchCommand(float Pitch) : FPitch(Pitch) {}
  void Execute(TXAudioPlayer &Player) override;
  float FPitch;
};

class TXAudioPlayer {
 public:
  TXAudioPlayer() = default;
  TXAudioPlayer(const TXAudioPlayer &) = delete;
  TXAudioPlayer &operator=(const TXAudioPlayer &) = delete;
  // Frees every playing file (silencing it), then the output.
  ~TXAudioPlayer();

  // Opens the output device: "DirectSoundError: ..." when there is none.
  void InitDirectSound();
  void DoneDirectSound();

  // The next-segment event of every playing file, in list order.
  void CollectEvents(std::vector<TEvent *> &Events);
  // Serves a fired next-segment event of playing file Index; frees the file when finished.
  void ServeFile(size_t Index);
  // Runs a batch from its last (newest) command to its first, freeing each after it ran.
  void RunCommands(std::vector<std::unique_ptr<TCommand>> &Batch);
  // One pass of the thread's loop: waits (TimeoutMs < 0: without time-out) for the
  // next-segment event of a playing file or for CommandEvent and serves the one with the
  // lowest index, files in list order before the commands; TakeCommands then hands over
  // the queued batch. False on time-out; raises when the wait fails.
  using TTakeCommands = std::function<void(std::vector<std::unique_ptr<TCommand>> &Batch)>;
  bool ServeNext(TEvent &CommandEvent, const TTakeCommands &TakeCommands, int TimeoutMs = -1);

  void AddFile(std::unique_ptr<TXAudioFile> File);
  void RemoveFile(TXAudioFile *File);  // frees it

  // Effects that may play at once. A ball bounces up to thousands of times a frame at the
  // highest levels; each bounce asks for a sound, and an unbounded number of them would
  // outgrow the thread and the memory. 32 overlapping bounces are already one roar.
  static constexpr size_t MaxPlayingEffects = 32;
  // Playing files other than the music.
  size_t PlayingEffects() const { return FPlayingFiles.size() - (FBackgroundMusic != nullptr ? 1 : 0); }

  // A message for the player: handed to OnReport (nothing when it is empty).
  void Report(const std::string &Text);
  // Removes every entry Name from the music list and reports "Cannot play music file: Name"
  // (nothing when it was not listed).
  void DropMusicFile(const std::string &Name);
  // Reports "Cannot play sound file: Name" the first time only: an effect plays at every hit.
  void ReportSoundFile(const std::string &Name);

  // Declared in construction order; the destructor frees the files before the device.
  std::unique_ptr<TAudioDevice> FDirectSound;
  std::vector<std::unique_ptr<TXAudioFile>> FPlayingFiles;
  TXAudioFileList *FBackgroundMusic = nullptr;  // in FPlayingFiles while set
  std::vector<std::string> FMusicFiles;
  std::function<void(const std::string &Text)> OnReport;  // called on the player's thread
  std::set<std::string> FReportedSounds;

 private:
  std::vector<TEvent *> FWaitEvents;                  // scratch for ServeNext
  std::vector<std::unique_ptr<TCommand>> FBatch;      // scratch for ServeNext
};

class TXAudioThreadPlayer {
 public:
  // Starts the thread, which opens the output before it serves anything; commands queued
  // meanwhile wait.
  TXAudioThreadPlayer();
  TXAudioThreadPlayer(const TXAudioThreadPlayer &) = delete;
  TXAudioThreadPlayer &operator=(const TXAudioThreadPlayer &) = delete;
  // Stops the thread and returns after it has ended; every sound has stopped by then.
  ~TXAudioThreadPlayer();

  // Main thread. Each queues one command and returns at once. PlayFile is dropped while
  // MaxPlayingEffects requests wait for the thread.
  void PlayFile(const std::string &FileName);
  void AddBackground(const std::string &FileName);
  void SetBackgroundMusicEnabled(bool Enabled);
  void SetBackgroundPitch(float Pitch);

  // False once the thread has ended (an error, or the destructor).
  bool Running() const { return !FFinished.load(); }

  // Main thread. Appends the messages the player thread has reported since the last call
  // (oldest first) to Messages; cheap when there are none, so it can run every frame.
  void TakeMessages(std::vector<std::string> &Messages);

 private:
  void Queue(std::unique_ptr<TCommand> Command);
  void Execute();

  TEvent FCommandEvent;
  std::mutex FCommandsLock;
  std::vector<std::unique_ptr<TCommand>> FCommands;  // oldest first; guarded by FCommandsLock
  size_t FQueuedPlays = 0;                           // PlayFile commands in FCommands; guarded by FCommandsLock
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};                // set under FCommandsLock
  std::mutex FMessagesLock;
  std::vector<std::string> FMessages;                // guarded by FMessagesLock
  std::atomic<bool> FMessagesWaiting{false};         // FMessages is not empty
  std::thread FThread;                               // last: starts after the rest exists
};
