// The control settings file: defaults, what a damaged line leaves, the text written back
// with its comments, and the store's whole-file replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "TempConfig.h"
#include "options/Controls.h"
#include "sim/Exceptions.h"

namespace {

// The values a TControlOptions holds when nothing was read. Each case lists its expected values
// against these, and TValues{} stands for an untouched object.
struct TValues {
  float MouseSensitivity = 1;
  bool Gamepad = true, PauseOnFocusLoss = true;
  int32_t MaxFrameRate = 0;
  bool VSync = false;
};

// Sensitivity is compared with ==, so a value that does not survive reading or writing exactly
// fails here. What is printed with any failure to name the input.
void ExpectValues(const TControlOptions &C, const TValues &V, const std::string &What) {
  EXPECT_EQ(C.MouseSensitivity(), V.MouseSensitivity) << What;
  EXPECT_EQ(C.Gamepad(), V.Gamepad) << What;
  EXPECT_EQ(C.PauseOnFocusLoss(), V.PauseOnFocusLoss) << What;
  EXPECT_EQ(C.MaxFrameRate(), V.MaxFrameRate) << What;
  EXPECT_EQ(C.VSync(), V.VSync) << What;
}

using ControlsTest = TempConfig;

TEST_F(ControlsTest, NoFileGivesTheDefaults) {
  TControlOptions Controls;
  // Constructing an options object points GlobalControls at it; with the temporary folder empty,
  // it finds no Controls.ini.
  EXPECT_EQ(GlobalControls, &Controls);
  ExpectValues(Controls, TValues{}, "no file");
}

TEST_F(ControlsTest, EachLineIsReadOnItsOwnAndDamageFallsBackToTheDefault) {
  struct Case {
    std::string Text;
    TValues Values;
  };
  // Each line is judged alone: a bad line leaves its setting at the last valid value or the
  // default and never spoils the lines around it. Names match in any case, and blanks around the
  // key and value are dropped. Lines starting with # or ; and section headings are skipped.
  // MaxFrameRate takes 0 to 1000 and MouseSensitivity 0 to 100, ends included. Exponents, inf,
  // nan, a decimal comma, trailing text and an empty value are all refused.
  const Case Cases[] = {
      {"MouseSensitivity=2.5\nGamepad=false\nPauseOnFocusLoss=no\nMaxFrameRate=144\nVSync=on\n",
       {2.5f, false, false, 144, true}},
      {"  mousesensitivity =  0.25 \r\n VSYNC\t= TRUE\r\n", {0.25f, true, true, 0, true}},  // case, blanks, CR LF
      {"# MaxFrameRate=60\n; VSync=true\n[Controls]\nMaxFrameRate=30\n", {1, true, true, 30, false}},
      {"MaxFrameRate=60\nMaxFrameRate=90\n", {1, true, true, 90, false}},               // the last one wins
      {"MaxFrameRate=60\nMaxFrameRate=fast\n", {1, true, true, 60, false}},             // ... that is valid
      {"MaxFrameRate=-1\nMouseSensitivity=-0.5\n", {1, true, true, 0, false}},          // out of range
      {"MaxFrameRate=1001\nMouseSensitivity=100.5\n", {1, true, true, 0, false}},
      {"MaxFrameRate=1000\nMouseSensitivity=100\n", {100, true, true, 1000, false}},
      {"MaxFrameRate=99999999999\nMouseSensitivity=nan\nVSync=maybe\n", {1, true, true, 0, false}},
      {"MouseSensitivity=1e1\nMouseSensitivity=inf\nMouseSensitivity=1,5\nGamepad=\n", {1, true, true, 0, false}},
      {"MaxFrameRate=60fps\nMaxFrameRate 60\nUnknown=1\n=true\n", {1, true, true, 0, false}},
      {"MouseSensitivity=0\n", {0, true, true, 0, false}},
      {std::string("VSync=true\0\nMaxFrameRate=5", 26), {1, true, true, 5, false}},  // a NUL spoils its line only
      {"", {}},
  };
  // The NUL case passes its length, 26, because a plain literal would end at the NUL. Its last
  // line has no newline and is still read.
  for (const Case &C : Cases) {
    TControlOptions Controls;
    Controls.LoadFromText(C.Text);
    ExpectValues(Controls, C.Values, C.Text);
  }
}

TEST_F(ControlsTest, ReadingIgnoresTheLocalesDecimalSeparator) {
  // The locale is saved first and set back at the end so later tests format numbers as before. In
  // the German locale the C library's decimal separator is a comma, yet the reader and writer must
  // keep using the point.
  const std::string Saved = std::setlocale(LC_NUMERIC, nullptr);
  // Machines without the locale skip the test; setlocale has then left the locale unchanged.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale here";
  TControlOptions Controls;
  Controls.LoadFromText("MouseSensitivity=1.75\n");
  Controls.SetMaxFrameRate(1);
  EXPECT_EQ(Controls.MouseSensitivity(), 1.75f);
  // The written line must use the point too, so the file reads the same under any locale.
  EXPECT_NE(Controls.SaveToText().find("MouseSensitivity=1.75\n"), std::string::npos);
  std::setlocale(LC_NUMERIC, Saved.c_str());
}

TEST_F(ControlsTest, SaveWritesCommentedLinesThatReadBackTheSame) {
  {
    // The inner block ends this object's life before the second object reads the file.
    TControlOptions Controls;
    Controls.SetMouseSensitivity(0.1f);
    Controls.SetGamepad(false);
    Controls.SetMaxFrameRate(75);
    Controls.SetVSync(true);
    Controls.Save();
  }
  // ReadValue gives the stored bytes of the file or nothing; the ASSERT stops the test before an
  // empty result is dereferenced.
  const auto Stored = ReadValue("Controls.ini");
  ASSERT_TRUE(Stored);
  const std::string Text(Stored->begin(), Stored->end());
  EXPECT_EQ(Text.rfind("# ", 0), 0u) << "opens with a comment";
  // Each expected line is searched with the newline before it, so a match is a whole line rather
  // than the end of a longer key.
  for (const char *Line : {"\nMouseSensitivity=0.1\n", "\nGamepad=false\n", "\nPauseOnFocusLoss=true\n",
                           "\nMaxFrameRate=75\n", "\nVSync=true\n"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line;
  TControlOptions Again;  // reads the file
  ExpectValues(Again, {0.1f, false, true, 75, true}, Text);
  // Only the settings file remains in the folder once Save returns.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Controls.ini"}) << "no temporary file is left";
}

TEST_F(ControlsTest, EverySensitivityIsWrittenSoThatItReadsBackAsTheSameValue) {
  // Returns the text after "\nMouseSensitivity=", whose 18 characters are skipped, up to the next
  // newline.
  const auto Written = [](const TControlOptions &C) {
    const std::string Text = C.SaveToText();
    const size_t Start = Text.find("\nMouseSensitivity=") + 18;
    return Text.substr(Start, Text.find('\n', Start) - Start);
  };
  // Bit patterns are compared, so even the last bit of the float must survive being written and
  // read.
  const auto ExpectReadBack = [&](float Value, const std::string &What) {
    TControlOptions Controls;
    Controls.SetMouseSensitivity(Value);
    TControlOptions Again;
    Again.LoadFromText(Controls.SaveToText());
    EXPECT_EQ(std::bit_cast<uint32_t>(Again.MouseSensitivity()), std::bit_cast<uint32_t>(Value))
        << What << " written as " << Written(Controls);
  };
  struct Case {
    float Value;
    const char *Text;
  };
  // Each text reads back to exactly the given float and is what the writer produces. It always has
  // a digit after the point ("1.0") and never an exponent, which the reader refuses, so the
  // smallest denormal needs 45 places after the point.
  const Case Cases[] = {
      {0, "0.0"},
      {1, "1.0"},
      {100, "100.0"},
      {std::nextafter(100.0f, 0.0f), "99.99999"},  // just under the limit
      {0.1f, "0.1"},
      {2.75f, "2.75"},
      {0.000001f, "0.000001"},
      {1e-32f, "0.00000000000000000000000000000001"},  // too long for the old 32-character buffer
      {std::numeric_limits<float>::min(), "0.000000000000000000000000000000000000011754944"},
      {std::nextafter(std::numeric_limits<float>::min(), 0.0f), "0.000000000000000000000000000000000000011754942"},
      {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
  };
  for (const Case &C : Cases) {
    TControlOptions Controls;
    Controls.LoadFromText(std::string("MouseSensitivity=") + C.Text + "\n");
    EXPECT_EQ(std::bit_cast<uint32_t>(Controls.MouseSensitivity()), std::bit_cast<uint32_t>(C.Value)) << C.Text;
    EXPECT_EQ(Written(Controls), C.Text);
    ExpectReadBack(C.Value, C.Text);
  }
  // The first, middle and last value of every power of two from the denormals up to 100: every
  // length the written text can take.
  for (float Low = std::numeric_limits<float>::denorm_min(); Low <= TControlOptions::MaxMouseSensitivity; Low *= 2) {
    // High is the last float below 2 * Low, capped at 100. Low doubles exactly, so the loop visits
    // every power of two from denorm_min until it passes 100: Low = 64 gives High = 100, and the
    // next value, 128, ends the loop.
    const float High = std::min(std::nextafter(Low * 2, 0.0f), TControlOptions::MaxMouseSensitivity);
    // Four values per range are tested: its bottom, the next float up, one a third of the way up
    // and its top. The failure message names each value by its bit pattern.
    for (const float Value : {Low, std::nextafter(Low, High), Low + (High - Low) / 3, High})
      ExpectReadBack(Value, std::to_string(std::bit_cast<uint32_t>(Value)));
  }
}

// Saving over a file the player wrote by hand keeps their comments and the lines the game
// does not know where they were; each setting is rewritten in its place, refused lines go.
TEST_F(ControlsTest, SavingKeepsThePlayersCommentsAndUnknownLinesInPlace) {
  // The expected text below shows the rules. CR characters at line ends are dropped, and
  // Gamepad=off is rewritten as false where it stood. The two blank lines become one, and
  // steerleft = A is written as SteerLeft=A. Pause=C and SteerRight=Nowhere go. Of the two
  // MaxFrameRate lines, only the last survives, in its own place.
  const std::string Hand =
      "# my controls\r\n"
      "MouseSensitivity=2.5\n"
      "; keep the pad off on this machine\n"
      "Gamepad=off\n"
      "FutureSetting=7\n"
      "Later=\r\r\r\n"
      "[Section]\n"
      "\n"
      "\n"
      "steerleft = A\n"
      "# old line\n"
      "Pause=C\n"
      "SteerRight=Nowhere\n"
      "MaxFrameRate=60\n"
      "MaxFrameRate=90\n";
  TControlOptions Controls;
  Controls.LoadFromText(Hand);
  Controls.SetVSync(true);
  const std::string Saved = Controls.SaveToText();
  // The header comment is added at the top. The settings the file lacked, PauseOnFocusLoss and
  // VSync, are appended at the end, each after a blank line and its own comment.
  EXPECT_EQ(Saved,
            "# Kelto3D controls, written by Kelto3DConfig. One key=value a line; '#' or ';' starts\n"
            "# a comment. A missing or unreadable line takes its default.\n"
            "\n"
            "# my controls\n"
            "MouseSensitivity=2.5\n"
            "; keep the pad off on this machine\n"
            "Gamepad=false\n"
            "FutureSetting=7\n"
            "Later=\n"
            "[Section]\n"
            "\n"
            "SteerLeft=A\n"
            "# old line\n"
            "MaxFrameRate=90\n"
            "\n"
            "# Pause a point and stop drawing while the window is in the background: true or false.\n"
            "PauseOnFocusLoss=true\n"
            "\n"
            "# Wait for the display's refresh before showing a frame: true or false.\n"
            "VSync=true\n");
  // Read and saved again: the same text, the same values.
  TControlOptions Again;
  Again.LoadFromText(Saved);
  EXPECT_EQ(Again.SaveToText(), Saved);
  ExpectValues(Again, {2.5f, false, true, 90, true}, Saved);
  // Refused lines were not written, so reading the saved text refuses nothing.
  EXPECT_TRUE(Again.Bindings().Refusals().empty());

  // A file as the dialog writes it stays that file: values change in place, the bindings'
  // heading comes and goes with the bindings.
  TControlOptions Fresh;
  Fresh.SetMaxFrameRate(30);
  const std::string Plain = Fresh.SaveToText();
  // Bind returns an empty string on success, and the ASSERT stops the test if the binding is
  // refused. KeyInputFromName's result is dereferenced, so the name must be one it knows.
  ASSERT_EQ(Fresh.Bindings().Bind(TAction::SteerLeft, *KeyInputFromName("A")), "");
  const std::string Rebound = Fresh.SaveToText();
  TControlOptions Read;
  Read.LoadFromText(Plain);
  ASSERT_EQ(Read.Bindings().Bind(TAction::SteerLeft, *KeyInputFromName("A")), "");
  // Reading Plain and then binding gives exactly the text Fresh gives after the same binding: the
  // saved text depends on the values, not on whether they came from a file.
  EXPECT_EQ(Read.SaveToText(), Rebound);
  Read.LoadFromText(Rebound);
  ASSERT_EQ(Read.Bindings().RestoreDefault(TAction::SteerLeft, TBindings::KeysPart), "");
  // Restoring SteerLeft's keys to their default removes its line and the bindings' heading, which
  // brings the text back to Plain.
  EXPECT_EQ(Read.SaveToText(), Plain);
  Read.LoadFromText(Plain);
  EXPECT_EQ(Read.SaveToText(), Plain);
}

// Files put together from the lines players write (comments, settings valid or not, bindings
// accepted or refused, blank lines, garbage, CR LF): saving reads back as the same values and
// bindings, and saving that again gives the same text.
TEST_F(ControlsTest, WhatIsSavedOverAnyFileReadsBackAndSavesTheSame) {
  // Lines covers every kind of line a player may write, including the bindings' heading comment on
  // its own, so a file can hold that heading with no bindings under it.
  const char *const Lines[] = {"# a comment", "; another", "", "   ", "MouseSensitivity=2.5", "MouseSensitivity=x",
                               "gamepad = off", "MaxFrameRate=60", "MaxFrameRate=9999", "VSync=true\r",
                               "PauseOnFocusLoss=no", "SteerLeft=A", "SteerLeft=Nowhere", "CameraForward=A",
                               "Pause=C", "Console=F5", "PadPause=back", "PadSteerLeft=start", "SteerRight=Escape",
                               "Theme=dark", "[Controls]", "=true", "just words",
                               ("# Rebound actions: Action=Key[, Key...] with SDL's key names or Mouse "
                                "Left/Right/Middle,")};
  uint32_t Seed = 20261215;
  // A fixed linear congruential sequence that wraps modulo 2^32 in uint32_t, so every run builds
  // the same 2000 files and any failure can be reproduced.
  const auto Next = [&] { return Seed = Seed * 1664525u + 1013904223u; };
  for (int Round = 0; Round < 2000; ++Round) {
    std::string Text;
    // Each file gets 0 to 11 lines, each a random entry of Lines; a count of 0 gives an empty
    // file.
    const int Count = static_cast<int>(Next() % 12);
    for (int I = 0; I < Count; ++I) Text += std::string(Lines[Next() % std::size(Lines)]) + "\n";
    TControlOptions Read;
    Read.LoadFromText(Text);
    // The value stays below 200, inside the setter's range of 0 to 1000.
    if (Next() % 2 == 0) Read.SetMaxFrameRate(static_cast<int32_t>(Next() % 200));
    // The binding may be refused, so its result is dropped; either outcome must survive the round
    // trip.
    if (Next() % 3 == 0) (void)Read.Bindings().Bind(TAction::SteerUp, *KeyInputFromName("W"));
    const std::string Saved = Read.SaveToText();
    TControlOptions Again;
    Again.LoadFromText(Saved);
    // The expected values are those of the object that saved, not of the text it read, since the
    // setter may have changed MaxFrameRate.
    ExpectValues(Again, {Read.MouseSensitivity(), Read.Gamepad(), Read.PauseOnFocusLoss(), Read.MaxFrameRate(),
                         Read.VSync()},
                 Text);
    for (size_t A = 0; A < ActionCount; ++A)
      ASSERT_EQ(Again.Bindings().Inputs(static_cast<TAction>(A)), Read.Bindings().Inputs(static_cast<TAction>(A)))
          << Text << "saved as\n" << Saved;
    ASSERT_TRUE(Again.Bindings().Refusals().empty()) << Text << "saved as\n" << Saved;
    // Saving what was read from a save gives the same text, so the format settles after one save.
    ASSERT_EQ(Again.SaveToText(), Saved) << Text;
  }
}

TEST_F(ControlsTest, AFailedSaveNamesTheFileAndLeavesWhatWasThere) {
  // A folder where the file should be: nothing can replace it, not even as root.
  std::filesystem::create_directories(Folder() / "Controls.ini" / "inside");
  TControlOptions Controls;
  // The folder is not read as settings, so the object starts from its defaults.
  ExpectValues(Controls, TValues{}, "a folder is no settings file");
  Controls.SetMaxFrameRate(10);
  try {
    Controls.Save();
    ADD_FAILURE() << "saved over a folder";
  } catch (const ERegistryException &E) {
    // The failure raises ERegistryException, and its message names the file.
    EXPECT_STREQ(E.what(), "Failed to set data for 'Controls.ini'");
  }
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "Controls.ini" / "inside"));
  // Nothing besides the folder is left, so a failed save leaves no temporary file behind.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Controls.ini"}) << "no temporary file is left";
}

TEST_F(ControlsTest, SettersRefuseValuesOutOfRange) {
  TControlOptions Controls;
  // Each refusal throws EConvertError and leaves the value as it was, as the final check shows.
  // NaN is refused too, though it is neither below 0 nor above 100.
  EXPECT_THROW(Controls.SetMaxFrameRate(-1), EConvertError);
  EXPECT_THROW(Controls.SetMaxFrameRate(1001), EConvertError);
  EXPECT_THROW(Controls.SetMouseSensitivity(-0.01f), EConvertError);
  EXPECT_THROW(Controls.SetMouseSensitivity(std::nanf("")), EConvertError);
  ExpectValues(Controls, TValues{}, "after refusals");
}

}  // namespace
