#include "platform/Window.h"

#include "platform/EventTranslation.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace {

// The key under which an SDL window keeps a pointer to its TPlatformWindow.
constexpr const char *WindowDataKey = "TPlatformWindow";

std::mutex LiveWindowsLock;
std::map<uint32_t, TPlatformWindow *> LiveWindows;  // by Id; referring, not owning
std::atomic<uint32_t> NextWindowId{1};

std::set<std::string> WindowClasses;  // main thread only

std::mutex PostedStringsLock;
std::map<uint32_t, std::string> PostedStrings;
uint32_t NextTicket = 1;

std::deque<TQueuedMessage> Translated;  // messages made from SDL's events, not yet taken

std::optional<SDL_DisplayMode> FullscreenMode;

void SetQueueHints() {
  static const bool Done = [] {
    // A close button closes its window only; the loop decides when the program ends.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Without this, a poll after a message was posted may report an empty queue once.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    return true;
  }();
  (void)Done;
}

// True when the user's session names a display server and has not chosen SDL's driver.
bool DisplayConfigured() {
  const char *Driver = SDL_getenv("SDL_VIDEODRIVER");
  if (Driver != nullptr && *Driver != '\0') return false;
  const char *X = SDL_getenv("DISPLAY");
  const char *Wayland = SDL_getenv("WAYLAND_DISPLAY");
  return (X != nullptr && *X != '\0') || (Wayland != nullptr && *Wayland != '\0');
}

const char *Environment(const char *Name) {
  const char *Value = SDL_getenv(Name);
  return Value != nullptr && *Value != '\0' ? Value : nullptr;
}

std::mutex WaylandLogLock;
std::string WaylandLog;  // the last line of the Wayland client library

// Takes the Wayland client library's log lines instead of standard error.
void KeepWaylandLine(const char *Format, va_list Arguments) {
  char Line[512];
  std::vsnprintf(Line, sizeof Line, Format, Arguments);
  std::string Text = Line;
  if (Text.rfind("error: ", 0) == 0) Text.erase(0, 7);
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' ')) Text.pop_back();
  std::lock_guard Guard(WaylandLogLock);
  WaylandLog = Text;
}

}  // namespace

void QuietWaylandLog() {
  static const bool Done = [] {
    // Loaded for good: SDL and the GL driver load this very library when they look for a
    // compositor, and the handler lives in it.
    const std::string Pending = SDL_GetError();
    void *Library = SDL_LoadObject("libwayland-client.so.0");
    if (Library != nullptr) {
      using THandler = void (*)(const char *Format, va_list Arguments);
      using TSetHandler = void (*)(THandler Handler);
      if (const auto Set = reinterpret_cast<TSetHandler>(SDL_LoadFunction(Library, "wl_log_set_handler_client")))
        Set(KeepWaylandLine);
    }
    SDL_SetError("%s", Pending.c_str());  // a missing library is no error of anyone's
    return true;
  }();
  (void)Done;
}

std::string LastWaylandLog() {
  std::lock_guard Guard(WaylandLogLock);
  return WaylandLog;
}

