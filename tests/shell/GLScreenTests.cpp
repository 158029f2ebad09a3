// TGLScreen in a real (virtual) X server: window lifetime, rebuilds, message tables and
// the loop.
#include "sim/Exceptions.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "shell/GLScreens.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Three private message ids just above WM_USER, one for each TTestScreen handler; TDerivedScreen
// maps WM_TEST again to its own handler.
constexpr uint32_t WM_TEST = WM_USER + 1;
constexpr uint32_t WM_TEST_STRING = WM_USER + 2;
constexpr uint32_t WM_TEST_LATER = WM_USER + 3;

// Records every hook and handler it runs through.
class TTestScreen : public TGLScreen {
 public:
  // The size and colour depth are set while no window exists, so the setters only store them and
  // the first CreateScreenWindow builds a 200x150, 32-bit window.
  TTestScreen() {
    SetWidth(200);
    SetHeight(150);
    SetColorBits(32);
  }
  // Each test's window goes away with its screen; with no window this call does nothing and logs
  // nothing.
  ~TTestScreen() override { DestroyScreenWindow(); }

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo() {
    // The name given here starts the window class name that CreateScreenWindow registers, followed
    // by eight hex digits.
    static const TClassInfo Info{"TTestScreen", &TGLScreen::StaticClassInfo(), {}, {}};
    return Info;
  }
  const TMessageTable &MessageTable() const override { return StaticMessageTable(); }
  static const TMessageTable &StaticMessageTable() {
    // Lookup tries this table first and then falls back through the parent pointer to TGLScreen's
    // table, which handles WM_SIZE and WM_CLOSE.
    static const TMessageTable Table{&TGLScreen::StaticMessageTable(),
                                     {{WM_TEST, MessageHandler(&TTestScreen::WMTest)},
                                      {WM_TEST_STRING, MessageHandler(&TTestScreen::WMTestString)},
                                      {WM_TEST_LATER, MessageHandler(&TTestScreen::WMTestLater)}}};
    return Table;
  }

  // Logs before the optional throw, so a refused creation still shows its one hook call.
  void BeforeCreateWindow() override {
    Log.push_back("BeforeCreateWindow");
    if (FailBeforeCreate) throw EInvalidOperation("refused");
  }
  // When this hook runs, the window, its DC and its rendering context all exist.
  void AfterCreateWindow() override {
    Log.push_back("AfterCreateWindow");
    EXPECT_NE(Handle(), nullptr);
    EXPECT_NE(DC(), nullptr);
    EXPECT_NE(RC(), nullptr);
  }
  void BeforeDestroyWindow() override {
    // Window and context still exist here (a window whose context failed has none).
    EXPECT_NE(Handle(), nullptr);
    // A window whose context could not be made is still torn down through this hook, so the entry
    // tells the two cases apart.
    Log.push_back(RC() != nullptr ? "BeforeDestroyWindow" : "BeforeDestroyWindow without context");
  }
  // The base call runs first, and the log entry records the size that WM_SIZE delivered, e.g.
  // "Resize 800x600".
  void Resize(int AWidth, int AHeight) override {
    TGLScreen::Resize(AWidth, AHeight);
    Log.push_back("Resize " + std::to_string(AWidth) + "x" + std::to_string(AHeight));
  }
  // Run calls this between messages; tests count the calls and use OnIdle to post messages or
  // events from inside the loop.
  void Idle() override {
    ++IdleCount;
    if (OnIdle) OnIdle();
  }
  void WMClose(TMessage &Message) { TGLScreen::WMClose(Message); }

  // Hook and handler calls in the order they happened, compared whole by the tests.
  std::vector<std::string> Log;
  // Strings taken by WMTestString, in arrival order, empty ones included.
  std::vector<std::string> Strings;
  int IdleCount = 0;
  // Left empty, Idle only counts.
  std::function<void()> OnIdle;
  // Makes BeforeCreateWindow throw EInvalidOperation before any window is made.
  bool FailBeforeCreate = false;

 protected:
  // The Result of 7 set here is what DispatchMessage returns for a queued WM_TEST.
  void WMTest(TMessage &Message) {
    Log.push_back("WMTest " + std::to_string(Message.WParam));
    Message.Result = 7;
  }
  // WParam carries the key under which PostStringMessage stored the text, and TakePostedString
  // hands the text back.
  void WMTestString(TMessage &Message) { Strings.push_back(TakePostedString(Message.WParam)); }
  void WMTestLater(TMessage &Message) { Log.push_back("WMTestLater"); }
};

