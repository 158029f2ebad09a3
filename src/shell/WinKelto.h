// The game's window: reads the window options, switches to fullscreen when asked, builds
// the game system once its rendering context exists, and answers the console commands
// Version, OpenGLDriver, Quit, StencilBits and Fullscreen (WinKelto.cpp: lifetime, rebuilds,
// console commands). One frame, top to bottom, is Idle in Frame.cpp; where each key, mouse
// button and controller button goes, and what each action does, is InputActions.cpp.
//
// Fullscreen covers the display at its current mode and draws the picture at the stored size
// off screen, scaled with its proportions kept (ScaledPicture.h), unless the display settings
// (DisplayOptions.h) ask for the mode switch and the display has a mode of that size; they
// also choose the display's own size and the window's proportions (a picture not of the
// design's 4:3 shape always takes its own). Start-up without a usable display, or with a size
// larger than the display's, ends with the cause and what to do (EnsureWindowVideo,
// FullscreenRefusal).
//
// The window, its context and the game system are built and torn down as one unit: at
// start-up, on a StencilBits or ColorBits change, on an OpenGL driver switch and when the
// console changes how fullscreen is made or the drawn size. Each rebuild starts a fresh game.
// Main thread only.
#pragma once

#include <array>
#include <bitset>
#include <ctime>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/KeltoEngine.h"
#include "engine/ScaledPicture.h"
#include "net/NetPackets.h"
#include "options/Bindings.h"
#include "platform/FramePacer.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "replay/ReplayFile.h"
#include "shell/GLScreens.h"
#include "world/ReplayList.h"

class TKeltoScreen;
class TExecutor;
class TSystem;
class TWinKeltoOptions;
class TControlOptions;
class TDisplayOptions;
class TGameJournal;
class TNetPlay;

