// The actions' bindings in Controls.ini: defaults, rebound keys and buttons, conflicts
// between actions live at the same time, unknown names, and the lines written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempConfig.h"
#include "options/Bindings.h"
#include "options/Controls.h"

namespace {

using BindingsFile = TempConfig;

std::string Names(const TBindings &B, TAction Action, TBindings::TPart Part) {
  std::string Text;
  for (const TInput &Input : B.Inputs(Action, Part)) Text += (Text.empty() ? "" : ", ") + InputName(Input);
  return Text;
}

TBindings Read(const std::string &Text) {
  TControlOptions Controls;
  Controls.LoadFromText(Text);
  return Controls.Bindings();
}

struct TExpect {
  TAction Action;
  TBindings::TPart Part;
  const char *Inputs;
};

TEST_F(BindingsFile, ReadFromLinesWithRefusalsAndWrittenBack) {
  using enum TAction;
  constexpr auto K = TBindings::KeysPart;
  constexpr auto P = TBindings::PadPart;
  struct Case {
    const char *Text;
    std::vector<TExpect> Expect;
    std::vector<std::string> Refusals;
    const char *Written;  // the binding lines SaveToText appends
  };
  const Case Cases[] = {
      {"",
       {{SteerLeft, K, "Left"}, {SteerLeft, P, "dpleft"}, {MenuUp, K, "Up"}, {MenuChoose, K, "Return"},
        {MenuBack, K, "Escape"}, {MenuBack, P, "b, start"}, {Continue, K, "Space, Mouse Left"}, {Continue, P, "a"},
        {Pause, K, "P, Pause"}, {Pause, P, "start"}, {Screenshot, K, "F12"}, {Console, K, "C"},
        {CameraForward, K, "A"}, {CameraYawRight, K, "F"}},
       {},
       ""},
      // Rebound: the key taken from the free camera's default leaves it without one.
      {"SteerLeft=A", {{SteerLeft, K, "A"}, {SteerLeft, P, "dpleft"}, {CameraForward, K, ""}}, {}, "SteerLeft=A\n"},
      {" steerleft = a ,left,A ", {{SteerLeft, K, "A, Left"}}, {}, "SteerLeft=A, Left\n"},
      // Conflicting lines: the later one is refused and keeps its default (less what is taken).
      {"SteerLeft=A\nCameraForward=A",
       {{SteerLeft, K, "A"}, {CameraForward, K, ""}},
       {"CameraForward=A refused: A is already bound to SteerLeft"},
       "SteerLeft=A\n"},
      {"Console=Space\nContinue=Space",
       {{Console, K, "Space"}, {Continue, K, "Mouse Left"}},
       {"Continue=Space refused: Space is already bound to Console"},
       "Console=Space\n"},
      // Menu and play are never live together; Pause and MenuBack may share an input.
      {"MenuUp=W\nSteerUp=W\nPause=Escape",
       {{MenuUp, K, "W"}, {SteerUp, K, "W"}, {Pause, K, "Escape"}, {MenuBack, K, "Escape"}},
       {},
       "SteerUp=W\nMenuUp=W\nPause=Escape\n"},
      // Unknown names and empty lines are refused; the default stays.
      {"SteerLeft=Foo\nSteerRight=\nPadSteerLeft=Left\nPadPause=nosuch",
       {{SteerLeft, K, "Left"}, {SteerRight, K, "Right"}, {SteerLeft, P, "dpleft"}, {Pause, P, "start"}},
       {"SteerLeft=Foo refused: no key is called \"Foo\"", "SteerRight= refused: it names no key",
        "PadSteerLeft=Left refused: no controller button is called \"Left\"",
        "PadPause=nosuch refused: no controller button is called \"nosuch\""},
       ""},
      // A controller button, a mouse button, and the last valid line winning.
      {"PadPause=BACK\nConsole=Mouse right\nScreenshot=F11\nScreenshot=F10\nScreenshot=Nothing",
       {{Pause, P, "back"}, {MenuBack, P, "b, start"}, {Console, K, "Mouse Right"}, {Screenshot, K, "F10"}},
       {"Screenshot=Nothing refused: no key is called \"Nothing\""},
       "PadPause=back\nScreenshot=F10\nConsole=Mouse Right\n"},
  };
  for (const Case &C : Cases) {
    const TBindings B = Read(C.Text);
    for (const TExpect &E : C.Expect)
      EXPECT_EQ(Names(B, E.Action, E.Part), E.Inputs) << C.Text << ": " << ActionName(E.Action) << " part " << E.Part;
    EXPECT_EQ(B.Refusals(), C.Refusals) << C.Text;
    EXPECT_EQ(B.SaveToText(), C.Written) << C.Text;
    // What is written reads back to the same bindings.
    const TBindings Again = Read(B.SaveToText());
    for (size_t I = 0; I < ActionCount; ++I)
      for (auto Part : {K, P})
        EXPECT_EQ(Names(Again, static_cast<TAction>(I), Part), Names(B, static_cast<TAction>(I), Part))
            << C.Text << ": " << ActionName(static_cast<TAction>(I));
    EXPECT_TRUE(Again.Refusals().empty()) << C.Text;
  }
}

TEST_F(BindingsFile, EveryActionAndInputHasAName) {
  for (size_t I = 0; I < ActionCount; ++I) {
    const TAction Action = static_cast<TAction>(I);
    EXPECT_EQ(ActionFromName(ActionName(Action)), Action);
    for (const TInput &Input : TBindings().Inputs(Action)) {
      const std::string Name = InputName(Input);
      ASSERT_FALSE(Name.empty()) << ActionName(Action);
      const auto Back = Input.Kind == TInputKind::Pad ? PadInputFromName(Name) : KeyInputFromName(Name);
      EXPECT_EQ(Back, Input) << Name;
    }
  }
}

TEST_F(BindingsFile, TheDialogsEditsRefuseConflictsAndRestoreDefaults) {
  TBindings B;
  std::optional<TAction> Taken;
  EXPECT_EQ(B.Bind(TAction::SteerLeft, *KeyInputFromName("A"), true, &Taken), "");
  EXPECT_EQ(Taken, TAction::CameraForward);
  EXPECT_EQ(B.Bind(TAction::CameraBack, *KeyInputFromName("A")), "A is already bound to SteerLeft");
  EXPECT_EQ(B.Bind(TAction::MenuUp, *KeyInputFromName("A")), "") << "the menu is never live with steering";
  EXPECT_EQ(B.Bind(TAction::SteerLeft, *KeyInputFromName("Keypad 4"), false), "");
  EXPECT_EQ(Names(B, TAction::SteerLeft, TBindings::KeysPart), "A, Keypad 4");
  B.RestoreDefault(TAction::SteerLeft, TBindings::KeysPart);
  EXPECT_EQ(Names(B, TAction::SteerLeft, TBindings::KeysPart), "Left");
  EXPECT_EQ(Names(B, TAction::CameraForward, TBindings::KeysPart), "A") << "the camera has its key back";
  EXPECT_EQ(B.SaveToText(), "MenuUp=A\n");
}


// MenuBack, Pause, Screenshot and Console each keep a key (and MenuBack and Pause a controller
// button) whatever the file says: a line taking the last one is refused, whatever its place.
TEST_F(BindingsFile, TheAlwaysLiveActionsNeverLoseTheirLastKeyToALine) {
  using enum TAction;
  constexpr auto K = TBindings::KeysPart;
  constexpr auto P = TBindings::PadPart;
  struct Case {
    const char *Text;
    std::vector<TExpect> Expect;
    std::vector<std::string> Refusals;
  };
  const auto Last = [](const char *Input, const char *Action, const char *Kind = "key") {
    return std::string(Input) + " is the only " + Kind + " left to " + Action + ", which must always have one; give " +
           Action + " another " + Kind + " first";
  };
  const Case Cases[] = {
      {"Pause=C", {{Pause, K, "P, Pause"}, {Console, K, "C"}}, {"Pause=C refused: " + Last("C", "Console")}},
      {"SteerRight=Escape", {{SteerRight, K, "Right"}, {MenuBack, K, "Escape"}},
       {"SteerRight=Escape refused: " + Last("Escape", "MenuBack")}},
      {"SteerLeft=F12", {{SteerLeft, K, "Left"}, {Screenshot, K, "F12"}},
       {"SteerLeft=F12 refused: " + Last("F12", "Screenshot")}},
      {"Console=Escape", {{Console, K, "C"}, {MenuBack, K, "Escape"}},
       {"Console=Escape refused: " + Last("Escape", "MenuBack")}},
      {"MenuBack=C", {{MenuBack, K, "Escape"}, {Console, K, "C"}}, {"MenuBack=C refused: " + Last("C", "Console")}},
      // Given another key first, in either order, the action lets its default go.
      {"Console=F5\nPause=C", {{Console, K, "F5"}, {Pause, K, "C"}}, {}},
      {"Pause=C\nConsole=F5", {{Console, K, "F5"}, {Pause, K, "C"}}, {}},
      {"MenuBack=F12\nScreenshot=F11", {{MenuBack, K, "F12"}, {Screenshot, K, "F11"}}, {}},
      // One of two default keys may go; the line taking the last one is refused.
      {"SteerLeft=P", {{SteerLeft, K, "P"}, {Pause, K, "Pause"}}, {}},
      {"SteerLeft=P\nSteerRight=Pause", {{SteerLeft, K, "P"}, {SteerRight, K, "Right"}, {Pause, K, "Pause"}},
       {"SteerRight=Pause refused: " + Last("Pause", "Pause")}},
      // Pause and MenuBack may share: nothing is taken.
      {"Pause=Escape", {{Pause, K, "Escape"}, {MenuBack, K, "Escape"}}, {}},
      // Controller buttons: Start is Pause's only one; B may go, MenuBack keeps Start.
      {"PadSteerLeft=start", {{SteerLeft, P, "dpleft"}, {Pause, P, "start"}, {MenuBack, P, "b, start"}},
       {"PadSteerLeft=start refused: " + Last("start", "Pause", "controller button")}},
      {"PadContinue=b", {{Continue, P, "b"}, {MenuBack, P, "start"}}, {}},
  };
  for (const Case &C : Cases) {
    const TBindings B = Read(C.Text);
    for (const TExpect &E : C.Expect)
      EXPECT_EQ(Names(B, E.Action, E.Part), E.Inputs) << C.Text << ": " << ActionName(E.Action) << " part " << E.Part;
    EXPECT_EQ(B.Refusals(), C.Refusals) << C.Text;
    for (TAction Action : {MenuBack, Pause, Screenshot, Console})
      EXPECT_FALSE(B.Inputs(Action, K).empty()) << C.Text << ": " << ActionName(Action);
    // What is written keeps them too, and reads back without refusals.
    EXPECT_TRUE(Read(B.SaveToText()).Refusals().empty()) << C.Text;
  }
}

// The dialog's edits follow the same rule at once, and a refused edit changes nothing.
TEST_F(BindingsFile, TheDialogNeverTakesTheLastKeyOfAnAlwaysLiveAction) {
  using enum TAction;
  struct TEdit {
    TAction Action;
    const char *Input;  // a key name, or "pad:" and a controller button
    bool Replace = true;
  };
  struct Case {
    const char *What;
    std::vector<TEdit> Before;  // done first, each accepted
    TEdit Edit;
    std::string Refused;        // "" when accepted
  };
  const auto Last = [](const char *Input, const char *Action, const char *Kind = "key") {
    return std::string(Input) + " is the only " + Kind + " left to " + Action + ", which must always have one; give " +
           Action + " another " + Kind + " first";
  };
  const Case Cases[] = {
      {"Pause to C", {}, {Pause, "C"}, Last("C", "Console")},
      {"C added to Pause", {}, {Pause, "C", false}, Last("C", "Console")},
      {"SteerRight to Escape", {}, {SteerRight, "Escape"}, Last("Escape", "MenuBack")},
      {"MenuBack to F12", {}, {MenuBack, "F12"}, Last("F12", "Screenshot")},
      {"Console to Escape", {}, {Console, "Escape"}, Last("Escape", "MenuBack")},
      {"Pause to C once Console has F5", {{Console, "F5"}}, {Pause, "C"}, ""},
      {"SteerLeft to P: Pause keeps Pause", {}, {SteerLeft, "P"}, ""},
      {"then SteerRight to Pause", {{SteerLeft, "P"}}, {SteerRight, "Pause"}, Last("Pause", "Pause")},
      {"Pause to Escape, shared with MenuBack", {}, {Pause, "Escape"}, ""},
      {"SteerLeft to the Start button", {}, {SteerLeft, "pad:start"}, Last("start", "Pause", "controller button")},
  };
  const auto InputOf = [](const char *Name) {
    const std::string Text = Name;
    return Text.rfind("pad:", 0) == 0 ? *PadInputFromName(Text.substr(4)) : *KeyInputFromName(Text);
  };
  for (const Case &C : Cases) {
    TBindings B;
    for (const TEdit &E : C.Before) ASSERT_EQ(B.Bind(E.Action, InputOf(E.Input), E.Replace), "") << C.What;
    const std::string Saved = B.SaveToText();
    std::vector<std::vector<TInput>> Inputs;
    for (size_t I = 0; I < ActionCount; ++I) Inputs.push_back(B.Inputs(static_cast<TAction>(I)));
    std::optional<TAction> Taken;
    EXPECT_EQ(B.Bind(C.Edit.Action, InputOf(C.Edit.Input), C.Edit.Replace, &Taken), C.Refused) << C.What;
    if (!C.Refused.empty()) {
      EXPECT_EQ(Taken, std::nullopt) << C.What;
      EXPECT_EQ(B.SaveToText(), Saved) << C.What << ": nothing changed";
      for (size_t I = 0; I < ActionCount; ++I) EXPECT_EQ(B.Inputs(static_cast<TAction>(I)), Inputs[I]) << C.What;
    }
    for (TAction Action : {MenuBack, Pause, Screenshot, Console})
      EXPECT_FALSE(B.Inputs(Action, TBindings::KeysPart).empty()) << C.What << ": " << ActionName(Action);
  }

  // Default for an action whose default key another action now holds: refused, nothing changes.
  TBindings B;
  ASSERT_EQ(B.Bind(Console, *KeyInputFromName("F5")), "");
  ASSERT_EQ(B.Bind(Pause, *KeyInputFromName("C")), "");
  EXPECT_EQ(B.RestoreDefault(Console, TBindings::KeysPart), "C, the default of Console, is bound to Pause; Console keeps what it has");
  EXPECT_EQ(Names(B, Console, TBindings::KeysPart), "F5");
  EXPECT_EQ(B.RestoreDefault(Pause, TBindings::KeysPart), "");
  EXPECT_EQ(B.RestoreDefault(Console, TBindings::KeysPart), "") << "once C is free again";
  EXPECT_EQ(Names(B, Console, TBindings::KeysPart), "C");
}

TEST_F(BindingsFile, RebindingIsSavedBelowTheOtherSettingsAndReadByTheGame) {
  {
    TControlOptions Controls;
    const std::string Plain = Controls.SaveToText();
    ASSERT_EQ(Controls.Bindings().Bind(TAction::SteerLeft, *KeyInputFromName("A")), "");
    ASSERT_EQ(Controls.Bindings().Bind(TAction::Pause, *PadInputFromName("y")), "");
    const std::string Text = Controls.SaveToText();
    ASSERT_EQ(Text.substr(0, Plain.size()), Plain) << "the settings come first, as before";
    EXPECT_NE(Text.find("\nSteerLeft=A\nPadPause=y\n"), std::string::npos) << Text;
    Controls.Save();
  }
  TControlOptions Read;
  EXPECT_EQ(Names(Read.Bindings(), TAction::SteerLeft, TBindings::KeysPart), "A");
  EXPECT_EQ(Names(Read.Bindings(), TAction::Pause, TBindings::PadPart), "y");
  EXPECT_EQ(Names(Read.Bindings(), TAction::CameraForward, TBindings::KeysPart), "");
  Read.Clear();
  EXPECT_EQ(Read.Bindings().SaveToText(), "");
}

}  // namespace
