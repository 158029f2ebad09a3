/*
 * Runs the player thread: main-thread calls push commands onto a locked queue and set the command
 * event, and each pass of the thread's loop waits on every playing file's segment event plus that
 * command event, then serves exactly one of them. Commands change the TXAudioPlayer state
 * directly, adding, freeing or repitching files. Reports travel back through OnReport into a
 * locked message list that the main thread drains. Execute keeps the player on its own stack, so
 * however the loop ends, its destructor silences the files before the device goes.
 */
#include "sound/XAudioThreadPlayer.h"

#include <algorithm>

#include "sim/Exceptions.h"

// ---------------------------------------------------------------------------------------------
// Commands (player thread)

void TPlayFileCommand::Execute(TXAudioPlayer &Player) {
  // This counts effects already playing; PlayFile separately caps requests still waiting, so both
  // stages are bounded.
  if (Player.PlayingEffects() >= TXAudioPlayer::MaxPlayingEffects) return;
  Player.AddFile(std::make_unique<TXAudioFile>(Player, FFileName, true));
}

void TAddBackgroundCommand::Execute(TXAudioPlayer &Player) {
  Player.FMusicFiles.push_back(FFileName);
  // Music that stopped on an empty list starts again once a file arrives.
  if (Player.FBackgroundMusic && !Player.FBackgroundMusic->Playing()) Player.FBackgroundMusic->Play();
}

void TSetBackgroundMusicEnabledCommand::Execute(TXAudioPlayer &Player) {
  // A repeated enable or disable does nothing, so the music object is never created twice.
  if (FEnabled == (Player.FBackgroundMusic != nullptr)) return;
  if (FEnabled) {
    auto Music = std::make_unique<TXAudioFileList>(Player);
    Player.FBackgroundMusic = Music.get();
    Player.AddFile(std::move(Music));
  } else {
    Player.RemoveFile(Player.FBackgroundMusic);
  }
}

void TSetBackgroundPitchCommand::Execute(TXAudioPlayer &Player) {
  if (Player.FBackgroundMusic) Player.FBackgroundMusic->SetPitch(FPitch);
}

// ---------------------------------------------------------------------------------------------
// TXAudioPlayer (player thread)

TXAudioPlayer::~TXAudioPlayer() {
  FPlayingFiles.clear();
  DoneDirectSound();
}

void TXAudioPlayer::InitDirectSound() {
  auto Device = std::make_unique<TAudioDevice>();
  // The device is stored only after opening succeeds; if DSCheck raises, the local pointer frees
  // it and FDirectSound stays null.
  DSCheck(Device->OpenOutput());
  FDirectSound = std::move(Device);
}

void TXAudioPlayer::DoneDirectSound() { FDirectSound.reset(); }

void TXAudioPlayer::CollectEvents(std::vector<TEvent *> &Events) {
  for (auto &File : FPlayingFiles) Events.push_back(&File->NextSegmentEvent());
}

void TXAudioPlayer::ServeFile(size_t Index) {
  // Index matches a position in FPlayingFiles because CollectEvents filled the wait list in list
  // order and the list has not changed since.
  TXAudioFile *File = FPlayingFiles.at(Index).get();
  if (!File->FillNextSegment()) RemoveFile(File);
}

void TXAudioPlayer::RunCommands(std::vector<std::unique_ptr<TCommand>> &Batch) {
  while (!Batch.empty()) {
    // Taking the command out before Execute leaves only the unrun commands in Batch if Execute
    // raises.
    std::unique_ptr<TCommand> Command = std::move(Batch.back());
    Batch.pop_back();
    Command->Execute(*this);
  }
}

bool TXAudioPlayer::ServeNext(TEvent &CommandEvent, const TTakeCommands &TakeCommands, int TimeoutMs) {
  FWaitEvents.clear();
  CollectEvents(FWaitEvents);
  FWaitEvents.push_back(&CommandEvent);
  const int Index = WaitForAny(FWaitEvents, TimeoutMs);
  // A negative result means a time-out only when a time-out was asked for; otherwise it is a
  // failure.
  if (Index < 0 && TimeoutMs >= 0) return false;
  if (Index < 0 || size_t(Index) >= FWaitEvents.size()) throw EPlatformError("Wait for audio events failed");
  // Example: with two playing files the wait list is [file 0, file 1, command], so 2 takes the
  // commands and 1 serves file 1.
  if (size_t(Index) + 1 == FWaitEvents.size()) {
    TakeCommands(FBatch);
    RunCommands(FBatch);
  } else {
    ServeFile(size_t(Index));
  }
  return true;
}

void TXAudioPlayer::AddFile(std::unique_ptr<TXAudioFile> File) { FPlayingFiles.push_back(std::move(File)); }

void TXAudioPlayer::RemoveFile(TXAudioFile *File) {
  auto Found = std::find_if(FPlayingFiles.begin(), FPlayingFiles.end(),
                            [File](const std::unique_ptr<TXAudioFile> &P) { return P.get() == File; });
  if (Found == FPlayingFiles.end()) return;
  // Ownership leaves the vector before destruction, so the list is already consistent when the
  // file's destructor runs.
  std::unique_ptr<TXAudioFile> Removed = std::move(*Found);
  FPlayingFiles.erase(Found);
  Removed.reset();
}

