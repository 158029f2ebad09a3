// Windows in a real (virtual) X server: system events as messages, posted messages and
// their strings, rendering contexts and the OpenGL binding.
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One dequeued message, reduced to the fields the tests compare. The defaulted == lets EXPECT_EQ
// compare whole vectors of them.
struct TReceived {
  uint32_t WindowId;
  uint32_t Msg;
  uint32_t WParam;
  uint32_t LParam;
  bool operator==(const TReceived &) const = default;
};

// Prints codes in hex so that failure output shows message numbers and lParam bits in the form the
// Windows headers use.
std::ostream &operator<<(std::ostream &Out, const TReceived &R) {
  return Out << "{window " << R.WindowId << ", msg $" << std::hex << R.Msg << ", wparam $" << R.WParam
             << ", lparam $" << R.LParam << std::dec << "}";
}

// Takes every waiting message off the queue.
std::vector<TReceived> Drain() {
  std::vector<TReceived> Result;
  TQueuedMessage Queued;
  // PeekMessage removes one message per call and returns false once the queue is empty, which ends
  // the loop.
  while (PeekMessage(Queued)) {
    Result.push_back({Queued.WindowId, Queued.Message.Msg, Queued.Message.WParam, Queued.Message.LParam});
    // A string-carrying message holds a ticket in WParam. Releasing it here keeps strings that no
    // test takes from staying held.
    if (Queued.CarriesString) ReleasePostedString(Queued.Message.WParam);
  }
  return Result;
}

class WindowTest : public testing::Test {
 protected:
  // Each test starts with a registered class and a 160x120 window for 32-bit colour without
  // stencil. Drain throws away whatever creating the window queued, so a case sees only its own
  // messages.
  void SetUp() override {
    ASSERT_TRUE(RegisterWindowClass(ClassName));
    Window = MakeWindow(TPixelFormat{32, 0});
    ASSERT_NE(Window, nullptr) << LastPlatformError();
    Drain();
  }
  // The window goes before its class is unregistered. The queue is drained in between, so messages
  // about it cannot reach the next test.
  void TearDown() override {
    Window.reset();
    Drain();
    UnregisterWindowClass(ClassName);
  }
  std::unique_ptr<TPlatformWindow> MakeWindow(const TPixelFormat &Format) {
    TWindowCreateInfo Info;
    Info.ClassName = ClassName;
    Info.Caption = "WindowTest";
    Info.Width = 160;
    Info.Height = 120;
    Info.PixelFormat = Format;
    return CreatePlatformWindow(Info);
  }
  // SDL_PushEvent returns 1 when the event was queued; otherwise SDL_GetError tells why.
  void Push(SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1) << SDL_GetError(); }

  const std::string ClassName = "TWindowTestClass";
  std::unique_ptr<TPlatformWindow> Window;
};

// Builds a key event as SDL delivers it. The pressed state follows the event type, and repeat
// marks an auto-repeated press.
SDL_Event KeyEvent(uint32_t Type, uint32_t WindowId, SDL_Keycode Key, SDL_Scancode Scan, bool Repeat = false) {
  SDL_Event Event{};
  Event.type = Type;
  Event.key.windowID = WindowId;
  Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  Event.key.repeat = Repeat ? 1 : 0;
  Event.key.keysym.sym = Key;
  Event.key.keysym.scancode = Scan;
  return Event;
}

SDL_Event TextEvent(uint32_t WindowId, const char *Text) {
  SDL_Event Event{};
  Event.type = SDL_TEXTINPUT;
  Event.text.windowID = WindowId;
  // Copies at most one byte less than the buffer, so the zeroed last byte always ends the text.
  // Text that is too long is cut rather than overrunning the buffer.
  std::strncpy(Event.text.text, Text, sizeof(Event.text.text) - 1);
  return Event;
}

SDL_Event WindowEvent(uint32_t WindowId, uint8_t Kind) {
  SDL_Event Event{};
  Event.type = SDL_WINDOWEVENT;
  Event.window.windowID = WindowId;
  Event.window.event = Kind;
  return Event;
}

