// Top-level windows, their message queue and their OpenGL rendering contexts.
//
// A window hands every message addressed to it to its procedure as a TMessage with the
// Windows numbers (Messages.h). Input from the system and messages posted with
// PostMessage wait in one process-wide queue; PeekMessage takes one message at a time
// without waiting and DispatchMessage delivers it. What each system event becomes is
// decided in EventTranslation.cpp.
//
// Handles are plain pointers that are null when there is nothing: a window is owned by
// whoever created it (std::unique_ptr), a rendering context likewise. The "device
// context" of a window is the window itself (GetDC).
//
// Main thread only, except PostMessage and PostStringMessage, which any thread may call.
#pragma once

#include "platform/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
class TPlatformWindow;
class TRenderingContext;

// Window styles (kept as data; the window layer reads WS_POPUP and WS_THICKFRAME).
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;  // the user may resize the window
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
// Window class styles.
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;
inline constexpr uint32_t CS_OWNDC = 0x0020;

// The text of the last failed call of this layer (or of SDL below it), as the user
// should read it; "A platform function failed" when the platform gave none.
std::string LastPlatformError();
// Starts the platform's video layer once (the display server's, never an invisible
// offscreen one while a display is configured); false when it cannot be reached.
bool EnsurePlatformVideo();
// Starts the video layer for a window a player must see: as EnsurePlatformVideo, but never on
// SDL's invisible offscreen (or dummy) driver unless SDL_VIDEODRIVER names it. False, at once
// and with LastPlatformError naming the cause and what to do, when no display can be used:
// none is named (DISPLAY and WAYLAND_DISPLAY unset), Wayland was asked for and cannot be used
// with no X display to fall back to, or the X display named cannot be reached.
bool EnsureWindowVideo();
// Keeps the Wayland client library's own lines ("error: XDG_RUNTIME_DIR is invalid or not
// set in the environment.", printed while SDL or the GL driver looks for a compositor that
// nobody asked for) off standard error; the game's messages name them where they matter
// (LastWaylandLog). Once per process; every later call does nothing.
void QuietWaylandLog();
// The last line the Wayland client library wrote since QuietWaylandLog, without "error: "
// and the line end; empty when none.
std::string LastWaylandLog();
// Throws EPlatformError with LastPlatformError().
[[noreturn]] void RaiseLastPlatformError();

// Window classes: a process-wide set of names. Registering a name twice fails
// ("Class already exists."); so does an empty name.
bool RegisterWindowClass(const std::string &ClassName);
bool UnregisterWindowClass(const std::string &ClassName);  // false when not registered
bool WindowClassRegistered(const std::string &ClassName);

// The pixel format that a window's rendering contexts ask for: double-buffered RGBA,
// ColorBits split into red/green/blue sizes (16 gives 5/6/5, 24 and 32 give 8/8/8),
// a 32-bit depth buffer (24 bits when 32 cannot be had) and StencilBits of stencil.
struct TPixelFormat {
  int ColorBits = 32;
  int StencilBits = 0;
  bool operator==(const TPixelFormat &) const = default;
};

struct TWindowCreateInfo {
  std::string ClassName;  // a registered window class
  std::string Caption;
  uint32_t Style = 0;    // WS_POPUP: no frame; WS_THICKFRAME: resizable
  uint32_t ExStyle = 0;
  int X = 0;             // pixels from the top-left corner of the screen
  int Y = 0;
  int Width = 0;         // client size in pixels (the frame belongs to the window manager)
  int Height = 0;
  TPixelFormat PixelFormat;  // the format the window's first context will ask for
  // Covers the display in its current mode, whatever Width x Height say (no mode switch);
  // ignored while a display mode is set (ChangeDisplaySettings).
  bool DesktopFullscreen = false;
};

// Called with every message addressed to the window; Message.Result is the answer.
using TWindowProcedure = std::function<void(TMessage &Message)>;

