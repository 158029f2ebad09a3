/*
 * Runs one top-level OpenGL window. CreateScreenWindow registers a window class unique to this
 * screen, creates the window, takes its drawable, makes a rendering context and then calls
 * AfterCreateWindow; DestroyScreenWindow undoes those steps in reverse order. Run is both the
 * message loop and the frame loop, calling Idle whenever the queue is empty. Each message from the
 * window passes through MainWndProc, WndProc and Dispatch, which looks its number up through the
 * chain of message tables and otherwise falls back to DefaultHandler. Changing the colour or
 * stencil bits of a live window rebuilds it.
 */
#include "shell/GLScreens.h"

#include "sim/Exceptions.h"

#include <cstdio>
#include <utility>

// Walks from this table up through Parent, so a class's own entry for a number shadows its
// ancestors' entries; the base table's null Parent ends the search.
const TMessageHandler *TMessageTable::Find(uint32_t Msg) const {
  for (const TMessageTable *Table = this; Table != nullptr; Table = Table->Parent) {
    auto Found = Table->Handlers.find(Msg);
    if (Found != Table->Handlers.end()) return &Found->second;
  }
  return nullptr;
}

TGLScreen::TGLScreen(TComponent *AOwner) : TComponent(AOwner) {}

TGLScreen::~TGLScreen() {
  // Nothing of this class's own teardown throws; an override cannot run here, and an
  // exception must not leave a destructor.
  try {
    DestroyScreenWindow();
  } catch (const std::exception &E) {
    std::fprintf(stderr, "%s\n", E.what());
  }
}

const TClassInfo &TGLScreen::StaticClassInfo() {
  static const TClassInfo Info{"TGLScreen", &TComponent::StaticClassInfo(), {}, {}};
  return Info;
}

const TMessageTable &TGLScreen::StaticMessageTable() {
  static const TMessageTable Table{nullptr,
                                   {{WM_PAINT, MessageHandler(&TGLScreen::WMPaint)},
                                    {WM_SIZE, MessageHandler(&TGLScreen::WMSize)},
                                    {WM_CLOSE, MessageHandler(&TGLScreen::WMClose)}}};
  return Table;
}

void TGLScreen::CreateParams(TGLCreateParams &Params) {
  // Starts from defaults so nothing from an earlier call carries over; the size comes from the
  // stored FWidth and FHeight.
  Params = TGLCreateParams();
  Params.Caption.clear();
  Params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  Params.ExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
  Params.Width = FWidth;
  Params.Height = FHeight;
  Params.WindowClass.Style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  Params.WindowClass.Cursor = TWindowCursor::Arrow;
}

