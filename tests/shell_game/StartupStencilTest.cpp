// Stencil shadows stored as on: the first window already has a stencil buffer, so that
// start-up builds window, context and game system once and the window does not flash
// (shown, torn down and built again) when the game starts.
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
#include "world/OutputMessages.h"

namespace {

TEST(StartupStencil, StoredStencilShadowsGiveTheFirstWindowAStencilBuffer) {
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
    Options.SetShowFrameRate(true);
    Options.Save();
  }
  TKeltoScreen Screen;
  EXPECT_EQ(Screen.StencilBits(), 1) << "asked for before the first window is made";
  GLint Bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &Bits);
  EXPECT_GE(Bits, 1);
  ASSERT_NE(GlobalOptions, nullptr);
  EXPECT_TRUE(GlobalOptions->StencilShadows());
  EXPECT_TRUE(GlobalOptions->ShowFrameRate()) << "the game starts from the options read for the window";

  // The loop's start: shown, its first messages handled and a frame drawn, with the same
  // window, system window and game system throughout.
  TSystem *const First = GlobalSystem;
  const uint32_t WindowId = Screen.Handle()->Id();
  const uint32_t SystemWindowId = Screen.Handle()->SystemId();
  ShowWindow(Screen.Handle());
  for (int Frame = 0; Frame < 3; ++Frame) {
    TQueuedMessage Queued;
    while (PeekMessage(Queued)) DispatchMessage(Queued);
    Screen.Idle();
  }
  EXPECT_EQ(GlobalSystem, First) << "the game system was built again";
  ASSERT_NE(Screen.Handle(), nullptr);
  EXPECT_EQ(Screen.Handle()->Id(), WindowId) << "the window was built again";
  EXPECT_EQ(Screen.Handle()->SystemId(), SystemWindowId);
  EXPECT_EQ(GlobalSystem->Messages->MessageCount(), 0) << "no frame failed";
  std::filesystem::remove_all(Config);
}

}  // namespace