// The window's own messages. WParam of WM_SETGLDRIVER is the ticket of the driver's name
// (PostStringMessage, redeemed with TakePostedString); WM_SETSTENCILBITS carries the new stencil bits in WParam;
// WM_SETFULLSCREEN carries 1 (fullscreen) or 0 (a window) in WParam, and LParam 1 when the
// window is to be rebuilt even in the state it has (the display settings changed).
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
  // True for the console lines that may run during a network match.
  static bool LeavesWorldAlone(const std::string &Command);
  void ListScreenCommands(TExecutor &Sender, std::vector<std::string> &List);

  // Once per frame, before the update: paddle steering and the free camera, from the held
  // inputs of their actions. The steering is also written to FrameInput, which the update
  // takes (and a recorded point keeps).
  void ProcessKeys();
  TFrameInput FrameInput;
  // A match over the network (NetPlay.h), null while there is none; while it runs, the
  // frame's steering goes to it as NetSteering (world axes) instead of to the world, the
  // game never rests, Pause holds nothing, Escape leaves the match and Continue asks both
  // sides for the next point.
  std::unique_ptr<TNetPlay> Net;
  TTickInput NetSteering;
  // The menu's network entries (NetMenu.cpp) for the game system just built: HOST GAME
  // hosts on NetDefaultPort, JOIN GAME joins the address typed (ENetAddressError,
  // ENetError propagate to the menu); the address joined is kept for the next JOIN GAME,
  // in this session and in the data folder's "JoinAddress".
  void OfferNetworkPlay();
  void HostFromMenu();
  void JoinFromMenu(const std::string &Address);
  std::string FJoinAddress;
  bool FJoinAddressRead = false;

  // Replays and records (Replays.cpp). Plays Replay in the window (Escape or its end returns
  // to the menu).
  void PlayReplay(const TReplay &Replay);
  // Gives the game system the journal (read at the first call) and records its points.
  void AttachJournalAndReplays();
  // A recorded point: kept as the last one and written to the recent replays; never throws.
  void KeepRecordedPoint(TReplay &&Replay) noexcept;
  // The KeepReplay action: the last point under a dated name in the kept replays.
  void KeepLastReplay();
  static constexpr size_t RecentReplayCount = 50;
  std::unique_ptr<TGameJournal> FJournal;
  std::vector<uint8_t> FLastPoint;  // the last point's replay file; empty before one
  std::time_t FLastPointTime = 0;
  unsigned FPointNumber = 0;
  // The cursor keys' paddle speed per axis, units per ms; no device steers faster.
  static constexpr float SteerSpeed = 0.015f;

  std::vector<bool> Keys = std::vector<bool>(65536);  // by virtual-key code: held down
  std::array<bool, 4> MouseButtons{};                  // by MouseLeft, MouseMiddle, MouseRight: held down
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
  // Waits for messages while the game rests (see Resting) and until a paced frame is due.
  int IdleWait() override;
  // Notes which messages may change the picture, then dispatches.
  void WndProc(TMessage &Message) override;

  // The game rests, drawing nothing new and using no processor time, while its window is
  // minimised, while it is in the background (when PauseOnFocusLoss is set) and while a
  // point is paused (unless the credits roll over it).
  bool Resting() const;
  // Captures the pointer while the player can steer with it (a point runs, nothing is shown
  // over it, the window has the focus, mouse steering is on), releases it otherwise.
  void UpdateMouseCapture();
  // Paddle velocity from the mouse motion gathered since the last frame and from the
  // controllers (the one in slot Pad of platform/Input.h, or all), added to V (units per
  // ms); each component then held to the keys' limit.
  void AddSteering(TVector3 &V, int Pad = AnyGamepad);
  // Adds the keys' speed for each steering action that Device's inputs hold (keys and mouse
  // buttons, or the buttons of the controller in slot Pad).
  void AddHeldSteering(TVector3 &V, TBindings::TPart Device, int Pad = AnyGamepad) const;
  // Player two's steering of the far paddle in world terms: their view looks back along -z,
  // so their left is the world's -y. OwnPad: player two has the second controller, whose
  // stick and player one's steering buttons steer as well, and only it gives player two's
  // controller buttons; otherwise those buttons count on any controller.
  void AddPlayerTwoSteering(TVector3 &V, bool OwnPad = false) const;
  // True while an input of Action's Device part is held (controller buttons on the
  // controller in slot Pad).
  bool Held(TAction Action, TBindings::TPart Device, int Pad = AnyGamepad) const;
  // The actions Input is bound to now.
  using TActionSet = std::bitset<ActionCount>;
  TActionSet ActionsOf(const TInput &Input) const;
  // A key (Repeat: the system's auto-repeat), mouse button or controller button went down.
  void PressInput(const TInput &Input, bool Repeat);
  // What Console, MenuBack, MenuChoose and Continue do, and any typed character does: opens
  // the console, steps the menu back or shows it, chooses an entry, ends the credits, starts
  // the next point. Errors become the message "Error: ...".
  void ActOnTyped(const TActionSet &Actions);
  // Holds or continues a running point (TSystem::TogglePause); false when there was none.
  bool TogglePause();
  void MoveMenuSelection(int Step);  // -1 up, +1 down, wrapping; plays the menu sound
  void TypeCharacter(char Key);      // as if Key was typed (WMChar)
  // Saves the back buffer of the frame just drawn as a PNG picture and reports it.
  void SaveScreenshot();

  // Fullscreen that covers the display at its current mode and scales the picture: unless the
  // mode is switched (ExclusiveFullscreen, where the display has a mode of the stored size).
  bool ScaledFullscreen() const;
  bool ModeSwitched() const;
  // The projection takes the picture's own proportions (TDisplayOptions::OwnProportions).
  bool OwnProportions() const;
  // Why fullscreen at AWidth x AHeight cannot be had: a size larger than any of the display's
  // modes named with what to do, "Error switching to fullscreen." for any other cause.
  static std::string FullscreenRefusal(int AWidth, int AHeight);
  // The size the picture is drawn at: the display's own with DesktopResolution (when there is
  // a display to ask), the stored Width x Height otherwise.
  TDisplaySize PictureSize() const;
  // Where the picture lands in the drawable since the last Resize.
  const TPictureLayout &Layout() const { return FLayout; }
  // The off-screen target the scene is drawn into; nullptr while it is drawn straight.
  const TScaledPicture *Picture() const { return FPicture.get(); }
  float FrameTime = 0;             // ms since the last frame, as handed to Update
  int32_t MouseMotionX = 0;        // captured mouse motion since the last frame, pixels
  int32_t MouseMotionY = 0;
  float MouseLeadX = 0;            // where the mouse wants the paddle, relative to it, units
  float MouseLeadY = 0;
  bool WindowFocused = true;       // until the system says otherwise
  bool WindowMinimised = false;
  bool ScreenshotWanted = false;   // F12: the next frame drawn is saved
  TFramePacer Pacer;

 protected:
  void WMPaint(TMessage &Message);
  void WMKeyDown(TMessage &Message);
  void WMKeyUp(TMessage &Message);
  void WMChar(TMessage &Message);
  void WMSetGLDriver(TMessage &Message);
  void WMSetStencilBits(TMessage &Message);
  void WMSetFullscreen(TMessage &Message);
  void WMActivate(TMessage &Message);
  void WMInput(TMessage &Message);
  void WMMouseButton(TMessage &Message);  // any button, down or up
  void WMGamepadButtonDown(TMessage &Message);
  void WMGamepadRemoved(TMessage &Message);

 private:
  std::unique_ptr<TWinKeltoOptions> FWinOptions;  // also reachable as GlobalWinOptions
  std::unique_ptr<TControlOptions> FControls;     // also reachable as GlobalControls
  std::unique_ptr<TDisplayOptions> FDisplay;      // also reachable as GlobalDisplayOptions
  // The display settings the window was built with, to notice the console's changes.
  bool FBuiltExclusive = false;
  bool FBuiltDesktopResolution = false;
  bool FBuiltWindowProportions = false;
  bool FModeRefused = false;  // ExclusiveFullscreen asked, the display has no mode of the size
  TPictureLayout FLayout;
  std::unique_ptr<TScaledPicture> FPicture;  // made in Resize, freed with the context
  // Stores the window's size for the next window: PictureSize.
  void StorePictureSize();
  // Applies the pacing, swap and controller settings, as the console may have changed them.
  void ApplyControls();
  // Draws the current picture again without advancing anything, when it may have changed.
  void DrawStill();
  bool FNeedsRedraw = true;  // a message may have changed what a resting game shows
  bool FRested = false;      // the last frame loop iteration rested: time the next frame afresh
  bool FVSyncApplied = false;
  uint32_t FKeyHeldPause = 0;  // a key that types a character took Pause on key-down: its character shows no menu
  std::unique_ptr<TSystem> FSystem;               // also reachable as GlobalSystem
  // The options the next game system starts from: those read at start-up, then those of
  // the game system torn down by the last rebuild, so that what the console changed
  // (StencilShadows above all, which asked for the rebuild) survives it.
  std::optional<std::vector<uint8_t>> FCarriedOptions;
  friend class TWinKeltoCallback;
};

// The live game window, nullptr when there is none.
extern TKeltoScreen *GlobalScreen;

// Replay files' extension, and the folders of the last points (50 kept) and of the kept ones.
inline constexpr const char *ReplayExtension = ReplayFileExtension;
std::filesystem::path RecentReplaysFolder();
std::filesystem::path KeptReplaysFolder();
// Removes the oldest "point-*" replays in Folder beyond the Keep newest.
void PruneRecentReplays(const std::filesystem::path &Folder, size_t Keep);