class TPlatformWindow {
 public:
  TPlatformWindow(const TPlatformWindow &) = delete;
  TPlatformWindow &operator=(const TPlatformWindow &) = delete;
  ~TPlatformWindow();  // destroys the window; messages still queued for it are dropped

  // Until a procedure is set, messages get DefWindowProc.
  void SetProcedure(TWindowProcedure Procedure);
  // Hands Message to the procedure, which may destroy this window before it returns.
  void Deliver(TMessage &Message);

  void Show();
  bool Visible() const;
  bool Fullscreen() const;
  // The drawable size in pixels (what the viewport should cover); on a high-DPI display
  // larger than the window's size in points.
  void GetClientSize(int &Width, int &Height) const;
  std::string Caption() const;
  const std::string &ClassName() const { return FClassName; }
  uint32_t Style() const { return FStyle; }
  // This window's number in posted messages; never reused within the process.
  uint32_t Id() const { return FId; }
  // The system's own window number (SDL's), which changes when the window is re-created
  // for another pixel format. Tests use it to inject system events.
  uint32_t SystemId() const;
  // The pixel format the system window was made for; ColorBits -1 when the system's
  // defaults had to be taken.
  const TPixelFormat &MadeFor() const { return FMadeFor; }
  int MadeWithDepth() const { return FMadeWithDepth; }
  SDL_Window *SystemWindow() const { return FWindow; }

  // The live window with this Id, or nullptr.
  static TPlatformWindow *Find(uint32_t Id);

 private:
  friend std::unique_ptr<TPlatformWindow> CreatePlatformWindow(const TWindowCreateInfo &Info);
  friend bool RecreateForPixelFormat(TPlatformWindow &Window, const TPixelFormat &Format, int DepthBits);
  TPlatformWindow(uint32_t Id, const std::string &ClassName, uint32_t Style);
  void Attach(SDL_Window *Window, const TPixelFormat &MadeFor, int DepthBits);

  uint32_t FId;
  std::string FClassName;
  uint32_t FStyle;
  SDL_Window *FWindow = nullptr;
  TPixelFormat FMadeFor;
  int FMadeWithDepth = 0;
  TWindowProcedure FProcedure;
};

// Creates a hidden window; nullptr (see LastPlatformError) when the class is not
// registered or the system refuses. While a display mode is set (ChangeDisplaySettings)
// the window is made fullscreen in that mode.
std::unique_ptr<TPlatformWindow> CreatePlatformWindow(const TWindowCreateInfo &Info);
void ShowWindow(TPlatformWindow *Window);  // no-op for nullptr
TPlatformWindow *GetDC(TPlatformWindow *Window);  // the window itself; nullptr for nullptr
// Default answer to a message nobody handled: Result 0, nothing done (a close request
// does not destroy the window).
uint32_t DefWindowProc(TPlatformWindow *Window, TMessage &Message);

// Messages as the loop takes them from the queue.
struct TQueuedMessage {
  uint32_t WindowId = 0;       // 0 for WM_QUIT
  TMessage Message;
  bool CarriesString = false;  // WParam is a ticket for TakePostedString
};

// Takes the next waiting message, if any, without waiting (one message per call: an SDL
// event that stands for several messages is handed out over several calls).
bool PeekMessage(TQueuedMessage &Out);
// Waits until a message is waiting, at most TimeoutMilliseconds (negative: no limit),
// without using the processor meanwhile; true when one is waiting. The message stays in
// the queue for PeekMessage.
bool WaitMessage(int TimeoutMilliseconds);
// Hands the message to its window's procedure and returns its Result; a message for a
// window that no longer exists is dropped (Result 0). A string posted with the message
// and not taken by the procedure is freed when this returns.
uint32_t DispatchMessage(TQueuedMessage &Queued);