// A descendant of a descendant: its own table first, then its ancestors'.
class TDerivedScreen : public TTestScreen {
 public:
  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo() {
    static const TClassInfo Info{"TDerivedScreen", &TTestScreen::StaticClassInfo(), {}, {}};
    return Info;
  }
  const TMessageTable &MessageTable() const override { return StaticMessageTable(); }
  static const TMessageTable &StaticMessageTable() {
    // Only WM_TEST is listed here: WM_TEST_LATER is found in TTestScreen's table and WM_SIZE in
    // TGLScreen's.
    static const TMessageTable Table{&TTestScreen::StaticMessageTable(),
                                     {{WM_TEST, MessageHandler(&TDerivedScreen::WMTestOwn)}}};
    return Table;
  }

 private:
  // Sets no Result, so the message keeps the 0 it was built with.
  void WMTestOwn(TMessage &Message) { Log.push_back("WMTestOwn"); }
};

// Dispatches until PeekMessage finds the queue empty, so messages one test posted but never took
// are handled before the next test starts.
void DrainQueue() {
  TQueuedMessage Queued;
  while (PeekMessage(Queued)) DispatchMessage(Queued);
}

class GLScreenTest : public testing::Test {
 protected:
  void TearDown() override { DrainQueue(); }
};

using TSetter = void (TGLScreen::*)(int);
using TGetter = int (TGLScreen::*)() const;
// Pairs the setter and getter of one pixel-format property as member pointers, so one test body
// checks both; NewValue is the value that triggers the rebuild.
struct TBitsProperty {
  const char *Name;
  TSetter Set;
  TGetter Get;
  int NewValue;
};
const TBitsProperty BitsProperties[] = {
    {"ColorBits", &TGLScreen::SetColorBits, &TGLScreen::ColorBits, 16},
    {"StencilBits", &TGLScreen::SetStencilBits, &TGLScreen::StencilBits, 8},
};

TEST_F(GLScreenTest, PixelFormatSettersRebuildOnlyALiveWindowOnlyOnChange) {
  for (const TBitsProperty &Property : BitsProperties) {
    SCOPED_TRACE(Property.Name);
    TTestScreen Screen;
    // The original value is put back before the first window is built, so that window is made with
    // the defaults.
    const int Original = (Screen.*Property.Get)();
    // Before the first window: stored, nothing built.
    (Screen.*Property.Set)(Property.NewValue);
    EXPECT_EQ((Screen.*Property.Get)(), Property.NewValue);
    EXPECT_FALSE(Screen.HandleAllocated());
    EXPECT_TRUE(Screen.Log.empty());
    (Screen.*Property.Set)(Original);

    Screen.CreateScreenWindow();
    ASSERT_TRUE(Screen.HandleAllocated());
    // A first creation leaves the window hidden; only a rebuild shows it again.
    EXPECT_FALSE(Screen.Handle()->Visible());
    // A rebuild makes a new window with a new Id, so comparing with this Id tells a rebuild from
    // the same window.
    const uint32_t FirstId = Screen.Handle()->Id();
    Screen.Log.clear();

    // The same value: nothing happens.
    (Screen.*Property.Set)((Screen.*Property.Get)());
    EXPECT_TRUE(Screen.Log.empty());
    EXPECT_EQ(Screen.Handle()->Id(), FirstId);

    // A new value: torn down, stored, built again and shown.
    (Screen.*Property.Set)(Property.NewValue);
    EXPECT_EQ(Screen.Log, (std::vector<std::string>{"BeforeDestroyWindow", "BeforeCreateWindow", "AfterCreateWindow"}));
    ASSERT_TRUE(Screen.HandleAllocated());
    EXPECT_NE(Screen.Handle()->Id(), FirstId);
    EXPECT_TRUE(Screen.Handle()->Visible());
    EXPECT_EQ((Screen.*Property.Get)(), Property.NewValue);
    // MadeFor records the pixel format the window was built for, which must match both current
    // properties.
    EXPECT_EQ(Screen.Handle()->MadeFor(), (TPixelFormat{Screen.ColorBits(), Screen.StencilBits()}));
    if (Property.Set == &TGLScreen::SetStencilBits) {
      // The context may have more stencil bits than asked for, but not fewer.
      EXPECT_GE(Screen.RC()->StencilBits(), 8);
    }
  }
}

