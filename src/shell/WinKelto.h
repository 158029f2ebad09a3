// The game's window: reads the window options, switches to fullscreen when asked, builds
// the game system once its rendering context exists, times and draws the frames, and
// turns the keyboard into steering, camera moves, menu navigation and console input.
// It also answers the console commands Version, OpenGLDriver, Quit and StencilBits.
//
// The window, its context and the game system are built and torn down as one unit: at
// start-up, on a StencilBits or ColorBits change and on an OpenGL driver switch. Each
// rebuild starts a fresh game. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/KeltoEngine.h"
#include "platform/Messages.h"
#include "shell/GLScreens.h"

class TKeltoScreen;
class TExecutor;
class TSystem;
class TWinKeltoOptions;

// The window's own messages. WParam of WM_SETGLDRIVER names the driver (see
// PostDriverName); WM_SETSTENCILBITS carries the new stencil bits in WParam;
// WM_SETFULLSCREEN carries 1 (fullscreen) or 0 (a window) in WParam.
inline constexpr uint32_t WM_SETGLDRIVER = WM_USER + 2;
inline constexpr uint32_t WM_SETSTENCILBITS = WM_USER + 3;
inline constexpr uint32_t WM_SETFULLSCREEN = WM_USER + 4;

// Hands the game window to the game system.
class TWinKeltoCallback : public TKeltoCallback {
 public:
  explicit TWinKeltoCallback(TKeltoScreen *AScreen) : Screen(AScreen) {}
  const std::vector<uint8_t> *CarriedOptions() const override;
  TKeltoScreen *Screen;  // not owned
};

// Milliseconds between two readings of the wrapping 32-bit millisecond timer; a wrap
// between them still gives the small true difference.
float ElapsedMilliseconds(uint32_t Now, uint32_t Last);

class TKeltoScreen : public TGLScreen {
 public:
  // Reads the window options and the options, and creates the window (with a stencil
  // buffer when stencil shadows are stored as on), its context and the game system.
  // Errors (no display, no OpenGL, missing data, "Error switching to fullscreen.") propagate.
  explicit TKeltoScreen(TComponent *AOwner = nullptr);
  ~TKeltoScreen() override;

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();
  const TMessageTable &MessageTable() const override { return StaticMessageTable(); }
  static const TMessageTable &StaticMessageTable();

  // Draws the game system's frame and shows it.
  void RenderFrame();
  // Adds "Version: " and the game's version to the messages.
  void ShowVersion();

  // Console hooks installed on every game system's executor.
  void ScreenCommand(TExecutor &Sender, const std::string &Command, const std::string &Line, bool &Handled);
  void ListScreenCommands(TExecutor &Sender, std::vector<std::string> &List);

  // Once per frame, before the update: paddle steering and free-camera keys.
  void ProcessKeys();

  std::vector<bool> Keys = std::vector<bool>(65536);  // by virtual-key code: held down
  uint32_t LastFrameTime = 0;  // ms timer reading at the start of the frame being timed
  uint32_t FPSTime = 0;        // start of the current frame-rate period
  int32_t FrameCount = 0;      // frames drawn since FPSTime
  std::string DriverName;      // OpenGL library of the last driver switch; empty = default
  std::unique_ptr<TWinKeltoCallback> Callback;

  void CreateParams(TGLCreateParams &Params) override;
  void Resize(int AWidth, int AHeight) override;
  void AfterCreateWindow() override;
  void BeforeCreateWindow() override;
  void BeforeDestroyWindow() override;
  void Idle() override;

 protected:
  void WMPaint(TMessage &Message);
  void WMKeyDown(TMessage &Message);
  void WMKeyUp(TMessage &Message);
  void WMChar(TMessage &Message);
  void WMSetGLDriver(TMessage &Message);
  void WMSetStencilBits(TMessage &Message);
  void WMSetFullscreen(TMessage &Message);

 private:
  std::unique_ptr<TWinKeltoOptions> FWinOptions;  // also reachable as GlobalWinOptions
  std::unique_ptr<TSystem> FSystem;               // also reachable as GlobalSystem
  // The options the next game system starts from: those read at start-up, then those of
  // the game system torn down by the last rebuild, so that what the console changed
  // (StencilShadows above all, which asked for the rebuild) survives it.
  std::optional<std::vector<uint8_t>> FCarriedOptions;
  friend class TWinKeltoCallback;
};

// The live game window, nullptr when there is none.
extern TKeltoScreen *GlobalScreen;
