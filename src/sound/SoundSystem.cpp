/*
 * Reads the effect and music switches from GlobalOptions once, creates the threaded player only
 * when either is on, and queues the music files only when music is on. Each later request checks
 * its own switch before reaching the player, which then exists.
 */
#include "sound/SoundSystem.h"

#include "options/KeltoOptions.h"
#include "platform/DataFolder.h"
#include "sound/XAudioThreadPlayer.h"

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
  for (const std::string &File : MusicFileNames()) FPlayer->AddBackground(File);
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

void TSoundSystem::TakeMessages(std::vector<std::string> &Messages) {
  // Only messages are fetched without a switch, so this checks the player, which is null when both
  // kinds are off.
  if (FPlayer) FPlayer->TakeMessages(Messages);
}
