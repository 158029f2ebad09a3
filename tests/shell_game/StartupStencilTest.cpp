// Stencil shadows stored as on: the game starts on a window without a stencil buffer (as
// every first window does) and asks for one straight after start-up, once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/GL.h"
#include "platform/Window.h"
#include "shell/WinKelto.h"
#include "world/KeltoSystems.h"

namespace {

TEST(StartupStencil, StoredStencilShadowsGetAStencilBufferAfterStartUp) {
  const std::string Config = std::filesystem::temp_directory_path() / "kelto-startup-stencil-config";
  std::filesystem::remove_all(Config);
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    TWinKeltoOptions Window;
    Window.SetFullscreen(false);
    Window.Save();
    TKeltoOptions Options;  // no console installed: the setter sends nothing
    Options.SetStencilShadows(true);
    Options.Save();
  }
  TKeltoScreen Screen;
  EXPECT_EQ(Screen.StencilBits(), 0) << "the first window never asks for stencil bits";
  TSystem *First = GlobalSystem;
  TQueuedMessage Queued;
  while (PeekMessage(Queued)) DispatchMessage(Queued);
  EXPECT_NE(GlobalSystem, First) << "rebuilt";
  EXPECT_EQ(Screen.StencilBits(), 1);
  GLint Bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &Bits);
  EXPECT_GE(Bits, 1);
  EXPECT_TRUE(GlobalOptions->StencilShadows());
  // Asked once: the rebuilt window posts nothing more.
  First = GlobalSystem;
  while (PeekMessage(Queued)) DispatchMessage(Queued);
  EXPECT_EQ(GlobalSystem, First);
  std::filesystem::remove_all(Config);
}

}  // namespace