namespace {

// True when the user asked SDL for its Wayland driver (SDL_VIDEODRIVER=wayland).
bool WaylandAsked() {
  const char *Driver = SDL_getenv("SDL_VIDEODRIVER");
  return Driver != nullptr && SDL_strcasecmp(Driver, "wayland") == 0;
}

// False when the Wayland display the environment names answers but offers no input seat:
// SDL 2.26 crashes in its start-up under such a compositor (weston's headless backend), so
// the game asks first, through the system's libwayland-client as SDL itself loads it. True
// in every other case (no library, no display: SDL then says what is wrong).
bool WaylandOffersSeat() {
  void *Library = SDL_LoadObject("libwayland-client.so.0");
  if (Library == nullptr) return true;
  using TConnect = void *(*)(const char *Name);
  using TDisconnect = void (*)(void *Display);
  using TRoundtrip = int (*)(void *Display);
  using TMarshalConstructor = void *(*)(void *Proxy, uint32_t Opcode, const void *Interface, ...);
  using TAddListener = int (*)(void *Proxy, void (**Listener)(), void *Data);
  using TDestroy = void (*)(void *Proxy);
  const auto Connect = reinterpret_cast<TConnect>(SDL_LoadFunction(Library, "wl_display_connect"));
  const auto Disconnect = reinterpret_cast<TDisconnect>(SDL_LoadFunction(Library, "wl_display_disconnect"));
  const auto Roundtrip = reinterpret_cast<TRoundtrip>(SDL_LoadFunction(Library, "wl_display_roundtrip"));
  const auto MarshalConstructor =
      reinterpret_cast<TMarshalConstructor>(SDL_LoadFunction(Library, "wl_proxy_marshal_constructor"));
  const auto AddListener = reinterpret_cast<TAddListener>(SDL_LoadFunction(Library, "wl_proxy_add_listener"));
  const auto Destroy = reinterpret_cast<TDestroy>(SDL_LoadFunction(Library, "wl_proxy_destroy"));
  const void *RegistryInterface = SDL_LoadFunction(Library, "wl_registry_interface");
  bool Seat = true;
  void *Display = Connect != nullptr ? Connect(nullptr) : nullptr;
  if (Display != nullptr && Disconnect != nullptr && Roundtrip != nullptr && MarshalConstructor != nullptr &&
      AddListener != nullptr && Destroy != nullptr && RegistryInterface != nullptr) {
    // wl_display.get_registry (request 1), then one round trip for the globals it announces.
    constexpr uint32_t GetRegistry = 1;
    void *Registry = MarshalConstructor(Display, GetRegistry, RegistryInterface, nullptr);
    if (Registry != nullptr) {
      struct TListener {
        void (*Global)(void *Data, void *Registry, uint32_t Name, const char *Interface, uint32_t Version);
        void (*GlobalRemove)(void *Data, void *Registry, uint32_t Name);
      };
      static const TListener Listener{
          [](void *Data, void *, uint32_t, const char *Interface, uint32_t) {
            if (Interface != nullptr && SDL_strcmp(Interface, "wl_seat") == 0) *static_cast<bool *>(Data) = true;
          },
          [](void *, void *, uint32_t) {}};
      bool Found = false;
      AddListener(Registry, reinterpret_cast<void (**)()>(const_cast<TListener *>(&Listener)), &Found);
      if (Roundtrip(Display) >= 0) Seat = Found;
      Destroy(Registry);
    }
  }
  if (Display != nullptr && Disconnect != nullptr) Disconnect(Display);
  SDL_UnloadObject(Library);
  return Seat;
}

// Where the Wayland driver was asked for and cannot start (no compositor, or one without
// what SDL needs), the game goes on under X11 when a display names one; false otherwise.
bool FallBackFromWayland() {
  const char *X = SDL_getenv("DISPLAY");
  if (!WaylandAsked() || X == nullptr || *X == '\0') return false;
  const std::string Log = LastWaylandLog();
  std::fprintf(stderr, "Kelto3D: the Wayland display cannot be used (%s); falling back to X11.\n",
               (Log.empty() ? LastPlatformError() : Log).c_str());
  SDL_setenv("SDL_VIDEODRIVER", "x11", 1);
  return true;
}

}  // namespace

