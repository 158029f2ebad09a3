// A sound system that plays nothing (no options, so no audio thread) and keeps every sound
// asked for, for tests of what the world asks to hear.
#pragma once

#include <string>
#include <vector>

#include "sound/SoundSystem.h"

class TRecordingSound : public TSoundSystem {
 public:
  void PlaySound(const std::string &FileName) override { Requests.push_back(FileName); }
  std::vector<std::string> Requests;
};