void TXAudioPlayer::Report(const std::string &Text) {
  if (OnReport) OnReport(Text);
}

namespace {

// The file's own name, without its folder ("Data\Music\Song.mp3" gives "Song.mp3"): the
// message list shows about 36 characters a line, and a folder would push the name out of it.
std::string ShownName(const std::string &Name) {
  const size_t Slash = Name.find_last_of("/\\");
  return Slash == std::string::npos ? Name : Name.substr(Slash + 1);
}

}  // namespace

void TXAudioPlayer::DropMusicFile(const std::string &Name) {
  // All duplicate entries are removed, but only one message is reported.
  if (std::erase(FMusicFiles, Name) > 0) Report(Format("Cannot play music file: %s", ShownName(Name).c_str()));
}

void TXAudioPlayer::ReportSoundFile(const std::string &Name) {
  // insert reports false for a name already seen, which suppresses the repeat.
  if (FReportedSounds.insert(Name).second) Report(Format("Cannot play sound file: %s", ShownName(Name).c_str()));
}

// ---------------------------------------------------------------------------------------------
// TXAudioThreadPlayer

TXAudioThreadPlayer::TXAudioThreadPlayer() : FThread([this] { Execute(); }) {}

TXAudioThreadPlayer::~TXAudioThreadPlayer() {
  // The flag is set before the wake-up, so the thread sees it when its loop next checks.
  FTerminated = true;
  FCommandEvent.SetEvent();
  if (FThread.joinable()) FThread.join();
}

void TXAudioThreadPlayer::Queue(std::unique_ptr<TCommand> Command) {
  {
    std::lock_guard<std::mutex> Guard(FCommandsLock);
    // Once the thread has ended nothing would ever run it (the game queues a pitch
    // command every frame), so it is dropped here.
    if (FFinished) return;
    FCommands.push_back(std::move(Command));
  }
  FCommandEvent.SetEvent();
}

void TXAudioThreadPlayer::PlayFile(const std::string &FileName) {
  {
    std::lock_guard<std::mutex> Guard(FCommandsLock);
    // FQueuedPlays goes back to zero when the thread takes the batch, so the cap applies to
    // waiting requests only.
    if (FFinished || FQueuedPlays >= TXAudioPlayer::MaxPlayingEffects) return;
    FCommands.push_back(std::make_unique<TPlayFileCommand>(FileName));
    ++FQueuedPlays;
  }
  FCommandEvent.SetEvent();
}

void TXAudioThreadPlayer::AddBackground(const std::string &FileName) {
  Queue(std::make_unique<TAddBackgroundCommand>(FileName));
}

void TXAudioThreadPlayer::SetBackgroundMusicEnabled(bool Enabled) {
  Queue(std::make_unique<TSetBackgroundMusicEnabledCommand>(Enabled));
}

void TXAudioThreadPlayer::SetBackgroundPitch(float Pitch) {
  Queue(std::make_unique<TSetBackgroundPitchCommand>(Pitch));
}

void TXAudioThreadPlayer::TakeMessages(std::vector<std::string> &Messages) {
  // The atomic check skips the lock on frames with nothing to take; a message arriving just after
  // it is taken on the next call.
  if (!FMessagesWaiting.load()) return;
  std::lock_guard<std::mutex> Guard(FMessagesLock);
  for (std::string &Text : FMessages) Messages.push_back(std::move(Text));
  FMessages.clear();
  FMessagesWaiting = false;
}

// The thread body. Any error ends it: the player (and with it every playing file and the
// output) is freed on the way out and the error is dropped; the game goes on silent. Files
// that cannot be played do not raise: the player reports them and goes on.
void TXAudioThreadPlayer::Execute() {
  try {
    TXAudioPlayer Player;
    // This runs on the player thread; the lock guards against TakeMessages on the main thread.
    Player.OnReport = [this](const std::string &Text) {
      std::lock_guard<std::mutex> Guard(FMessagesLock);
      FMessages.push_back(Text);
      FMessagesWaiting = true;
    };
    Player.InitDirectSound();
    const TXAudioPlayer::TTakeCommands TakeCommands = [this](std::vector<std::unique_ptr<TCommand>> &Batch) {
      std::lock_guard<std::mutex> Guard(FCommandsLock);
      Batch.swap(FCommands);
      // The batch just taken held every counted play, so the count starts again at zero.
      FQueuedPlays = 0;
    };
    while (!FTerminated) Player.ServeNext(FCommandEvent, TakeCommands);
  } catch (...) {
    // Dropped: the thread ends and nothing more is heard.
  }
  // Dropped is declared before Guard, so the leftover commands are freed after the lock is
  // released.
  std::vector<std::unique_ptr<TCommand>> Dropped;
  std::lock_guard<std::mutex> Guard(FCommandsLock);
  // This is set under the same lock Queue and PlayFile check, so no command can be added after the
  // final swap.
  FFinished = true;
  Dropped.swap(FCommands);
}