bool EnsurePlatformVideo() {
  SetQueueHints();
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  QuietWaylandLog();
  if (WaylandAsked()) {
    if (!WaylandOffersSeat()) SDL_SetError("the compositor offers no input seat");
    else if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (!FallBackFromWayland()) return false;
  }
  // A busy display server now and then refuses a connection for a moment ("x11 not
  // available"); SDL then falls back to its offscreen driver and the game would run with no
  // window at all. Where a display is configured, try again for up to about two seconds.
  constexpr int Attempts = 20;
  for (int Attempt = 1;; ++Attempt) {
    const bool Up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char *Driver = Up ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool Offscreen = Driver != nullptr && SDL_strcmp(Driver, "offscreen") == 0;
    if (Up && !(Offscreen && DisplayConfigured())) return true;
    if (Attempt == Attempts) {
      if (Up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (const char *X = Environment("DISPLAY"))
        SDL_SetError("The X display %s cannot be reached.", X);
      else
        SDL_SetError("The display server cannot be reached.");
      return false;
    }
    if (Up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Delay(100);
  }
}

bool EnsureWindowVideo() {
  QuietWaylandLog();
  const char *Driver = Environment("SDL_VIDEODRIVER");
  const char *X = Environment("DISPLAY");
  const char *Wayland = Environment("WAYLAND_DISPLAY");
  if (Driver == nullptr && X == nullptr && Wayland == nullptr) {
    // Nothing to try: SDL would end up on its invisible offscreen driver.
    SDL_SetError("Kelto3D has no display to open its window on: neither DISPLAY (X11) nor WAYLAND_DISPLAY is "
                 "set. Start it from your desktop session.");
    return false;
  }
  if (EnsurePlatformVideo()) {
    const char *Current = SDL_GetCurrentVideoDriver();
    const bool Invisible =
        Current != nullptr && (SDL_strcmp(Current, "offscreen") == 0 || SDL_strcmp(Current, "dummy") == 0);
    if (!Invisible || Driver != nullptr) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("No display answers: neither the X display (DISPLAY) nor the Wayland display (WAYLAND_DISPLAY) "
                 "can be used. Start Kelto3D from your desktop session.");
    return false;
  }
  const std::string Error = LastPlatformError();
  // What stands in Wayland's way, most telling first: the library's own complaint (no
  // runtime folder), no display named, no compositor behind the name, or SDL's word.
  std::string Why = LastWaylandLog();
  if (Why.empty() && Wayland == nullptr) Why = "WAYLAND_DISPLAY is not set";
  if (Why.empty()) {
    const char *Runtime = Environment("XDG_RUNTIME_DIR");
    const std::string Socket = Wayland[0] == '/' || Runtime == nullptr ? std::string(Wayland)
                                                                         : std::string(Runtime) + "/" + Wayland;
    std::error_code Code;
    if (!std::filesystem::exists(Socket, Code))
      Why = std::string("no compositor answers on WAYLAND_DISPLAY=") + Wayland;
  }
  if (Why.empty()) Why = Error;
  while (!Why.empty() && Why.back() == '.') Why.pop_back();
  if (WaylandAsked()) {
    // Without an X display to fall back to (FallBackFromWayland).
    SDL_SetError("SDL_VIDEODRIVER=wayland asks for a Wayland display, and none can be used (%s); there is no X display "
                 "(DISPLAY) to fall back to either. Start Kelto3D in a Wayland session, or unset SDL_VIDEODRIVER.",
                 Why.c_str());
  } else if (Driver != nullptr) {
    SDL_SetError("The video driver SDL_VIDEODRIVER=%s names cannot start (%s). Unset SDL_VIDEODRIVER to let Kelto3D "
                 "choose.",
                 Driver, Error.c_str());
  } else if (X != nullptr) {
    SDL_SetError("The X display %s cannot be reached (DISPLAY=%s). Is your desktop session running? Start Kelto3D "
                 "from it, or set DISPLAY to its display.",
                 X, X);
  } else {
    SDL_SetError("The Wayland display %s cannot be used (%s). Start Kelto3D from your desktop session.", Wayland,
                 Why.c_str());
  }
  return false;
}

namespace {

bool EnsureVideo() { return EnsurePlatformVideo(); }

TPlatformWindow *FromSystemId(uint32_t SystemId) {
  SDL_Window *Window = SDL_GetWindowFromID(SystemId);
  if (Window == nullptr) return nullptr;
  return static_cast<TPlatformWindow *>(SDL_GetWindowData(Window, WindowDataKey));
}

void SetGLAttributes(const TPixelFormat &Format, int DepthBits) {
  SDL_GL_ResetAttributes();
  int Red = 3, Green = 3, Blue = 2;  // the smallest RGB format; anything will do
  if (Format.ColorBits >= 24) Red = Green = Blue = 8;
  else if (Format.ColorBits == 15) Red = Green = Blue = 5;
  else if (Format.ColorBits >= 16) { Red = 5; Green = 6; Blue = 5; }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, Red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, Green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, Blue);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, DepthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, Format.StencilBits);
}

struct TSystemWindowShape {
  std::string Caption;
  int X = 0, Y = 0, Width = 0, Height = 0;
  uint32_t Flags = 0;
};

// Creates the SDL window for Format with a depth buffer of DepthBits; nullptr on failure.
SDL_Window *CreateSystemWindow(const TSystemWindowShape &Shape, const TPixelFormat *Format, int DepthBits) {
  if (Format != nullptr) SetGLAttributes(*Format, DepthBits);
  else SDL_GL_ResetAttributes();
  // High-DPI drawables: at a display scale of 2 the picture has twice the pixels across,
  // sharp rather than upscaled; the viewport follows the drawable's size.
  return SDL_CreateWindow(Shape.Caption.c_str(), Shape.X, Shape.Y, Shape.Width, Shape.Height,
                          Shape.Flags | SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
}

// A fullscreen window gets the size of the display mode the system will actually grant.
// Where the mode cannot be switched (a virtual X server offers one mode) that is another
// size than asked, and without a window manager to resize it the window would keep the
// asked size while the system reports the granted one as its drawable.
void FitToFullscreenMode(TSystemWindowShape &Shape) {
  if (!FullscreenMode) return;
  SDL_DisplayMode Granted;
  if (SDL_GetClosestDisplayMode(0, &*FullscreenMode, &Granted) == nullptr) return;
  Shape.Width = Granted.w;
  Shape.Height = Granted.h;
}

bool ApplyFullscreen(SDL_Window *Window) {
  if (!FullscreenMode) return true;
  return SDL_SetWindowDisplayMode(Window, &*FullscreenMode) == 0 &&
         SDL_SetWindowFullscreen(Window, SDL_WINDOW_FULLSCREEN) == 0;
}

void Queue(TPlatformWindow *Window, uint32_t Msg, uint32_t WParam, uint32_t LParam) {
  if (Window == nullptr) return;
  TQueuedMessage Queued;
  Queued.WindowId = Window->Id();
  Queued.Message.Msg = Msg;
  Queued.Message.WParam = WParam;
  Queued.Message.LParam = LParam;
  Translated.push_back(Queued);
}

// Where EventTranslation.cpp puts the messages it makes of each system event.
const TMessageSink &TranslatedSink() {
  static const TMessageSink Sink{
      [](uint32_t SystemWindowId, uint32_t Msg, uint32_t WParam, uint32_t LParam) {
        Queue(FromSystemId(SystemWindowId), Msg, WParam, LParam);
      },
      [](uint32_t Msg, uint32_t WParam, uint32_t LParam) {
        std::lock_guard Guard(LiveWindowsLock);
        for (auto &[Id, Window] : LiveWindows) Queue(Window, Msg, WParam, LParam);
      },
      [](const TQueuedMessage &Queued) { Translated.push_back(Queued); }};
  return Sink;
}

bool PostEvent(TPlatformWindow *Window, uint32_t Msg, uint32_t WParam, uint32_t LParam, bool CarriesString) {
  uint32_t WindowId = 0;
  if (Window != nullptr) {
    // Window may already be gone: compare the pointer, never follow it.
    std::lock_guard Guard(LiveWindowsLock);
    for (const auto &[Id, Live] : LiveWindows)
      if (Live == Window) WindowId = Id;
    if (WindowId == 0) {
      SDL_SetError("Invalid window handle.");
      return false;
    }
  }
  SDL_Event Event = PostedEvent(WindowId, Msg, WParam, LParam, CarriesString);
  return SDL_PushEvent(&Event) == 1;
}

}  // namespace

std::string LastPlatformError() {
  const char *Text = SDL_GetError();
  if (Text == nullptr || *Text == '\0') return "A platform function failed";
  return Text;
}

void RaiseLastPlatformError() { throw EPlatformError(LastPlatformError()); }

bool RegisterWindowClass(const std::string &ClassName) {
  if (ClassName.empty()) {
    SDL_SetError("Invalid window class name.");
    return false;
  }
  if (!WindowClasses.insert(ClassName).second) {
    SDL_SetError("Class already exists.");
    return false;
  }
  return true;
}

bool UnregisterWindowClass(const std::string &ClassName) {
  if (WindowClasses.erase(ClassName) == 0) {
    SDL_SetError("Class does not exist.");
    return false;
  }
  return true;
}

bool WindowClassRegistered(const std::string &ClassName) { return WindowClasses.count(ClassName) != 0; }

// TPlatformWindow

TPlatformWindow::TPlatformWindow(uint32_t Id, const std::string &ClassName, uint32_t Style)
    : FId(Id), FClassName(ClassName), FStyle(Style) {}

TPlatformWindow::~TPlatformWindow() {
  {
    std::lock_guard Guard(LiveWindowsLock);
    LiveWindows.erase(FId);
  }
  if (FWindow != nullptr) SDL_DestroyWindow(FWindow);
}

void TPlatformWindow::Attach(SDL_Window *Window, const TPixelFormat &MadeFor, int DepthBits) {
  FWindow = Window;
  FMadeFor = MadeFor;
  FMadeWithDepth = DepthBits;
  SDL_SetWindowData(FWindow, WindowDataKey, this);
}

void TPlatformWindow::SetProcedure(TWindowProcedure Procedure) { FProcedure = std::move(Procedure); }

void TPlatformWindow::Deliver(TMessage &Message) {
  if (!FProcedure) {
    Message.Result = DefWindowProc(this, Message);
    return;
  }
  // The procedure may destroy this window, and with it FProcedure, before it returns (a
  // rebuild for another pixel format, display mode or driver): it runs as a copy, and
  // nothing of the window is touched after the call.
  const TWindowProcedure Procedure = FProcedure;
  Procedure(Message);
}

void TPlatformWindow::Show() { SDL_ShowWindow(FWindow); }

bool TPlatformWindow::Visible() const { return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_SHOWN) != 0; }

