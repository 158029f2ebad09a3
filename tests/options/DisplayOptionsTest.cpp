// The display settings file: defaults, what a damaged line leaves, the text written back,
// and that the stored option values never carry these settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempConfig.h"
#include "options/DisplayOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/Component.h"

namespace {

// The expected state of the three flags. All false is what a fresh object reports with no file,
// and also what any damaged line leaves.
struct TValues {
  bool ExclusiveFullscreen = false, DesktopResolution = false, WindowProportions = false;
};

// What tags each failure with the input text or bit pattern, so a failing case names itself.
void ExpectValues(const TDisplayOptions &D, const TValues &V, const std::string &What) {
  EXPECT_EQ(D.ExclusiveFullscreen(), V.ExclusiveFullscreen) << What;
  EXPECT_EQ(D.DesktopResolution(), V.DesktopResolution) << What;
  EXPECT_EQ(D.WindowProportions(), V.WindowProportions) << What;
}

using DisplayOptionsTest = TempConfig;

// With no file, constructing the object makes it GlobalDisplayOptions, and all three flags are
// false.
TEST_F(DisplayOptionsTest, NoFileGivesTheDefaults) {
  TDisplayOptions Display;
  EXPECT_EQ(GlobalDisplayOptions, &Display);
  ExpectValues(Display, TValues{}, "no file");
}

// One object loads every text in turn, so each load must start again from the defaults. Example:
// case 1 sets all three flags, yet case 2 expects the first two false.
TEST_F(DisplayOptionsTest, EachLineIsReadOnItsOwnAndDamageFallsBackToTheDefault) {
  struct Case {
    std::string Text;
    TValues Values;
  };
  // Values yes, 1 and ON count as true, and key names ignore case. A later valid line overrides an
  // earlier one ("false" wins), while an invalid later value ("wide") leaves the earlier one
  // standing. Lines without '=', with an empty key or value, or with an unknown key change
  // nothing. The last text is 33 bytes long so that it keeps the embedded NUL after "true", and
  // that damaged line must not count as true.
  const Case Cases[] = {
      {"ExclusiveFullscreen=true\nDesktopResolution=yes\nWindowProportions=1\n", {true, true, true}},
      {"  windowproportions = ON \r\n", {false, false, true}},                 // case, blanks, CR LF
      {"# ExclusiveFullscreen=true\n; DesktopResolution=true\n", {}},           // comments
      {"WindowProportions=true\nWindowProportions=false\n", {}},                // the last one wins
      {"WindowProportions=true\nWindowProportions=wide\n", {false, false, true}},  // ... that is valid
      {"ExclusiveFullscreen\nDesktopResolution=\n=true\nUnknown=true\n", {}},
      {std::string("ExclusiveFullscreen=true\0garbage\n", 33) + "\xff\xfe=\x01\n", {}},
  };
  TDisplayOptions Display;
  for (const Case &C : Cases) {
    Display.LoadFromText(C.Text);
    ExpectValues(Display, C.Values, C.Text);
  }
}

// Bit 0 drives ExclusiveFullscreen, bit 1 DesktopResolution and bit 2 WindowProportions. Example:
// Bits 5 saves true, false, true. The inner scope ends the writer before a new object reads the
// file.
TEST_F(DisplayOptionsTest, SavedTextReadsBackAndTheOptionValuesStayUntouched) {
  for (int Bits = 0; Bits < 8; ++Bits) {
    {
      TDisplayOptions Display;
      Display.SetExclusiveFullscreen((Bits & 1) != 0);
      Display.SetDesktopResolution((Bits & 2) != 0);
      Display.SetWindowProportions((Bits & 4) != 0);
      Display.Save();
    }
    TDisplayOptions Read;
    ExpectValues(Read, {(Bits & 1) != 0, (Bits & 2) != 0, (Bits & 4) != 0}, std::to_string(Bits));
  }
  // The display mode's own value is neither written nor changed by these settings.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "WinOptions"));
  // 24 bytes is the size of the default stream, so the display settings add nothing to it.
  TWinKeltoOptions WinOptions;
  EXPECT_EQ(WinOptions.SaveToStream().size(), 24u);
}

// The comment and the unknown Scale line stay in their order, the known line is rewritten as
// "true" from "yes", and the missing settings are added. Loading the result and saving it again
// must give identical text.
TEST_F(DisplayOptionsTest, SavingKeepsThePlayersCommentsAndUnknownLinesInPlace) {
  TDisplayOptions Display;
  Display.LoadFromText("# on the laptop only\nWindowProportions=yes\nScale=2\n");
  Display.SetDesktopResolution(true);
  const std::string Saved = Display.SaveToText();
  EXPECT_NE(Saved.find("\n# on the laptop only\nWindowProportions=true\nScale=2\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("\nDesktopResolution=true\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("\nExclusiveFullscreen=false\n"), std::string::npos) << Saved;
  TDisplayOptions Again;
  Again.LoadFromText(Saved);
  ExpectValues(Again, {false, true, true}, Saved);
  EXPECT_EQ(Again.SaveToText(), Saved);
  // Without a file read, the whole file as before.
  TDisplayOptions New;
  // Loading empty text counts as no file, so the full default file with its header is written.
  New.LoadFromText("");
  EXPECT_EQ(New.SaveToText().rfind("# Kelto3D display, written by Kelto3DConfig.", 0), 0u);
}

TEST_F(DisplayOptionsTest, TheSettingsAreReachedByNameAsTheConsoleDoes) {
  TDisplayOptions Display;
  // Each name is spelled in a different letter case, paired with the getter that must reflect the
  // change.
  const std::pair<const char *, bool (TDisplayOptions::*)() const> Settings[] = {
      {"exclusivefullscreen", &TDisplayOptions::ExclusiveFullscreen},
      {"DesktopResolution", &TDisplayOptions::DesktopResolution},
      {"WINDOWPROPORTIONS", &TDisplayOptions::WindowProportions}};
  for (const auto &[Name, Getter] : Settings) {
    // The lookup ignores letter case, the Kind is Boolean, and SetOrdinal(1) switches the flag on.
    const TPropertyInfo *Property = Display.ClassInfo().FindProperty(Name);
    ASSERT_NE(Property, nullptr) << Name;
    EXPECT_EQ(Property->Kind, TPropertyKind::Boolean) << Name;
    Property->SetOrdinal(Display, 1);
    EXPECT_TRUE((Display.*Getter)()) << Name;
    EXPECT_EQ(Property->GetOrdinal(Display), 1) << Name;
  }
}

}  // namespace