TEST_F(GLScreenTest, CreateOnALiveWindowAndDestroyWithoutOneChangeNothing) {
  TTestScreen Screen;
  Screen.DestroyScreenWindow();
  EXPECT_TRUE(Screen.Log.empty());
  EXPECT_EQ(Screen.Handle(), nullptr);
  EXPECT_EQ(Screen.DC(), nullptr);
  EXPECT_EQ(Screen.RC(), nullptr);

  Screen.CreateScreenWindow();
  TPlatformWindow *Handle = Screen.Handle();
  TRenderingContext *RC = Screen.RC();
  const std::string ClassName = Screen.WindowClassName();
  // A second creation on a live window changes nothing: the log still holds only the first pair of
  // hook calls.
  Screen.CreateScreenWindow();
  EXPECT_EQ(Screen.Log, (std::vector<std::string>{"BeforeCreateWindow", "AfterCreateWindow"}));
  EXPECT_EQ(Screen.Handle(), Handle);
  // The DC returned here is the window itself.
  EXPECT_EQ(Screen.DC(), Handle);
  EXPECT_EQ(Screen.RC(), RC);
  EXPECT_EQ(Screen.WindowClassName(), ClassName);

  Screen.DestroyScreenWindow();
  Screen.DestroyScreenWindow();
  // Two creation hooks plus a single BeforeDestroyWindow: the second destroy logs nothing.
  EXPECT_EQ(Screen.Log.size(), 3u);
  EXPECT_EQ(Screen.Handle(), nullptr);
  EXPECT_EQ(Screen.RC(), nullptr);
  // Destroying the window also unregisters its class.
  EXPECT_FALSE(WindowClassRegistered(ClassName));
}

TEST_F(GLScreenTest, SizeMessageSetsTheSizeThatARebuildUses) {
  TTestScreen Screen;
  Screen.CreateScreenWindow();
  // MakeLong packs 800 and 600 into LParam as the new width and height.
  TMessage Size{WM_SIZE, SIZE_RESTORED, MakeLong(800, 600), 0};
  Screen.WndProc(Size);
  EXPECT_EQ(Screen.Width(), 800);
  EXPECT_EQ(Screen.Height(), 600);
  EXPECT_EQ(Size.Result, 0u);
  EXPECT_EQ(Screen.Log.back(), "Resize 800x600");

  // The rebuild is made with the size taken from WM_SIZE, 800x600.
  Screen.SetColorBits(16);
  int Width = 0, Height = 0;
  Screen.Handle()->GetClientSize(Width, Height);
  EXPECT_EQ(Width, 800);
  EXPECT_EQ(Height, 600);

  // The setters only store: the live window keeps its size.
  Screen.SetWidth(320);
  Screen.SetHeight(240);
  Screen.Handle()->GetClientSize(Width, Height);
  EXPECT_EQ(Width, 800);
}

TEST_F(GLScreenTest, CloseEndsRunAfterItsMessageAndTheWindowStays) {
  TTestScreen Screen;
  Screen.CreateScreenWindow();
  TPlatformWindow *Handle = Screen.Handle();
  // On the first idle three messages are queued; Run ends after handling WM_CLOSE, so
  // WM_TEST_LATER stays queued until TearDown drains it.
  Screen.OnIdle = [&] {
    if (Screen.IdleCount == 1) {
      PostMessage(Handle, WM_TEST, 1, 0);
      PostMessage(Handle, WM_CLOSE, 0, 0);
      PostMessage(Handle, WM_TEST_LATER, 0, 0);
    }
  };
  Screen.Run();
  EXPECT_TRUE(Screen.Terminated());
  EXPECT_EQ(Screen.IdleCount, 1);  // not called again once the close was handled
  EXPECT_EQ(Screen.Log, (std::vector<std::string>{"BeforeCreateWindow", "AfterCreateWindow", "WMTest 1"}));
  EXPECT_EQ(Screen.Handle(), Handle);
  EXPECT_TRUE(Screen.Handle()->Visible());

  // Terminated is never reset: a second Run returns at once.
  Screen.Run();
  EXPECT_EQ(Screen.IdleCount, 1);
  EXPECT_EQ(Screen.Log.size(), 3u);
}