bool TPlatformWindow::Fullscreen() const { return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN) != 0; }

void TPlatformWindow::GetClientSize(int &Width, int &Height) const { SDL_GL_GetDrawableSize(FWindow, &Width, &Height); }


std::string TPlatformWindow::Caption() const { return SDL_GetWindowTitle(FWindow); }

uint32_t TPlatformWindow::SystemId() const { return SDL_GetWindowID(FWindow); }

TPlatformWindow *TPlatformWindow::Find(uint32_t Id) {
  std::lock_guard Guard(LiveWindowsLock);
  auto Found = LiveWindows.find(Id);
  return Found == LiveWindows.end() ? nullptr : Found->second;
}

std::unique_ptr<TPlatformWindow> CreatePlatformWindow(const TWindowCreateInfo &Info) {
  if (!WindowClassRegistered(Info.ClassName)) {
    SDL_SetError("Cannot find window class.");
    return nullptr;
  }
  if (!EnsureVideo()) return nullptr;
  TSystemWindowShape Shape{Info.Caption, Info.X, Info.Y, Info.Width, Info.Height, SDL_WINDOW_HIDDEN};
  if ((Info.Style & WS_POPUP) != 0) Shape.Flags |= SDL_WINDOW_BORDERLESS;
  if ((Info.Style & WS_THICKFRAME) != 0) Shape.Flags |= SDL_WINDOW_RESIZABLE;
  if (Info.DesktopFullscreen && !FullscreenMode) {
    // Made at the display's size, so that a system without a window manager (a virtual X
    // server) shows it whole too.
    Shape.Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Rect Bounds;
    if (SDL_GetDisplayBounds(0, &Bounds) == 0) {
      Shape.X = Bounds.x;
      Shape.Y = Bounds.y;
      Shape.Width = Bounds.w;
      Shape.Height = Bounds.h;
    }
  }

  // The system may choose the window's visual from the pixel format, so the window is made
  // for the format its first context will want. When that format cannot be had, the window
  // is made with the system's defaults and the context creation reports the failure.
  FitToFullscreenMode(Shape);
  TPixelFormat MadeFor = Info.PixelFormat;
  int DepthBits = 0;
  SDL_Window *Window = nullptr;
  if (MadeFor.ColorBits >= 0 && MadeFor.StencilBits >= 0) {
    // Mesa has no 32-bit depth buffer with a stencil buffer; take the closest.
    for (const int Depth : {32, 24}) {
      DepthBits = Depth;
      Window = CreateSystemWindow(Shape, &MadeFor, Depth);
      if (Window != nullptr) break;
    }
  }
  if (Window == nullptr) {
    MadeFor = TPixelFormat{-1, -1};
    DepthBits = 0;
    Window = CreateSystemWindow(Shape, nullptr, 0);
  }
  if (Window == nullptr) return nullptr;
  if (!ApplyFullscreen(Window)) {
    const std::string Error = LastPlatformError();
    SDL_DestroyWindow(Window);
    SDL_SetError("%s", Error.c_str());
    return nullptr;
  }
  std::unique_ptr<TPlatformWindow> Result(
      new TPlatformWindow(NextWindowId.fetch_add(1), Info.ClassName, Info.Style));
  Result->Attach(Window, MadeFor, DepthBits);
  std::lock_guard Guard(LiveWindowsLock);
  LiveWindows[Result->Id()] = Result.get();
  return Result;
}