// Appends a message for Window to the queue; false when Window is not a live window or
// the queue is full.
bool PostMessage(TPlatformWindow *Window, uint32_t Msg, uint32_t WParam, uint32_t LParam);
// Posts Msg with Text as its payload: WParam carries a ticket that the window procedure
// redeems with TakePostedString while the message is being dispatched.
bool PostStringMessage(TPlatformWindow *Window, uint32_t Msg, std::string Text, uint32_t LParam = 0);
// The string posted under Ticket, handed over once; empty for an unknown or used ticket.
std::string TakePostedString(uint32_t Ticket);
// Keeps Text under a new ticket until it is taken or released (PostStringMessage does
// this; a test that calls a window procedure directly may too).
uint32_t HoldPostedString(std::string Text);
void ReleasePostedString(uint32_t Ticket);
// Queues WM_QUIT, addressed to no window.
void PostQuitMessage();

// Fullscreen display mode for the windows created from now on: Width x Height pixels at
// ColorBits per pixel (or the closest mode that is at least as large). false (see
// LastPlatformError), with nothing changed, when the display has no such mode or the system
// reports an error.
bool ChangeDisplaySettings(int Width, int Height, int ColorBits);
// Back to the desktop mode for windows created from now on.
void RestoreDisplaySettings();

// A size the display can show, in pixels.
struct TDisplaySize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TDisplaySize &) const = default;
};
// The first display's current (desktop) mode; false (see LastPlatformError) without a display.
bool GetDesktopDisplaySize(TDisplaySize &Size);
// The size of the mode that the display grants for the mode ChangeDisplaySettings set: its
// closest mode at least as large (on a display that cannot switch, its one mode). false when
// no mode is set.
bool GrantedDisplaySize(TDisplaySize &Size);
// Every size the first display's modes offer, each once, largest first; empty without a
// display. Starts the video layer for the call when it is not up and shuts it down again.
std::vector<TDisplaySize> ListDisplaySizes();
// Shows or hides the mouse cursor over the program's windows.
void ShowCursor(bool Show);

// OpenGL rendering contexts.

class TRenderingContext {
 public:
  TRenderingContext(const TRenderingContext &) = delete;
  TRenderingContext &operator=(const TRenderingContext &) = delete;
  ~TRenderingContext();
  TPlatformWindow *Window() const { return FWindow; }
  // What the system granted (at least what was asked for).
  int ColorBits() const { return FColorBits; }
  int DepthBits() const { return FDepthBits; }
  int StencilBits() const { return FStencilBits; }
  void *SystemContext() const { return FContext; }

 private:
  friend std::unique_ptr<TRenderingContext> CreateRenderingContext(TPlatformWindow *DC, int ColorBits,
                                                                   int StencilBits);
  TRenderingContext(TPlatformWindow *Window, void *Context) : FWindow(Window), FContext(Context) {}
  TPlatformWindow *FWindow;
  void *FContext;
  int FColorBits = 0;
  int FDepthBits = 0;
  int FStencilBits = 0;
};

// Loads OpenGL (kgl::LoadOpenGL) if needed and creates a context on DC's window with a
// double-buffered format of ColorBits and StencilBits and the deepest depth buffer
// available (32, else 24). The window is re-created when its pixel format differs from
// the one wanted. nullptr (see LastPlatformError) when OpenGL cannot be loaded or the
// format cannot be had (negative bits included). The context is not made current.
std::unique_ptr<TRenderingContext> CreateRenderingContext(TPlatformWindow *DC, int ColorBits, int StencilBits);
// Deletes the context; raises EPlatformError "DestroyRenderingContext: wglDeleteContext
// failed" when there is none.
void DestroyRenderingContext(std::unique_ptr<TRenderingContext> RC);
// Makes RC current on DC; MakeCurrent(nullptr, nullptr) leaves no context current.
bool MakeCurrent(TPlatformWindow *DC, TRenderingContext *RC);
bool SwapBuffers(TPlatformWindow *DC);