TEST_F(GLScreenTest, CloseButtonAndQuitMessageEndRun) {
  {
    TTestScreen Screen;
    Screen.CreateScreenWindow();
    Screen.OnIdle = [&] {
      SDL_Event Event{};
      Event.type = SDL_WINDOWEVENT;
      Event.window.event = SDL_WINDOWEVENT_CLOSE;
      // The SDL event addresses the window by its SystemId, not by Id().
      Event.window.windowID = Screen.Handle()->SystemId();
      SDL_PushEvent(&Event);
    };
    Screen.Run();
    EXPECT_TRUE(Screen.Terminated());
    EXPECT_TRUE(Screen.HandleAllocated());
  }
  {
    TTestScreen Screen;
    Screen.CreateScreenWindow();
    // Run also ends on a quit message posted from idle, after a single Idle call.
    Screen.OnIdle = [] { PostQuitMessage(); };
    Screen.Run();
    EXPECT_TRUE(Screen.Terminated());
    EXPECT_EQ(Screen.IdleCount, 1);
  }
}

TEST_F(GLScreenTest, TwoScreensRegisterTwoClassNames) {
  TTestScreen First, Second;
  First.CreateScreenWindow();
  Second.CreateScreenWindow();
  // Class names are the class name followed by eight upper-case hex digits, different for each
  // screen.
  const std::regex Pattern("TTestScreen[0-9A-F]{8}");
  EXPECT_TRUE(std::regex_match(First.WindowClassName(), Pattern)) << First.WindowClassName();
  EXPECT_TRUE(std::regex_match(Second.WindowClassName(), Pattern)) << Second.WindowClassName();
  EXPECT_NE(First.WindowClassName(), Second.WindowClassName());
  EXPECT_EQ(First.Handle()->ClassName(), First.WindowClassName());
  const std::string FirstName = First.WindowClassName();
  First.DestroyScreenWindow();
  EXPECT_FALSE(WindowClassRegistered(FirstName));
  EXPECT_TRUE(WindowClassRegistered(Second.WindowClassName()));
  // Each creation registers the class anew.
  First.CreateScreenWindow();
  // Registering anew after a destroy gives the same name as before.
  EXPECT_EQ(First.WindowClassName(), FirstName);
}

TEST_F(GLScreenTest, HandlersAreFoundInTheClassThenItsAncestors) {
  TDerivedScreen Screen;
  struct TCase {
    const char *Name;
    uint32_t Msg;
    std::string Logged;  // empty: nothing logged
  };
  const TCase Cases[] = {
      {"own table overrides the parent's", WM_TEST, "WMTestOwn"},
      {"parent's handler", WM_TEST_LATER, "WMTestLater"},
      {"root handler", WM_SIZE, "Resize 640x480"},
      {"no handler anywhere", WM_USER + 9, ""},
  };
  for (const TCase &Case : Cases) {
    Screen.Log.clear();
    // LParam holds 640x480 for the WM_SIZE case; the other cases ignore it.
    TMessage Message{Case.Msg, 0, MakeLong(640, 480), 0};
    Screen.WndProc(Message);
    EXPECT_EQ(Screen.Log, Case.Logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{Case.Logged})
        << Case.Name;
    // Every case, the one with no handler anywhere included, leaves Result at 0.
    EXPECT_EQ(Message.Result, 0u) << Case.Name;
  }
  // The class name of the window comes from the most derived class.
  Screen.CreateScreenWindow();
  EXPECT_EQ(Screen.WindowClassName().rfind("TDerivedScreen", 0), 0u);
}

TEST_F(GLScreenTest, UnhandledMessageWithoutWindowIsIgnored) {
  TTestScreen Screen;
  for (const uint32_t Msg : {WM_USER + 9, WM_KEYDOWN, WM_CHAR, WM_PAINT}) {
    TMessage Message{Msg, 65, 0, 0};
    // With no window, messages no table handles return 0 and log nothing.
    Screen.WndProc(Message);
    EXPECT_EQ(Message.Result, 0u);
  }
  EXPECT_TRUE(Screen.Log.empty());
  EXPECT_FALSE(Screen.Terminated());
  TMessage Close{WM_CLOSE, 0, 0, 0};
  // WM_CLOSE sets Terminated even without a window and builds none.
  Screen.WndProc(Close);
  EXPECT_TRUE(Screen.Terminated());
  EXPECT_FALSE(Screen.HandleAllocated());
}

