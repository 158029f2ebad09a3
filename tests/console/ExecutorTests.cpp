/*
 * Tests the console executor through a test subclass that publishes one property of each parsed
 * kind and two methods in a lazily built static TClassInfo. Lines go in through ExecuteLine or
 * KeyPress, and the tests check the stored values, the exact error texts, the lookup order (hook,
 * then own members, then added targets), how the argument is split off, and the command listing.
 * ErrorOf turns a thrown Exception into its message, so the table-driven cases compare plain
 * strings.
 */
#include "console/ConsoleMessages.h"
#include "sim/Exceptions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>

namespace {

// The enumerators are in the same order as the name list passed to Enumeration, which is how
// "Colour CLBLUE" stores clBlue.
enum TColour { clRed, clGreen, clBlue };

// An executor with one member of each kind the console parses.
class TTestExecutor : public TExecutor {
 public:
  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo() {
    static const TClassInfo Info = [] {
      using Self = TTestExecutor;
      // The parent pointer to TExecutor's info is what makes the inherited Tag settable and puts
      // Name and Tag in the listing, though "Name Other" leaves Name empty.
      TClassInfo I{"TTestExecutor", &TExecutor::StaticClassInfo(), {}, {}};
      I.Properties.push_back(publish::Boolean<Self>(
          "Fog", [](const Self &S) { return S.Fog; }, [](Self &S, bool V) { S.Fog = V; }));
      I.Properties.push_back(publish::Integer<Self>(
          "Level", [](const Self &S) { return S.Level; }, [](Self &S, int32_t V) { S.Level = V; }));
      I.Properties.push_back(publish::Single<Self>(
          "TimeFactor", [](const Self &S) { return S.TimeFactor; }, [](Self &S, float V) { S.TimeFactor = V; }));
      I.Properties.push_back(publish::Enumeration<Self, TColour>(
          "Colour", {"clRed", "clGreen", "clBlue"}, [](const Self &S) { return S.Colour; },
          [](Self &S, TColour V) { S.Colour = V; }));
      I.Properties.push_back(publish::ShortString<Self>(
          "Title", [](const Self &S) { return S.Title; }, [](Self &S, const std::string &V) { S.Title = V; }));
      // Reset records what it is given; MethodsReceiveTheWholeLine shows this is the full line,
      // command word and doubled spaces included.
      I.Methods.push_back(publish::Method<Self>("Reset", [](Self &S, const std::string &Line) { S.Calls.push_back(Line); }));
      // Help does nothing; as a second method it shows that methods are listed in declaration
      // order, not sorted.
      I.Methods.push_back(publish::Method<Self>("Help", [](Self &S, const std::string &) {}));
      return I;
    }();
    return Info;
  }

