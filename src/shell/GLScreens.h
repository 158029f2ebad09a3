// TGLScreen: one top-level window with an OpenGL rendering context, and the program's
// message loop, which is also its frame loop.
//
// The screen draws nothing itself. A descendant fills the hooks: AfterCreateWindow makes
// the context current and builds what draws, Idle draws a frame whenever no message is
// waiting, BeforeDestroyWindow tears down while the context still exists.
//
// Messages reach handler methods chosen by message number: each class has a static
// TMessageTable whose Parent is its base class's table; a number found in none of them
// goes to DefaultHandler. A descendant that handles messages of its own overrides
// MessageTable() and gives a static StaticMessageTable():
//
//   const TMessageTable &TMyScreen::StaticMessageTable() {
//     static const TMessageTable Table{&TGLScreen::StaticMessageTable(),
//                                      {{WM_KEYDOWN, MessageHandler(&TMyScreen::WMKeyDown)}}};
//     return Table;
//   }
//
// C++ calls no override from a base-class destructor: a descendant that overrides
// BeforeDestroyWindow or DestroyContext must call DestroyScreenWindow() in its own
// destructor so that its hooks run. The window class name is built from ClassName()
// (ClassInfo()), so a descendant overrides ClassInfo() to get its own name there.
//
// The window layer's own functions take the screen's handles: PostMessage(Handle(), ...),
// PostStringMessage, MakeCurrent(DC(), RC()), SwapBuffers(DC()).
//
// Main thread only.
#pragma once

#include "platform/Component.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TGLScreen;

using TMessageHandler = std::function<void(TGLScreen &Screen, TMessage &Message)>;

// Handler methods by message number for one class; Parent is the base class's table.
struct TMessageTable {
  const TMessageTable *Parent = nullptr;
  std::map<uint32_t, TMessageHandler> Handlers;

  // The handler for Msg in this class or, failing that, its nearest ancestor; nullptr when none.
  const TMessageHandler *Find(uint32_t Msg) const;
};

// Wraps a handler method of a TGLScreen descendant for its TMessageTable.
template <class Screen>
TMessageHandler MessageHandler(void (Screen::*Method)(TMessage &Message)) {
  return [Method](TGLScreen &Target, TMessage &Message) { (static_cast<Screen &>(Target).*Method)(Message); };
}

// The window-class record that CreateParams fills.
enum class TWindowCursor { None, Arrow };
struct TGLWindowClass {
  uint32_t Style = 0;  // CS_ flags
  TWindowCursor Cursor = TWindowCursor::None;
  std::string ClassName;
};

// What a window is created with; CreateParams fills it.
struct TGLCreateParams {
  std::string Caption;
  uint32_t Style = 0;    // WS_ flags
  uint32_t ExStyle = 0;  // WS_EX_ flags
  int X = 0;             // pixels from the top-left corner of the screen
  int Y = 0;
  int Width = 0;         // size in pixels
  int Height = 0;
  TPlatformWindow *WndParent = nullptr;
  void *Param = nullptr;
  bool DesktopFullscreen = false;  // covers the display in its current mode (no mode switch)
  TGLWindowClass WindowClass;
};

class TGLScreen : public TComponent {
 public:
  explicit TGLScreen(TComponent *AOwner = nullptr);
  ~TGLScreen() override;  // DestroyScreenWindow (with this class's hooks only, see above)

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();
  virtual const TMessageTable &MessageTable() const { return StaticMessageTable(); }
  static const TMessageTable &StaticMessageTable();

  // Registers the window class, creates window, DC and RC, then AfterCreateWindow. Does
  // nothing while a window exists. The window is not shown. A failure raises
  // EPlatformError (or what a hook raised); a failure before the window exists leaves the
  // class unregistered, a later one leaves the steps already done in place for
  // DestroyScreenWindow.
  void CreateScreenWindow();
  // BeforeDestroyWindow, then RC, DC and window go and the class is unregistered.
  // Does nothing when there is no window.
  void DestroyScreenWindow();
  bool HandleAllocated() const { return FHandle != nullptr; }
  // Shows the window and takes messages one at a time until Terminated, calling Idle
  // whenever none is waiting (unless IdleWait asks to wait for one). Returns with the
  // window still alive.
  void Run();

  // Finds the handler for Message.Msg in MessageTable() and its ancestors, else DefaultHandler.
  void Dispatch(TMessage &Message);
  // Messages no handler takes: with a window, DefWindowProc's answer becomes Result;
  // without one nothing happens.
  virtual void DefaultHandler(TMessage &Message);
  // What the window's procedure calls: WndProc.
  void MainWndProc(TMessage &Message);

  bool Terminated() const { return FTerminated; }
  TPlatformWindow *Handle() const { return FHandle.get(); }  // nullptr: no window
  TPlatformWindow *DC() const { return FDC; }                // nullptr: no window
  TRenderingContext *RC() const { return FRC.get(); }        // nullptr: no context
  // The class name the live window was registered under; empty without a window.
  const std::string &WindowClassName() const { return FWindowClassName; }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Store only: a window that exists keeps its size.
  void SetWidth(int Value) { FWidth = Value; }
  void SetHeight(int Value) { FHeight = Value; }
  int ColorBits() const { return FColorBits; }
  int StencilBits() const { return FStencilBits; }
  // A new value rebuilds a live window (destroy, store, create, show); without a window
  // the value is only stored; the same value does nothing.
  void SetColorBits(int Value);
  void SetStencilBits(int Value);

  // Hooks, in this order. WndProc is public so that tests and callers can hand the
  // screen a message directly.
  virtual void CreateParams(TGLCreateParams &Params);
  // A context for DC with ColorBits and StencilBits; when StencilBits cannot be had,
  // StencilBits becomes 0 and one more attempt is made. nullptr on failure.
  virtual std::unique_ptr<TRenderingContext> CreateContext();
  virtual void DestroyContext();
  // Stores the client size; descendants add their viewport after calling it.
  virtual void Resize(int AWidth, int AHeight);
  virtual void WndProc(TMessage &Message);
  virtual void AfterCreateWindow() {}
  virtual void BeforeCreateWindow() {}
  virtual void BeforeDestroyWindow() {}
  virtual void Idle() {}
  // Asked whenever no message is waiting, before Idle: 0 runs Idle now; a positive number
  // waits that many milliseconds for a message first (then asks again), a negative one
  // waits for a message however long it takes. The base class never waits.
  virtual int IdleWait() { return 0; }

 protected:
  // Handlers; descendants may call them from their own.
  void WMPaint(TMessage &Message);  // draws nothing
  void WMSize(TMessage &Message);   // DefaultHandler, then Resize(low word, high word)
  void WMClose(TMessage &Message);  // Terminated; the window stays

  bool FTerminated = false;  // never reset

 private:
  // Window before context, so that the context is destroyed first.
  std::unique_ptr<TPlatformWindow> FHandle;
  TPlatformWindow *FDC = nullptr;  // the window's drawable; not owned
  std::unique_ptr<TRenderingContext> FRC;
  std::string FWindowClassName;
  int FStencilBits = 0;
  int FHeight = 0;
  int FWidth = 0;
  int FColorBits = 0;
};