// Replaces Window's system window by one made for Format, keeping caption, place, size
// and state. The old one stays when the new one cannot be made.
bool RecreateForPixelFormat(TPlatformWindow &Window, const TPixelFormat &Format, int DepthBits) {
  SDL_Window *Old = Window.FWindow;
  TSystemWindowShape Shape;
  Shape.Caption = SDL_GetWindowTitle(Old);
  SDL_GetWindowPosition(Old, &Shape.X, &Shape.Y);
  SDL_GetWindowSize(Old, &Shape.Width, &Shape.Height);
  const uint32_t OldFlags = SDL_GetWindowFlags(Old);
  Shape.Flags = OldFlags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
  if ((OldFlags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
    Shape.Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  Shape.Flags |= (OldFlags & SDL_WINDOW_SHOWN) != 0 ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  SDL_Window *New = CreateSystemWindow(Shape, &Format, DepthBits);
  if (New == nullptr) return false;
  const bool Exclusive = (OldFlags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN;
  if (Exclusive && !ApplyFullscreen(New)) {
    const std::string Error = LastPlatformError();
    SDL_DestroyWindow(New);
    SDL_SetError("%s", Error.c_str());
    return false;
  }
  Window.Attach(New, Format, DepthBits);
  SDL_DestroyWindow(Old);
  return true;
}

void ShowWindow(TPlatformWindow *Window) {
  if (Window != nullptr) Window->Show();
}

TPlatformWindow *GetDC(TPlatformWindow *Window) { return Window; }

uint32_t DefWindowProc(TPlatformWindow *Window, TMessage &Message) { return 0; }

// The queue

bool PeekMessage(TQueuedMessage &Out) {
  SetQueueHints();
  while (Translated.empty()) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    SDL_Event Event;
    if (SDL_PollEvent(&Event) == 0) return false;
    TranslateEvent(Event, TranslatedSink());
  }
  Out = Translated.front();
  Translated.pop_front();
  return true;
}

bool WaitMessage(int TimeoutMilliseconds) {
  SetQueueHints();
  if (!Translated.empty()) return true;
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
  SDL_Event Event;
  const int Got = TimeoutMilliseconds < 0 ? SDL_WaitEvent(&Event) : SDL_WaitEventTimeout(&Event, TimeoutMilliseconds);
  if (Got == 0) return false;
  // The event's messages join the queue behind any taken before; an event that stands
  // for no message still ends the wait.
  TranslateEvent(Event, TranslatedSink());
  return true;
}

uint32_t DispatchMessage(TQueuedMessage &Queued) {
  struct TTicketGuard {
    uint32_t Ticket;
    ~TTicketGuard() {
      if (Ticket != 0) ReleasePostedString(Ticket);
    }
  } Guard{Queued.CarriesString ? Queued.Message.WParam : 0};
  TPlatformWindow *Window = TPlatformWindow::Find(Queued.WindowId);
  if (Window == nullptr) return 0;
  Queued.Message.Result = 0;
  Window->Deliver(Queued.Message);
  return Queued.Message.Result;
}

bool PostMessage(TPlatformWindow *Window, uint32_t Msg, uint32_t WParam, uint32_t LParam) {
  if (Window == nullptr) {
    SDL_SetError("Invalid window handle.");
    return false;
  }
  return PostEvent(Window, Msg, WParam, LParam, false);
}

bool PostStringMessage(TPlatformWindow *Window, uint32_t Msg, std::string Text, uint32_t LParam) {
  if (Window == nullptr) {
    SDL_SetError("Invalid window handle.");
    return false;
  }
  const uint32_t Ticket = HoldPostedString(std::move(Text));
  if (PostEvent(Window, Msg, Ticket, LParam, true)) return true;
  ReleasePostedString(Ticket);
  return false;
}

uint32_t HoldPostedString(std::string Text) {
  std::lock_guard Guard(PostedStringsLock);
  uint32_t Ticket = NextTicket++;
  if (Ticket == 0) Ticket = NextTicket++;  // 0 means "no string"
  PostedStrings[Ticket] = std::move(Text);
  return Ticket;
}

std::string TakePostedString(uint32_t Ticket) {
  std::lock_guard Guard(PostedStringsLock);
  auto Found = PostedStrings.find(Ticket);
  if (Found == PostedStrings.end()) return std::string();
  std::string Text = std::move(Found->second);
  PostedStrings.erase(Found);
  return Text;
}

void ReleasePostedString(uint32_t Ticket) {
  std::lock_guard Guard(PostedStringsLock);
  PostedStrings.erase(Ticket);
}

void PostQuitMessage() { PostEvent(nullptr, WM_QUIT, 0, 0, false); }

// Display

bool ChangeDisplaySettings(int Width, int Height, int ColorBits) {
  if (!EnsureVideo()) return false;
  if (Width <= 0 || Height <= 0) {
    SDL_SetError("Invalid display mode %dx%d.", Width, Height);
    return false;
  }
  SDL_DisplayMode Desktop;
  if (SDL_GetDesktopDisplayMode(0, &Desktop) != 0) return false;
  SDL_DisplayMode Mode{};
  if (ColorBits >= 24) Mode.format = SDL_PIXELFORMAT_RGB888;
  else if (ColorBits == 15) Mode.format = SDL_PIXELFORMAT_RGB555;
  else if (ColorBits >= 16) Mode.format = SDL_PIXELFORMAT_RGB565;
  else Mode.format = Desktop.format;
  Mode.w = Width;
  Mode.h = Height;
  // The switch itself happens when a fullscreen window is shown, where the system no longer
  // reports a failure: a display with no mode at least this large refuses it here.
  SDL_DisplayMode Closest;
  if (SDL_GetClosestDisplayMode(0, &Mode, &Closest) == nullptr) return false;
  FullscreenMode = Mode;
  return true;
}

void RestoreDisplaySettings() { FullscreenMode.reset(); }

bool GrantedDisplaySize(TDisplaySize &Size) {
  if (!FullscreenMode) return false;
  SDL_DisplayMode Granted;
  if (SDL_GetClosestDisplayMode(0, &*FullscreenMode, &Granted) == nullptr) return false;
  Size = TDisplaySize{Granted.w, Granted.h};
  return true;
}

bool GetDesktopDisplaySize(TDisplaySize &Size) {
  if (!EnsureVideo()) return false;
  SDL_DisplayMode Desktop;
  if (SDL_GetDesktopDisplayMode(0, &Desktop) != 0) return false;
  Size = TDisplaySize{Desktop.w, Desktop.h};
  return true;
}

std::vector<TDisplaySize> ListDisplaySizes() {
  std::vector<TDisplaySize> Sizes;
  QuietWaylandLog();
  const bool WasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!WasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Sizes;
  // SDL lists the modes largest first; the same size at other depths or rates comes once.
  const int Count = SDL_GetNumDisplayModes(0);
  for (int I = 0; I < Count; ++I) {
    SDL_DisplayMode Mode;
    if (SDL_GetDisplayMode(0, I, &Mode) != 0 || Mode.w <= 0 || Mode.h <= 0) continue;
    const TDisplaySize Size{Mode.w, Mode.h};
    if (std::find(Sizes.begin(), Sizes.end(), Size) == Sizes.end()) Sizes.push_back(Size);
  }
  if (!WasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Sizes;
}

void ShowCursor(bool Show) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(Show ? SDL_ENABLE : SDL_DISABLE);
}

// Rendering contexts

TRenderingContext::~TRenderingContext() {
  if (FContext != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(FContext));
}

std::unique_ptr<TRenderingContext> CreateRenderingContext(TPlatformWindow *DC, int ColorBits, int StencilBits) {
  if (DC == nullptr) {
    SDL_SetError("Invalid device context.");
    return nullptr;
  }
  if (!kgl::LoadOpenGL()) return nullptr;
  if (ColorBits < 0 || StencilBits < 0) {
    SDL_SetError("Invalid pixel format: %d colour bits, %d stencil bits.", ColorBits, StencilBits);
    return nullptr;
  }
  const TPixelFormat Wanted{ColorBits, StencilBits};
  SDL_Window *PreviousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext PreviousContext = SDL_GL_GetCurrentContext();
  SDL_GLContext Context = nullptr;
  for (const int DepthBits : {32, 24}) {
    const bool Fits = DC->MadeFor() == Wanted && DC->MadeWithDepth() == DepthBits;
    if (!Fits && !RecreateForPixelFormat(*DC, Wanted, DepthBits)) continue;
    SetGLAttributes(Wanted, DepthBits);
    Context = SDL_GL_CreateContext(DC->SystemWindow());
    if (Context != nullptr) break;
  }
  if (Context == nullptr) return nullptr;
  std::unique_ptr<TRenderingContext> Result(new TRenderingContext(DC, Context));
  // SDL makes a new context current; read what was granted, then put back what was current.
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &Result->FStencilBits);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &Result->FDepthBits);
  int Red = 0, Green = 0, Blue = 0;
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &Red);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &Green);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &Blue);
  Result->FColorBits = Red + Green + Blue;
  if (PreviousContext != nullptr && PreviousWindow != nullptr) SDL_GL_MakeCurrent(PreviousWindow, PreviousContext);
  else SDL_GL_MakeCurrent(DC->SystemWindow(), nullptr);
  return Result;
}

void DestroyRenderingContext(std::unique_ptr<TRenderingContext> RC) {
  if (!RC) throw EPlatformError("DestroyRenderingContext: wglDeleteContext failed");
  RC.reset();
}

bool MakeCurrent(TPlatformWindow *DC, TRenderingContext *RC) {
  if (RC == nullptr) return SDL_GL_MakeCurrent(DC != nullptr ? DC->SystemWindow() : nullptr, nullptr) == 0;
  if (DC == nullptr) {
    SDL_SetError("Invalid device context.");
    return false;
  }
  return SDL_GL_MakeCurrent(DC->SystemWindow(), static_cast<SDL_GLContext>(RC->SystemContext())) == 0;
}

bool SwapBuffers(TPlatformWindow *DC) {
  if (DC == nullptr) {
    SDL_SetError("Invalid device context.");
    return false;
  }
  SDL_GL_SwapWindow(DC->SystemWindow());
  return true;
}
