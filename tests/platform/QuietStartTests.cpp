// Looking for a display prints nothing of its own: without a display, runtime folder or
// compositor the Wayland client library would print "error: XDG_RUNTIME_DIR is invalid or not
// set in the environment." while SDL looks for a compositor nobody asked for (checking a
// replay without a window, the game's own start); the game's message says what matters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/HiddenGL.h"
#include "platform/Window.h"

namespace {

// What the calls in Run write to standard error.
template <typename TRun>
std::string StandardError(TRun Run) {
  const std::string Path = (std::filesystem::temp_directory_path() / "kelto-quiet-start.txt").string();
  std::fflush(stderr);
  const int Saved = dup(2);
  const int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(File, 2);
  close(File);
  Run();
  std::fflush(stderr);
  dup2(Saved, 2);
  close(Saved);
  std::ifstream In(Path);
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::filesystem::remove(Path);
  return Text;
}

TEST(QuietStart, NoDisplayNoRuntimeFolderPrintsNothingButTheGamesMessage) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("XDG_RUNTIME_DIR");
  // A replay checked without a window: SDL's offscreen driver, found after the others.
  const std::string Hidden = StandardError([] {
    try {
      THiddenGLContext Context;
    } catch (const std::exception &) {
      // no context on this machine: what was printed on the way still counts
    }
  });
  EXPECT_EQ(Hidden, "");
  // The game's window: refused at once, the message is the game's own.
  std::string Message;
  const std::string Window = StandardError([&] {
    EXPECT_FALSE(EnsureWindowVideo());
    Message = LastPlatformError();
  });
  EXPECT_EQ(Window, "");
  EXPECT_NE(Message.find("neither DISPLAY (X11) nor WAYLAND_DISPLAY is set"), std::string::npos) << Message;
  // Wayland asked for: now the library's complaint is the cause, and the message names it.
  setenv("SDL_VIDEODRIVER", "wayland", 1);
  const std::string Wayland = StandardError([&] {
    EXPECT_FALSE(EnsureWindowVideo());
    Message = LastPlatformError();
  });
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(Wayland, "");
  EXPECT_NE(Message.find("(XDG_RUNTIME_DIR is invalid or not set in the environment)"), std::string::npos) << Message;
}

}  // namespace
