// Key codes and typed text as the window procedure sees them.
#include "platform/Keyboard.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct TKeyCase {
  const char *Name;
  int32_t Keycode;
  int32_t Scancode;
  uint32_t VirtualKey;
};

// The table shows which code decides: a key code that is a Latin letter or a plain key wins, so an
// AZERTY 'a' on the Q position still maps to 'A'. A key code outside that range, as from a
// non-Latin layout, falls back to the physical scancode. The digit row follows the scancode, so an
// unshifted AZERTY digit key still gives its digit. A pair with no mapping gives 0.
const TKeyCase KeyCases[] = {
    {"letter a", SDLK_a, SDL_SCANCODE_A, 'A'},
    {"letter z", SDLK_z, SDL_SCANCODE_Z, 'Z'},
    {"letter c", SDLK_c, SDL_SCANCODE_C, 0x43},
    {"AZERTY a on the Q key follows the layout", SDLK_a, SDL_SCANCODE_Q, 'A'},
    {"non-Latin layout falls back to the position", 0x43F, SDL_SCANCODE_G, 'G'},
    {"digit 0", SDLK_0, SDL_SCANCODE_0, '0'},
    {"digit 7", SDLK_7, SDL_SCANCODE_7, '7'},
    {"AZERTY digit row without shift", SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
    {"cursor left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},
    {"cursor up", SDLK_UP, SDL_SCANCODE_UP, 0x26},
    {"cursor right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0x27},
    {"cursor down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0x20},
    {"return", SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D},
    {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D},
    {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B},
    {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0x08},
    {"tab", SDLK_TAB, SDL_SCANCODE_TAB, 0x09},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, 0x70},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, 0x7B},
    {"F13", SDLK_F13, SDL_SCANCODE_F13, 0x7C},
    {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
    {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
    {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0x10},
    {"right control", SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x11},
    {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, 0x12},
    {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0x22},
    {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0x2E},
    {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, 0xBC},
    {"grave", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0xC0},
    {"unknown key", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
};

// Each row is checked on its own, with its Name in the failure message, so one wrong mapping does
// not hide the rest.
TEST(VirtualKeyTest, MapsSystemKeysToWindowsCodes) {
  for (const TKeyCase &Case : KeyCases)
    EXPECT_EQ(VirtualKeyFromSDL(Case.Keycode, Case.Scancode), Case.VirtualKey) << Case.Name;
}

// One input for Utf8ToWindows1252 and the bytes it must return; an empty Expected means no
// character in the input has a Windows-1252 byte.
struct TTextCase {
  const char *Name;
  std::string Utf8;
  std::string Expected;
};

// Characters with no byte are dropped, not replaced, so mixed text keeps only what fits. Malformed
// UTF-8 loses only the bad bytes: decoding picks up again at the next byte that can start a
// character, as the '(' after a cut-off lead byte shows. Overlong forms and code points past the
// Unicode range give nothing, and NUL is removed, so the result never holds a zero byte.
const TTextCase TextCases[] = {
    {"ASCII", "Quit 8", "Quit 8"},
    {"Latin-1 letter", "\xC3\xA9", "\xE9"},
    {"Latin-1 top", "\xC3\xBF", "\xFF"},
    {"no-break space", "\xC2\xA0", "\xA0"},
    {"euro sign", "\xE2\x82\xAC", "\x80"},
    {"oe ligature", "\xC5\x93", "\x9C"},
    {"Y diaeresis", "\xC5\xB8", "\x9F"},
    {"right single quote", "\xE2\x80\x99", "\x92"},
    {"C1 control has no byte", "\xC2\x81", ""},
    {"CJK has no byte", "\xE4\xB8\xAD", ""},
    {"emoji has no byte", "\xF0\x9F\x98\x80", ""},
    {"mixed keeps what fits", "a\xE2\x82\xAC\xE4\xB8\xAD" "b", "a\x80" "b"},
    {"truncated sequence", "\xC3", ""},
    {"broken sequence resynchronises", "\xC3(", "("},
    {"stray continuation byte", "\x80x", "x"},
    {"overlong slash", "\xC0\xAF", ""},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", ""},
    {"NUL dropped", std::string("a\0b", 3), "ab"},
};

TEST(Windows1252Test, ConvertsTypedText) {
  for (const TTextCase &Case : TextCases) EXPECT_EQ(Utf8ToWindows1252(Case.Utf8), Case.Expected) << Case.Name;
}

// HoldPostedString keeps a copy and returns a nonzero ticket. TakePostedString hands it out once
// and empties the slot, so a second take, a released ticket or ticket 0 all give "".
TEST(PostedStringTest, ATicketIsRedeemedOnce) {
  const uint32_t Ticket = HoldPostedString("libGL.so.1");
  EXPECT_NE(Ticket, 0u);
  EXPECT_EQ(TakePostedString(Ticket), "libGL.so.1");
  EXPECT_EQ(TakePostedString(Ticket), "");

  const uint32_t Released = HoldPostedString("dropped");
  ReleasePostedString(Released);
  EXPECT_EQ(TakePostedString(Released), "");
  EXPECT_EQ(TakePostedString(0), "");

  // Two strings in flight keep apart.
  const uint32_t First = HoldPostedString("one");
  // Two held strings get different tickets, and taking them in the reverse order still returns
  // each its own string.
  const uint32_t Second = HoldPostedString("two");
  EXPECT_NE(First, Second);
  EXPECT_EQ(TakePostedString(Second), "two");
  EXPECT_EQ(TakePostedString(First), "one");
}

// A name registers once. A second registration fails and leaves a Windows-style text in
// LastPlatformError. Unregistering succeeds only while the name is registered, and the name can
// then be registered again. An empty name is refused.
TEST(WindowClassTest, NamesAreRegisteredOnce) {
  EXPECT_TRUE(RegisterWindowClass("TKeyboardTestClass"));
  EXPECT_FALSE(RegisterWindowClass("TKeyboardTestClass"));
  EXPECT_EQ(LastPlatformError(), "Class already exists.");
  EXPECT_TRUE(WindowClassRegistered("TKeyboardTestClass"));
  EXPECT_TRUE(UnregisterWindowClass("TKeyboardTestClass"));
  EXPECT_FALSE(UnregisterWindowClass("TKeyboardTestClass"));
  EXPECT_TRUE(RegisterWindowClass("TKeyboardTestClass"));
  EXPECT_TRUE(UnregisterWindowClass("TKeyboardTestClass"));
  EXPECT_FALSE(RegisterWindowClass(""));
}

// Window creation needs the class to be registered first: without it CreatePlatformWindow returns
// nullptr and LastPlatformError says why.
TEST(WindowClassTest, NoWindowWithoutItsClass) {
  TWindowCreateInfo Info;
  Info.ClassName = "TNeverRegistered";
  Info.Width = 64;
  Info.Height = 64;
  EXPECT_EQ(CreatePlatformWindow(Info), nullptr);
  EXPECT_EQ(LastPlatformError(), "Cannot find window class.");
}

}  // namespace