  // Fog starts false so the first argument-less "Fog" in ValuesStored toggles it to a visible
  // change.
  bool Fog = false;
  int32_t Level = 1;
  float TimeFactor = 1.0f;
  TColour Colour = clRed;
  std::string Title;
  std::vector<std::string> Calls;
};

// A further target with a property that the executor itself does not have.
class TTarget : public TComponent {
 public:
  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo() {
    static const TClassInfo Info = [] {
      TClassInfo I{"TTarget", &TComponent::StaticClassInfo(), {}, {}};
      I.Properties.push_back(publish::Boolean<TTarget>(
          "Shadows", [](const TTarget &T) { return T.Shadows; }, [](TTarget &T, bool V) { T.Shadows = V; }));
      I.Properties.push_back(publish::Boolean<TTarget>(
          "Fog", [](const TTarget &T) { return T.Fog; }, [](TTarget &T, bool V) { T.Fog = V; }));
      return I;
    }();
    return Info;
  }
  // Shadows starts true so "Shadows false" is a real change; Fog repeats the executor's own
  // property name to show which one wins.
  bool Shadows = true;
  bool Fog = false;
};

// An empty result means the line was accepted; only Exception is caught, so any other throw fails
// the test.
std::string ErrorOf(TExecutor &E, const std::string &Line) {
  try {
    E.ExecuteLine(Line);
  } catch (const Exception &Error) {
    return Error.what();
  }
  return "";
}

TEST(ExecutorParsing, PropertyAssignments) {
  struct Case {
    const char *Line;
    const char *Error;  // empty: accepted
  };
  // Integers refuse trailing spaces ("Level 3 "), nine hex digits, and a sign before '$'; booleans
  // take only true or false in any case; a leading space leaves an empty command word, so the
  // whole line is reported as the instruction; an empty line is silently accepted.
  const Case Cases[] = {
      {"fog TRUE", ""},
      {"Level $1F", ""},
      {"Level 3 ", "'3 ' is not a valid integer value"},
      {"Level", "'' is not a valid integer value"},
      {"Level 99999999999", "'99999999999' is not a valid integer value"},
      {"Level $123456789", "'$123456789' is not a valid integer value"},
      {"Level -$1", "'-$1' is not a valid integer value"},
      {"TimeFactor", "'' is not a valid floating point value"},
      {"TimeFactor 1e", "'1e' is not a valid floating point value"},
      {"TimeFactor .", "'.' is not a valid floating point value"},
      {"TimeFactor 1e999", "'1e999' is not a valid floating point value"},
      {"Fog yes", "Invalid parameter: yes"},
      {"Fog 1", "Invalid parameter: 1"},
      {"Colour", "Invalid parameter: "},
      {"Name anything at all", ""},
      {" Fog", "Invalid instruction: \" Fog\"."},
      {"Nothing here", "Invalid instruction: \"Nothing here\"."},
      {"", ""},
  };
  for (const Case &C : Cases) {
    // A fresh executor per case, so a value stored by one case cannot affect the next.
    TTestExecutor E;
    EXPECT_EQ(ErrorOf(E, C.Line), C.Error) << C.Line;
  }
}

TEST(ExecutorParsing, ValuesStored) {
  TTestExecutor E;
  E.ExecuteLine("FOG true");
  EXPECT_TRUE(E.Fog);
  E.ExecuteLine("Fog");  // toggles
  EXPECT_FALSE(E.Fog);
  E.ExecuteLine("fog");
  EXPECT_TRUE(E.Fog);
  E.ExecuteLine("Level $1F");
  EXPECT_EQ(E.Level, 31);
  E.ExecuteLine("level 0x10");
  EXPECT_EQ(E.Level, 16);
  // Eight hex digits wrap as 32 bits: xFFFFFFFF stores -1. The prefixes '$', '0x' and 'x' all read
  // hex.
  E.ExecuteLine("Level xFFFFFFFF");
  EXPECT_EQ(E.Level, -1);
  E.ExecuteLine("Level -2147483648");
  EXPECT_EQ(E.Level, INT32_MIN);
  E.ExecuteLine("TimeFactor 2");
  EXPECT_EQ(E.TimeFactor, 2.0f);
  // Unlike integers, a float with a trailing space is accepted.
  E.ExecuteLine("TimeFactor -1.5E-1 ");
  EXPECT_EQ(E.TimeFactor, -0.15f);
  E.ExecuteLine("Colour CLBLUE");
  EXPECT_EQ(E.Colour, clBlue);
  // The spaces after the command word are dropped, those at the end kept: "Title  two words  "
  // stores "two words  ".
  E.ExecuteLine("Title  two words  ");
  EXPECT_EQ(E.Title, "two words  ");
  E.ExecuteLine("Tag 7");
  EXPECT_EQ(E.Tag(), 7);
  E.ExecuteLine("Name Other");
  EXPECT_EQ(E.Name(), "");
}

TEST(ExecutorParsing, FailedAssignmentKeepsValue) {
  TTestExecutor E;
  E.Fog = true;
  E.Level = 5;
  ErrorOf(E, "Fog yes");
  // Both assignments throw, and ErrorOf swallows that; the earlier values 5 and true must survive.
  ErrorOf(E, "Level 3x");
  EXPECT_TRUE(E.Fog);
  EXPECT_EQ(E.Level, 5);
}

TEST(ExecutorParsing, BeyondASingleIsRefusedAndUnderflowBecomesZero) {
  // Every value is stored as a Single: one whose magnitude rounds beyond the largest Single
  // is refused, however it is written (an exponent, a long digit string, one too large only
  // for a Single); one too small for a Single is stored as zero.
  const std::string Zeros(400, '0');
  struct Case {
    std::string Arg;
    bool Refused;
    float Stored;  // when accepted
  };
  const Case Cases[] = {
      {"1e38", false, 1e38f},
      {"-1e38", false, -1e38f},
      {"3.4028234e38", false, FLT_MAX},               // the largest Single
      {"340282356779733661637539395458142568447", false, FLT_MAX},  // still rounds down to it
      {"340282356779733661637539395458142568448", true, 0},         // halfway to the next power
      {"3.4028236e38", true, 0},
      {"1e39", true, 0},
      {"-1e39", true, 0},
      {"0.00001e44", true, 0},
      {"1e999", true, 0},
      {"-1e999", true, 0},
      {"1" + Zeros, true, 0},
      {"1" + Zeros + "e-1", true, 0},
      {"1e-45", false, 1e-45f},  // the smallest Single above zero
      {"1e-46", false, 0},
      {"-1e-50", false, 0},
      {"1e-999", false, 0},
      {"-1e-999", false, 0},
      {"0." + Zeros + "1", false, 0},
      {"0." + Zeros + "1e+5", false, 0},
  };
  for (const Case &C : Cases) {
    TTestExecutor E;
    // 7 is stored by no case, so an unchanged 7 proves that a refused value left the field alone.
    E.TimeFactor = 7;
    const std::string Error = ErrorOf(E, "TimeFactor " + C.Arg);
    if (C.Refused) {
      EXPECT_EQ(Error, "'" + C.Arg + "' is not a valid floating point value") << C.Arg;
      EXPECT_EQ(E.TimeFactor, 7) << C.Arg;
    } else {
      EXPECT_EQ(Error, "") << C.Arg;
      EXPECT_EQ(E.TimeFactor, C.Stored) << C.Arg;
    }
  }
}

TEST(ExecutorParsing, DecimalSeparatorFollowsLocale) {
  // scripts/setup generates the comma locale on every machine that runs the suite.
  const std::string Saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: run scripts/setup";
  TTestExecutor E;
  E.ExecuteLine("TimeFactor 0,5");
  const float Read = E.TimeFactor;
  const std::string Refused = ErrorOf(E, "TimeFactor 0.5");
  // The locale is restored before the expectations, so a failing check still leaves later tests in
  // the original locale.
  std::setlocale(LC_NUMERIC, Saved.c_str());
  EXPECT_EQ(Read, 0.5f);
  EXPECT_EQ(Refused, "'0.5' is not a valid floating point value");
}

TEST(ExecutorLookup, HookFirstThenOwnMembersThenTargets) {
  TTestExecutor E;
  TTarget Target;
  E.AddTarget(&Target);
  std::vector<std::string> HookSaw;
  // The hook sees every command first; setting Handled stops the lookup, so "Quit now" neither
  // reaches a member nor throws.
  E.OnCommand = [&](TExecutor &, const std::string &Command, const std::string &, bool &Handled) {
    HookSaw.push_back(Command);
    Handled = SameText(Command, "Quit");
  };
  E.ExecuteLine("Quit now");  // handled by the hook: not looked up, not reported
  // The hook leaves Fog unhandled, the executor's own Fog takes it, and the target's Fog stays
  // false.
  E.ExecuteLine("Fog true");  // the executor's own Fog wins over the target's
  E.ExecuteLine("Shadows false");
  EXPECT_EQ(HookSaw, (std::vector<std::string>{"Quit", "Fog", "Shadows"}));
  EXPECT_TRUE(E.Fog);
  EXPECT_FALSE(Target.Fog);
  EXPECT_FALSE(Target.Shadows);
}

TEST(ExecutorLookup, MethodsReceiveTheWholeLine) {
  TTestExecutor E;
  E.ExecuteLine("reset  the game");
  ASSERT_EQ(E.Calls.size(), 1u);
  EXPECT_EQ(E.Calls[0], "reset  the game");
}

TEST(ExecutorLine, KeyPressEditsAndSubmits) {
  TTestExecutor E;
  // Tab is dropped, so four characters remain; five backspaces follow, the last on an already
  // empty line.
  for (char C : std::string("Fog\tx")) E.KeyPress(C);
  EXPECT_EQ(E.Line(), "Fogx");  // the tab was ignored
  E.KeyPress('\b');
  E.KeyPress('\b');
  E.KeyPress('\b');
  E.KeyPress('\b');
  E.KeyPress('\b');  // backspace on an empty line
  EXPECT_EQ(E.Line(), "");
  for (char C : std::string("Fog")) E.KeyPress(C);
  // Both '\r' and '\n' submit the line.
  E.KeyPress('\r');
  EXPECT_EQ(E.Line(), "");
  EXPECT_TRUE(E.Fog);
  // The line is emptied before it runs, also when it fails.
  for (char C : std::string("Bad")) E.KeyPress(C);
  // "Bad" is an invalid instruction, so submitting it throws EInvalidOperation.
  EXPECT_THROW(E.KeyPress('\n'), EInvalidOperation);
  EXPECT_EQ(E.Line(), "");
  E.KeyPress(static_cast<char>(0xE9));  // 8-bit characters are text
  EXPECT_EQ(E.Line(), "\xE9");
}

TEST(ExecutorLine, LineArgument) {
  struct Case {
    const char *Line, *Argument;
  };
  const Case Cases[] = {
      {"AddMusicFile /tmp/My Music/a b.mp3", "/tmp/My Music/a b.mp3"},
      {"Fog", ""},
      {"Fog   ", ""},
      {"Fog \t on  and on ", "on  and on "},
      {" Fog", "Fog"},
  };
  // The argument is whatever follows the first word and the spaces or tabs after it, with trailing
  // spaces kept; with a leading space the first word is empty, so " Fog" yields "Fog".
  for (const Case &C : Cases) EXPECT_EQ(TExecutor::LineArgument(C.Line), C.Argument) << C.Line;
}

TEST(ExecutorListing, MethodsInOrderThenSortedPropertiesThenHook) {
  TTestExecutor E;
  TTarget Target;
  E.AddTarget(&Target);
  E.OnListCommands = [](TExecutor &, std::vector<std::string> &List) { List.push_back("Quit"); };
  std::vector<std::string> List;
  // Expected order: methods as declared, then the properties sorted by name including the
  // inherited Name and Tag, then the hook's additions; the target's Shadows is not in the expected
  // list.
  E.GetCommands(List);
  EXPECT_EQ(List, (std::vector<std::string>{"Reset", "Help", "Colour", "Fog", "Level", "Name", "Tag", "TimeFactor",
                                            "Title", "Quit"}));
}

}  // namespace