void TGLScreen::CreateScreenWindow() {
  if (FHandle) return;
  TGLCreateParams Params;
  CreateParams(Params);

  // Class name and address, so that two screens never share a class.
  const std::string ClassName =
      Format("%s%08X", this->ClassName().c_str(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
  Params.WindowClass.ClassName = ClassName;
  // Nothing has been created yet, so a failed registration leaves nothing to undo.
  if (!RegisterWindowClass(ClassName)) RaiseLastPlatformError();
  FWindowClassName = ClassName;

  try {
    BeforeCreateWindow();

    TWindowCreateInfo Info;
    Info.ClassName = ClassName;
    Info.Caption = Params.Caption;
    Info.Style = Params.Style;
    Info.ExStyle = Params.ExStyle;
    Info.X = Params.X;
    Info.Y = Params.Y;
    Info.Width = Params.Width;
    Info.Height = Params.Height;
    Info.PixelFormat = TPixelFormat{FColorBits, FStencilBits};
    Info.DesktopFullscreen = Params.DesktopFullscreen;
    FHandle = CreatePlatformWindow(Info);
    if (!FHandle) RaiseLastPlatformError();
  } catch (...) {
    // Without a window nothing would unregister the class, and a later attempt (a window
    // instead of a refused fullscreen one) could not register it again.
    UnregisterWindowClass(ClassName);
    FWindowClassName.clear();
    throw;
  }

  // Only from here on can messages reach the handlers; a failure below leaves the window and class
  // in place for DestroyScreenWindow.
  FHandle->SetProcedure([this](TMessage &Message) { MainWndProc(Message); });

  FDC = GetDC(FHandle.get());
  if (FDC == nullptr) RaiseLastPlatformError();

  FRC = CreateContext();
  if (!FRC) RaiseLastPlatformError();

  AfterCreateWindow();
}

void TGLScreen::DestroyScreenWindow() {
  if (!FHandle) return;
  BeforeDestroyWindow();
  // A window whose context could not be made has none to delete.
  if (FRC) DestroyContext();
  FRC.reset();
  FDC = nullptr;
  FHandle.reset();
  // The class goes only after the window that uses it; clearing the name lets a later create
  // register it afresh.
  UnregisterWindowClass(FWindowClassName);
  FWindowClassName.clear();
}

std::unique_ptr<TRenderingContext> TGLScreen::CreateContext() {
  std::unique_ptr<TRenderingContext> Context = CreateRenderingContext(FDC, FColorBits, FStencilBits);
  // With FStencilBits 8 and a refused context, FStencilBits becomes 0 and stays so for later
  // rebuilds; if the second attempt also fails, nullptr is returned and CreateScreenWindow raises.
  if (!Context && FStencilBits != 0) {
    // The stencil buffer is an extra: go on without one rather than without a window.
    FStencilBits = 0;
    Context = CreateRenderingContext(FDC, FColorBits, FStencilBits);
  }
  return Context;
}

void TGLScreen::DestroyContext() { DestroyRenderingContext(std::move(FRC)); }

void TGLScreen::Resize(int AWidth, int AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
}

void TGLScreen::WndProc(TMessage &Message) { Dispatch(Message); }

void TGLScreen::MainWndProc(TMessage &Message) { WndProc(Message); }

void TGLScreen::Dispatch(TMessage &Message) {
  // The handler receives the screen itself; the wrapper made by MessageHandler casts it to the
  // class its method belongs to.
  if (const TMessageHandler *Handler = MessageTable().Find(Message.Msg)) (*Handler)(*this, Message);
  else DefaultHandler(Message);
}

void TGLScreen::DefaultHandler(TMessage &Message) {
  if (FHandle) Message.Result = DefWindowProc(FHandle.get(), Message);
}

void TGLScreen::WMPaint(TMessage &Message) {}

void TGLScreen::WMSize(TMessage &Message) {
  DefaultHandler(Message);
  // An LParam of 0x01E00280 gives a width of 640 and a height of 480.
  Resize(static_cast<int>(LoWord(Message.LParam)), static_cast<int>(HiWord(Message.LParam)));
}

void TGLScreen::WMClose(TMessage &Message) { FTerminated = true; }

void TGLScreen::Run() {
  ShowWindow(FHandle.get());
  while (!FTerminated) {
    TQueuedMessage Queued;
    if (!PeekMessage(Queued)) {
      // A frame is drawn only once the queue is empty, so a flood of messages delays frames rather
      // than input.
      const int Wait = IdleWait();
      if (Wait == 0)
        Idle();
      else
        WaitMessage(Wait);
      continue;
    }
    // WM_QUIT is not dispatched; the loop ends with the window still alive.
    if (Queued.Message.Msg == WM_QUIT) {
      FTerminated = true;
      continue;
    }
    DispatchMessage(Queued);
  }
}

void TGLScreen::SetColorBits(int Value) {
  if (Value == FColorBits) return;
  if (FHandle) {
    // The window is destroyed before the value is stored because CreateScreenWindow does nothing
    // while a window exists, and the new value is read when the context is made; the rebuilt
    // window stays hidden until it is shown below.
    DestroyScreenWindow();
    FColorBits = Value;
    CreateScreenWindow();
    ShowWindow(FHandle.get());
  } else {
    FColorBits = Value;
  }
}

void TGLScreen::SetStencilBits(int Value) {
  if (Value == FStencilBits) return;
  if (FHandle) {
    DestroyScreenWindow();
    FStencilBits = Value;
    CreateScreenWindow();
    ShowWindow(FHandle.get());
  } else {
    FStencilBits = Value;
  }
}