TEST_F(GLScreenTest, WindowProcedureReturnsTheHandlersResult) {
  TTestScreen Screen;
  Screen.CreateScreenWindow();
  ASSERT_TRUE(PostMessage(Screen.Handle(), WM_TEST, 5, 0));
  TQueuedMessage Queued;
  ASSERT_TRUE(PeekMessage(Queued));
  // DispatchMessage returns the Result the handler set on the message.
  EXPECT_EQ(DispatchMessage(Queued), 7u);
  EXPECT_EQ(Screen.Log.back(), "WMTest 5");
}

TEST_F(GLScreenTest, PostedStringReachesTheHandler) {
  TTestScreen Screen;
  Screen.CreateScreenWindow();
  Screen.OnIdle = [&] {
    PostStringMessage(Screen.Handle(), WM_TEST_STRING, "libGL.so.1");
    // An empty string is delivered too and is kept as an entry in Strings.
    PostStringMessage(Screen.Handle(), WM_TEST_STRING, "");
    PostMessage(Screen.Handle(), WM_CLOSE, 0, 0);
  };
  Screen.Run();
  EXPECT_EQ(Screen.Strings, (std::vector<std::string>{"libGL.so.1", ""}));
}

TEST_F(GLScreenTest, StencilBitsThatCannotBeHadFallBackToNone) {
  TTestScreen Screen;
  // 200 stencil bits cannot be had, so creation falls back to none, and the property then reads 0.
  Screen.SetStencilBits(200);
  Screen.CreateScreenWindow();
  EXPECT_EQ(Screen.StencilBits(), 0);
  ASSERT_NE(Screen.RC(), nullptr);
  EXPECT_EQ(Screen.Log, (std::vector<std::string>{"BeforeCreateWindow", "AfterCreateWindow"}));

  // On a live window too: the rebuild comes back without a stencil buffer.
  Screen.SetStencilBits(-3);
  EXPECT_EQ(Screen.StencilBits(), 0);
  ASSERT_NE(Screen.RC(), nullptr);
  EXPECT_TRUE(Screen.Handle()->Visible());
}

// A creation refused before there is a window (a display mode that cannot be had) leaves
// no class behind, so that the next attempt can register it again.
TEST_F(GLScreenTest, CreationRefusedBeforeTheWindowLeavesNoClass) {
  TTestScreen Screen;
  Screen.FailBeforeCreate = true;
  EXPECT_THROW(Screen.CreateScreenWindow(), EInvalidOperation);
  EXPECT_FALSE(Screen.HandleAllocated());
  // The refusal comes before any class is registered, so the name stays empty and the next attempt
  // can register again.
  EXPECT_EQ(Screen.WindowClassName(), "");
  Screen.FailBeforeCreate = false;
  ASSERT_NO_THROW(Screen.CreateScreenWindow());
  EXPECT_TRUE(Screen.HandleAllocated());
  EXPECT_TRUE(WindowClassRegistered(Screen.WindowClassName()));
}

TEST_F(GLScreenTest, FailedContextLeavesAWindowThatStillTearsDown) {
  TTestScreen Screen;
  Screen.SetColorBits(-1);  // no format has that
  // The window exists but context creation fails, so AfterCreateWindow never runs and RC stays
  // null.
  EXPECT_THROW(Screen.CreateScreenWindow(), EPlatformError);
  EXPECT_TRUE(Screen.HandleAllocated());
  EXPECT_EQ(Screen.RC(), nullptr);
  EXPECT_EQ(Screen.Log, (std::vector<std::string>{"BeforeCreateWindow"}));
  const std::string ClassName = Screen.WindowClassName();
  // Teardown still works with a window but no context: the hook runs and the class is
  // unregistered.
  EXPECT_NO_THROW(Screen.DestroyScreenWindow());
  EXPECT_EQ(Screen.Log.back(), "BeforeDestroyWindow without context");
  EXPECT_FALSE(Screen.HandleAllocated());
  EXPECT_FALSE(WindowClassRegistered(ClassName));
}

}  // namespace
