// One game system on a small OpenGL window, built once for a whole test suite (it loads
// every texture): the machine's stored options play no part (a settings folder of the
// suite's own), no sound device is needed, and the projection is the game's 45 degree view
// at Aspect (width / height). Run under a virtual X server.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "engine/KeltoEngine.h"
#include "sound/SoundSystem.h"
#include "world/KeltoSystems.h"
#include "world/glMenu.h"

// Plays no sound (the sound thread must play no part in the world).
class TSilentSound : public TSoundSystem {
 public:
  void PlaySound(const std::string &) override {}
};

// The entries of one level of the menu: their captions as set, or as the menu shows them
// (AsShown: "CONTINUE LEVEL 12" for "CONTINUE").
inline std::vector<std::string> MenuCaptions(const TglMenuItem &Level, bool AsShown = false) {
  std::vector<std::string> List;
  for (int i = 0; i < Level.Count(); ++i) {
    std::string Caption = Level.Item(i).Caption;
    if (AsShown) Level.Item(i).GetCaption(Caption);
    List.push_back(Caption);
  }
  return List;
}

class TTestGameSystem {
 public:
  TTestGameSystem(const std::string &SettingsFolder, int Width, int Height, double Aspect, bool Silent) {
    const std::string Config = std::filesystem::temp_directory_path() / SettingsFolder;
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Window = std::make_unique<TGLTestWindow>(Width, Height);
    Callback = std::make_unique<TKeltoCallback>();
    System = std::make_unique<TSystem>(Callback.get());
    if (Silent) System->Sound = std::make_unique<TSilentSound>();
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, Aspect, 0.1, 300);
    glGetFloatv(GL_PROJECTION_MATRIX, System->ProjectionMatrix.data());
    glMatrixMode(GL_MODELVIEW);
  }

  // Destroyed in reverse: the system (its GL names while the context lives), then the window.
  std::unique_ptr<TGLTestWindow> Window;
  std::unique_ptr<TKeltoCallback> Callback;
  std::unique_ptr<TSystem> System;
};