// Sys is the id SDL puts in events, and Id is the one messages carry. Key presses and releases
// become WM_KEYDOWN and WM_KEYUP with a virtual-key code. Backspace, Tab, Return, keypad Enter and
// Escape also give a WM_CHAR on press. Letters do not; their characters arrive as text input, one
// WM_CHAR for each Windows-1252 byte. Events for another window id, and keys without a virtual-key
// code, give nothing. SDL_QUIT becomes WM_CLOSE.
TEST_F(WindowTest, SystemEventsBecomeWindowsMessages) {
  const uint32_t Sys = Window->SystemId();
  const uint32_t Id = Window->Id();
  struct TCase {
    const char *Name;
    SDL_Event Event;
    std::vector<TReceived> Expected;
  };
  const std::vector<TCase> Cases = {
      {"cursor left down", KeyEvent(SDL_KEYDOWN, Sys, SDLK_LEFT, SDL_SCANCODE_LEFT), {{Id, WM_KEYDOWN, VK_LEFT, 1}}},
      {"cursor left up", KeyEvent(SDL_KEYUP, Sys, SDLK_LEFT, SDL_SCANCODE_LEFT),
       {{Id, WM_KEYUP, VK_LEFT, 0xC0000001u}}},
      {"auto-repeat", KeyEvent(SDL_KEYDOWN, Sys, SDLK_a, SDL_SCANCODE_A, true), {{Id, WM_KEYDOWN, 'A', 0x40000001u}}},
      {"letter key gives no character by itself", KeyEvent(SDL_KEYDOWN, Sys, SDLK_c, SDL_SCANCODE_C),
       {{Id, WM_KEYDOWN, 'C', 1}}},
      {"backspace", KeyEvent(SDL_KEYDOWN, Sys, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
       {{Id, WM_KEYDOWN, VK_BACK, 1}, {Id, WM_CHAR, 8, 1}}},
      {"tab", KeyEvent(SDL_KEYDOWN, Sys, SDLK_TAB, SDL_SCANCODE_TAB), {{Id, WM_KEYDOWN, VK_TAB, 1}, {Id, WM_CHAR, 9, 1}}},
      {"return", KeyEvent(SDL_KEYDOWN, Sys, SDLK_RETURN, SDL_SCANCODE_RETURN),
       {{Id, WM_KEYDOWN, VK_RETURN, 1}, {Id, WM_CHAR, 13, 1}}},
      {"keypad enter", KeyEvent(SDL_KEYDOWN, Sys, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER),
       {{Id, WM_KEYDOWN, VK_RETURN, 1}, {Id, WM_CHAR, 13, 1}}},
      {"escape", KeyEvent(SDL_KEYDOWN, Sys, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE),
       {{Id, WM_KEYDOWN, VK_ESCAPE, 1}, {Id, WM_CHAR, 27, 1}}},
      {"escape released gives no character", KeyEvent(SDL_KEYUP, Sys, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE),
       {{Id, WM_KEYUP, VK_ESCAPE, 0xC0000001u}}},
      {"typed text, one message a character", TextEvent(Sys, "c\xC3\xA9\xE2\x82\xAC"),
       {{Id, WM_CHAR, 'c', 1}, {Id, WM_CHAR, 0xE9, 1}, {Id, WM_CHAR, 0x80, 1}}},
      {"text without a Windows-1252 byte", TextEvent(Sys, "\xE4\xB8\xAD"), {}},
      {"exposed", WindowEvent(Sys, SDL_WINDOWEVENT_EXPOSED), {{Id, WM_PAINT, 0, 0}}},
      {"close button", WindowEvent(Sys, SDL_WINDOWEVENT_CLOSE), {{Id, WM_CLOSE, 0, 0}}},
      {"quit request", [] { SDL_Event E{}; E.type = SDL_QUIT; return E; }(), {{Id, WM_CLOSE, 0, 0}}},
      {"key for no window of ours", KeyEvent(SDL_KEYDOWN, Sys + 1000, SDLK_a, SDL_SCANCODE_A), {}},
      {"key without a virtual-key code", KeyEvent(SDL_KEYDOWN, Sys, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), {}},
  };
  // Each event is pushed and the queue drained before the next, so a case is judged only on the
  // messages its own event caused.
  for (const TCase &Case : Cases) {
    Push(Case.Event);
    EXPECT_EQ(Drain(), Case.Expected) << Case.Name;
  }
}

// The size-changed event is built with no width or height, yet WM_SIZE carries 160 and 120 packed
// by MakeLong. So the size is read from the window's drawable size, not from the event.
TEST_F(WindowTest, SizeChangeReportsTheDrawableSize) {
  int Width = 0, Height = 0;
  Window->GetClientSize(Width, Height);
  EXPECT_EQ(Width, 160);
  EXPECT_EQ(Height, 120);
  Push(WindowEvent(Window->SystemId(), SDL_WINDOWEVENT_SIZE_CHANGED));
  EXPECT_EQ(Drain(), (std::vector<TReceived>{{Window->Id(), WM_SIZE, SIZE_RESTORED, MakeLong(160, 120)}}));
}

// The Escape press yields WM_KEYDOWN and WM_CHAR, and then comes the posted message. Three calls
// take three messages and a fourth finds none. SDL events and posted messages come out in the
// order they were queued.
TEST_F(WindowTest, OneMessageIsTakenPerCall) {
  Push(KeyEvent(SDL_KEYDOWN, Window->SystemId(), SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  ASSERT_TRUE(PostMessage(Window.get(), WM_USER + 1, 0, 0));
  TQueuedMessage First, Second, Third, None;
  ASSERT_TRUE(PeekMessage(First));
  ASSERT_TRUE(PeekMessage(Second));
  ASSERT_TRUE(PeekMessage(Third));
  EXPECT_FALSE(PeekMessage(None));
  EXPECT_EQ(First.Message.Msg, WM_KEYDOWN);
  EXPECT_EQ(Second.Message.Msg, WM_CHAR);
  EXPECT_EQ(Third.Message.Msg, WM_USER + 1);  // in the order things happened
}

// The procedure sees the posted values unchanged, including a full 32-bit LParam, with Result set
// to 0. DispatchMessage returns whatever Result the procedure left. PostQuitMessage queues WM_QUIT
// for no window, with id 0.
TEST_F(WindowTest, PostedMessagesReachTheProcedure) {
  std::vector<TMessage> Seen;
  Window->SetProcedure([&](TMessage &Message) {
    Seen.push_back(Message);
    Message.Result = 42;
  });
  ASSERT_TRUE(PostMessage(Window.get(), WM_USER + 5, 7, 0xFFFFFFFFu));
  TQueuedMessage Queued;
  ASSERT_TRUE(PeekMessage(Queued));
  EXPECT_EQ(Queued.WindowId, Window->Id());
  EXPECT_FALSE(Queued.CarriesString);
  EXPECT_EQ(DispatchMessage(Queued), 42u);
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Msg, WM_USER + 5);
  EXPECT_EQ(Seen[0].WParam, 7u);
  EXPECT_EQ(Seen[0].LParam, 0xFFFFFFFFu);
  EXPECT_EQ(Seen[0].Result, 0u);  // 0 on entry

  PostQuitMessage();
  ASSERT_TRUE(PeekMessage(Queued));
  EXPECT_EQ(Queued.Message.Msg, WM_QUIT);
  EXPECT_EQ(Queued.WindowId, 0u);
}

// The ticket in WParam is good for one take during the dispatch, so a second take in the same
// handler gets "".
TEST_F(WindowTest, PostedStringPassesToTheHandlerOnce) {
  std::vector<std::string> Taken;
  Window->SetProcedure([&](TMessage &Message) {
    if (Message.Msg == WM_USER + 2) {
      Taken.push_back(TakePostedString(Message.WParam));
      Taken.push_back(TakePostedString(Message.WParam));  // already handed over
    }
  });
  ASSERT_TRUE(PostStringMessage(Window.get(), WM_USER + 2, "/usr/lib/libGLdriver.so"));
  TQueuedMessage Queued;
  ASSERT_TRUE(PeekMessage(Queued));
  EXPECT_TRUE(Queued.CarriesString);
  DispatchMessage(Queued);
  EXPECT_EQ(Taken, (std::vector<std::string>{"/usr/lib/libGLdriver.so", ""}));

  // A string the handler leaves is freed when the dispatch returns.
  ASSERT_TRUE(PostStringMessage(Window.get(), WM_USER + 3, "left behind"));
  ASSERT_TRUE(PeekMessage(Queued));
  const uint32_t Ticket = Queued.Message.WParam;
  DispatchMessage(Queued);
  EXPECT_EQ(TakePostedString(Ticket), "");
}

// Destroying the window leaves its queued message in place. Dispatching it returns 0 without
// calling the old procedure and frees its string. After that, posting to the destroyed window's
// pointer or to nullptr fails and queues nothing.
TEST_F(WindowTest, MessagesForAWindowThatIsGoneAreDropped) {
  bool Called = false;
  Window->SetProcedure([&](TMessage &) { Called = true; });
  ASSERT_TRUE(PostStringMessage(Window.get(), WM_USER + 2, "orphan"));
  TPlatformWindow *Gone = Window.get();
  Window.reset();
  TQueuedMessage Queued;
  ASSERT_TRUE(PeekMessage(Queued));
  const uint32_t Ticket = Queued.Message.WParam;
  EXPECT_EQ(DispatchMessage(Queued), 0u);
  EXPECT_FALSE(Called);
  EXPECT_EQ(TakePostedString(Ticket), "");
  EXPECT_FALSE(PostMessage(Gone, WM_CLOSE, 0, 0));
  EXPECT_FALSE(PostStringMessage(Gone, WM_USER + 2, "never queued"));
  EXPECT_FALSE(PostMessage(nullptr, WM_CLOSE, 0, 0));
  EXPECT_TRUE(Drain().empty());
}

// A procedure may destroy its own window (the game rebuilds its window from a message
// handler) and still use what it holds afterwards: under AddressSanitizer, a procedure
// that died with its window would be a use after free here.
TEST_F(WindowTest, AProcedureMayDestroyItsOwnWindow) {
  // The lambda keeps its own copy of Payload. Once Payload.reset() drops the local one, the
  // procedure is the only owner, so Watch expiring shows exactly when the procedure object itself
  // is destroyed.
  auto Payload = std::make_shared<std::string>(200, 'k');  // held only by the procedure
  const std::weak_ptr<std::string> Watch = Payload;
  bool PayloadLived = false;
  std::string Read;
  Window->SetProcedure([this, Payload, &Watch, &PayloadLived, &Read](TMessage &Message) {
    // Destroys the window, and with it the window's reference to this procedure, while the
    // procedure is still running.
    Window.reset();
    PayloadLived = !Watch.expired();
    Read = *Payload;
    Message.Result = 7;
  });
  Payload.reset();
  ASSERT_TRUE(PostMessage(Window.get(), WM_USER + 9, 0, 0));
  TQueuedMessage Queued;
  ASSERT_TRUE(PeekMessage(Queued));
  // The Result set after the window was gone still comes back from the dispatch.
  EXPECT_EQ(DispatchMessage(Queued), 7u);
  EXPECT_EQ(Window, nullptr);
  EXPECT_TRUE(PayloadLived) << "the procedure was destroyed while it ran";
  EXPECT_EQ(Read, std::string(200, 'k'));
  EXPECT_TRUE(Watch.expired()) << "and is freed once it has returned";
}

// Deliver with no procedure leaves Result at 0, and WM_CLOSE does not destroy the window: Find
// still finds it by Id.
TEST_F(WindowTest, UnhandledMessagesGetZeroAndTheWindowStays) {
  TMessage Close{WM_CLOSE, 0, 0, 0};
  Window->Deliver(Close);  // no procedure: the default answer
  EXPECT_EQ(Close.Result, 0u);
  EXPECT_NE(TPlatformWindow::Find(Window->Id()), nullptr);
}

// Rendering contexts

TEST_F(WindowTest, ContextHasTheFormatAskedForAndIsNotMadeCurrent) {
  struct TCase {
    int ColorBits, StencilBits;
  };
  // For each format: stencil at least what was asked, depth at least 24, and colour at least 24
  // bits when 24 or more were asked, else at least 16. Creating the context does not make it
  // current. MadeFor records the format the window now serves.
  for (const TCase Case : {TCase{32, 0}, TCase{16, 0}, TCase{24, 8}, TCase{32, 8}}) {
    std::unique_ptr<TRenderingContext> RC = CreateRenderingContext(Window.get(), Case.ColorBits, Case.StencilBits);
    ASSERT_NE(RC, nullptr) << Case.ColorBits << "/" << Case.StencilBits << ": " << LastPlatformError();
    EXPECT_GE(RC->StencilBits(), Case.StencilBits);
    EXPECT_GE(RC->DepthBits(), 24);
    EXPECT_GE(RC->ColorBits(), Case.ColorBits >= 24 ? 24 : 16);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(Window->MadeFor(), (TPixelFormat{Case.ColorBits, Case.StencilBits}));
    DestroyRenderingContext(std::move(RC));
  }
}

TEST_F(WindowTest, FormatsThatCannotBeHadFail) {
  // Stencil 200, a negative stencil or a negative colour depth all fail with a message. The same
  // window then still gives a context for 32/0, and a null window gives nullptr.
  for (const TPixelFormat Format : {TPixelFormat{32, 200}, TPixelFormat{32, -1}, TPixelFormat{-8, 0}}) {
    EXPECT_EQ(CreateRenderingContext(Window.get(), Format.ColorBits, Format.StencilBits), nullptr)
        << Format.ColorBits << "/" << Format.StencilBits;
    EXPECT_FALSE(LastPlatformError().empty());
  }
  // The window is still good for a format that can be had.
  EXPECT_NE(CreateRenderingContext(Window.get(), 32, 0), nullptr) << LastPlatformError();
  EXPECT_EQ(CreateRenderingContext(nullptr, 32, 0), nullptr);
}

// A window asked for with an impossible format still opens. Only the context for that format
// fails, and a possible format works on it.
TEST_F(WindowTest, WindowMadeForAnImpossibleFormatStillOpens) {
  std::unique_ptr<TPlatformWindow> Other = MakeWindow(TPixelFormat{32, 200});
  ASSERT_NE(Other, nullptr) << LastPlatformError();
  EXPECT_EQ(CreateRenderingContext(Other.get(), 32, 200), nullptr);
  EXPECT_NE(CreateRenderingContext(Other.get(), 32, 0), nullptr) << LastPlatformError();
}

// Passing nullptr throws EPlatformError with exactly this text, rather than failing silently.
TEST_F(WindowTest, DestroyingNoContextIsAnError) {
  try {
    DestroyRenderingContext(nullptr);
    FAIL() << "no error";
  } catch (const EPlatformError &E) {
    EXPECT_STREQ(E.what(), "DestroyRenderingContext: wglDeleteContext failed");
  }
}

// The clear is read back inside the 160x120 window at (10,10): red is full and green 0.
// MakeCurrent(nullptr, nullptr) then leaves SDL with no current context.
TEST_F(WindowTest, ContextDrawsIntoTheWindow) {
  std::unique_ptr<TRenderingContext> RC = CreateRenderingContext(Window.get(), 32, 0);
  ASSERT_NE(RC, nullptr) << LastPlatformError();
  ASSERT_TRUE(MakeCurrent(Window.get(), RC.get())) << LastPlatformError();
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char Pixel[4] = {0, 0, 0, 0};
  glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);
  EXPECT_EQ(Pixel[0], 255);
  EXPECT_EQ(Pixel[1], 0);
  EXPECT_TRUE(SwapBuffers(Window.get()));
  EXPECT_TRUE(MakeCurrent(nullptr, nullptr));
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// The OpenGL binding

bool NamesWord(const std::string &List, const std::string &Word) {
  // Splits on whitespace and compares whole words, so a prefix or part of a name never counts as
  // listed.
  std::istringstream Words(List);
  std::string Each;
  while (Words >> Each)
    if (Each == Word) return true;
  return false;
}

// ReadExtensions with no current context leaves ARB_multitexture false. After MakeCurrent, it
// follows GL_EXTENSIONS. HasExtension matches only a whole listed name, so a prefix, a name
// without its GL_ prefix, a trailing space, "", an unknown name and nullptr all give false.
TEST_F(WindowTest, MultitextureFlagFollowsTheExtensionString) {
  std::unique_ptr<TRenderingContext> RC = CreateRenderingContext(Window.get(), 32, 0);
  ASSERT_NE(RC, nullptr) << LastPlatformError();
  kgl::ReadExtensions();
  EXPECT_FALSE(kgl::ARB_multitexture) << "no context is current yet";

  ASSERT_TRUE(MakeCurrent(Window.get(), RC.get()));
  const char *Raw = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
  ASSERT_NE(Raw, nullptr);
  const std::string List = Raw;
  kgl::ReadExtensions();
  EXPECT_EQ(kgl::ARB_multitexture, NamesWord(List, "GL_ARB_multitexture"));
  for (const char *Name : {"GL_ARB_multitexture", "GL_ARB_multi", "ARB_multitexture", "GL_ARB_multitexture ", "",
                           "GL_NO_SUCH_extension"})
    EXPECT_EQ(kgl::HasExtension(Name), NamesWord(List, Name) && std::strchr(Name, ' ') == nullptr) << Name;
  EXPECT_FALSE(kgl::HasExtension(nullptr));
  MakeCurrent(nullptr, nullptr);
}

// The system's OpenGL library under a path of its own, so that loading it succeeds only
// when SDL holds no other OpenGL library.
std::string SystemGLPath() {
  // Tries the usual multiarch, lib64 and plain lib locations and returns the first that exists. It
  // returns an empty string when none exists, which makes the caller skip its test.
  for (const char *Candidate : {"/usr/lib/x86_64-linux-gnu/libGL.so.1", "/usr/lib/aarch64-linux-gnu/libGL.so.1",
                                "/usr/lib64/libGL.so.1", "/usr/lib/libGL.so.1"})
    if (std::filesystem::exists(Candidate)) return Candidate;
  return std::string();
}

// Windows and contexts for several formats come and go; for 32/200 the context falls back to
// stencil 0. Loading from a path works only when no other OpenGL library is held, so success shows
// all of them released their loads. LoadedGLName is the path after a named load and "" after the
// default load. After UnloadOpenGL the entry points such as glClear are nullptr again.
TEST_F(WindowTest, LoadsAndUnloadsStayBalanced) {
  const std::string Path = SystemGLPath();
  if (Path.empty()) GTEST_SKIP() << "no libGL.so.1 found";
  // Windows and contexts come and go, including ones re-created for another format.
  for (const TPixelFormat Format : {TPixelFormat{32, 8}, TPixelFormat{16, 0}, TPixelFormat{32, 200}}) {
    std::unique_ptr<TPlatformWindow> Other = MakeWindow(Format);
    ASSERT_NE(Other, nullptr);
    std::unique_ptr<TRenderingContext> RC = CreateRenderingContext(Other.get(), Format.ColorBits, Format.StencilBits);
    // Stencil 200 cannot be had, so this retries on the same window without stencil.
    if (!RC) RC = CreateRenderingContext(Other.get(), Format.ColorBits, 0);
    ASSERT_NE(RC, nullptr);
  }
  Window.reset();
  kgl::UnloadOpenGL();
  ASSERT_TRUE(kgl::LoadOpenGLFrom(Path, kgl::DefaultGLUName)) << SDL_GetError();
  EXPECT_EQ(kgl::LoadedGLName(), Path);
  EXPECT_NE(glClear, nullptr);
  kgl::UnloadOpenGL();
  EXPECT_FALSE(kgl::OpenGLLoaded());
  EXPECT_EQ(glClear, nullptr);
  EXPECT_TRUE(kgl::LoadOpenGL());
  EXPECT_TRUE(kgl::LoadOpenGL());  // already loaded: nothing more
  EXPECT_EQ(kgl::LoadedGLName(), "");
  kgl::UnloadOpenGL();
  // Once unloaded, a named library loads again: nothing was left counted.
  ASSERT_TRUE(kgl::LoadOpenGLFrom(Path, kgl::DefaultGLUName)) << SDL_GetError();
  kgl::UnloadOpenGL();
}

// Each case first loads the default library, then tries a named load where the GL or GLU library
// cannot be found. The failure leaves nothing loaded, not even the default from just before, and
// every entry point is nullptr.
TEST_F(WindowTest, AMissingLibraryLeavesNothingLoaded) {
  // Without a window, nothing holds the default library, so UnloadOpenGL really unloads it.
  Window.reset();  // no window holds the default library
  kgl::UnloadOpenGL();
  struct TCase {
    const char *GL, *GLU;
  };
  for (const TCase Case : {TCase{"/nonexistent/libGL.so", kgl::DefaultGLUName},
                           TCase{kgl::DefaultGLName, "/nonexistent/libGLU.so"}, TCase{"OpenGLDriver", "GLU32.DLL"}}) {
    EXPECT_TRUE(kgl::LoadOpenGL());
    EXPECT_FALSE(kgl::LoadOpenGLFrom(Case.GL, Case.GLU)) << Case.GL << " " << Case.GLU;
    EXPECT_FALSE(kgl::OpenGLLoaded());
    EXPECT_EQ(glClear, nullptr);
    EXPECT_EQ(gluPerspective, nullptr);
  }
  // And the defaults come back afterwards.
  EXPECT_TRUE(kgl::LoadOpenGL());
  kgl::UnloadOpenGL();
}

}  // namespace
