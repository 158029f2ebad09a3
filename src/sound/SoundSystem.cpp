#include "sound/SoundSystem.h"

#include <filesystem>
#include <system_error>

#include "options/KeltoOptions.h"
#include "sound/XAudioThreadPlayer.h"

namespace {

bool HasMp3Extension(const std::string &Name) {
  if (Name.size() < 4) return false;
  std::string Tail = Name.substr(Name.size() - 4);
  for (char &C : Tail)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Tail == ".mp3";
}

}  // namespace

TSoundSystem::TSoundSystem() {
  // Without options nothing is wanted: the game runs silent.
  if (GlobalOptions) {
    FSoundEnabled = GlobalOptions->SoundEnabled();
    FMusicEnabled = GlobalOptions->MusicEnabled();
  }
  if (!FSoundEnabled && !FMusicEnabled) return;
  FPlayer = std::make_unique<TXAudioThreadPlayer>();
  FPlayer->SetBackgroundMusicEnabled(FMusicEnabled);
  if (!FMusicEnabled) return;
  // In the file system's order; an unreadable or missing folder adds nothing.
  std::error_code Error;
  std::filesystem::directory_iterator Entry("Data/Music", Error), End;
  for (; !Error && Entry != End; Entry.increment(Error)) {
    const std::string Name = Entry->path().filename().string();
    if (HasMp3Extension(Name)) FPlayer->AddBackground("Data\\Music\\" + Name);
  }
}

TSoundSystem::~TSoundSystem() = default;

void TSoundSystem::PlaySound(const std::string &FileName) {
  if (FSoundEnabled) FPlayer->PlayFile(FileName);
}

void TSoundSystem::AddMusicFile(const std::string &FileName) {
  if (FMusicEnabled) FPlayer->AddBackground(FileName);
}

void TSoundSystem::SetMusicPitch(float Factor) {
  if (FMusicEnabled) FPlayer->SetBackgroundPitch(Factor);
}
