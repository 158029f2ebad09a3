// Kelto3DBench's command line: run lengths, the game's options by their published names,
// and clear errors for anything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSettings.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"

namespace {

// Option objects read the store when they are made: point it at an empty folder.
class BenchSettings : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so it needs Pattern's writable buffer, and FFolder is
  // copied only after it succeeds. The last argument 1 makes setenv overwrite any value already
  // set.
  void SetUp() override {
    std::string Pattern = (std::filesystem::temp_directory_path() / "kelto_bench_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
    FFolder = Pattern;
    setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
  }
  // The variable is unset before the folder goes, so no later test sees a path to a removed
  // folder.
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(FFolder);
  }
  std::filesystem::path FFolder;
};

// None of these names is a game option, so Options must stay empty in every case.
TEST_F(BenchSettings, RunLengthsAndTheirDefaults) {
  struct TCase {
    std::vector<std::string> Args;
    int32_t Frames, Repeat, SimFrames;
    double Seconds, SimSeconds;
  };
  // The fourth and fifth cases show the asymmetry: --seconds zeroes Frames, while --frames leaves
  // Seconds at 4. The last case checks the skipped '+' and a name in capitals.
  const TCase Cases[] = {
      {{}, 0, 3, 0, 2.0, 1.0},
      {{"--frames=50", "--repeat=5"}, 50, 5, 0, 2.0, 1.0},
      {{"--seconds=0.5", "--sim-seconds=3"}, 0, 3, 0, 0.5, 3.0},
      {{"frames=10", "--seconds=4"}, 0, 3, 0, 4.0, 1.0},  // the later of the two wins
      {{"--seconds=4", "--frames=10"}, 10, 3, 0, 4.0, 1.0},
      {{"--sim-frames=200"}, 0, 3, 200, 2.0, 1.0},
      {{"--FRAMES=+7"}, 7, 3, 0, 2.0, 1.0},
  };
  for (const TCase &Case : Cases) {
    // This prints the arguments of a failing case, since every case shares the same EXPECT lines.
    SCOPED_TRACE(::testing::PrintToString(Case.Args));
    const TBenchSettings S = ParseBenchArguments(Case.Args);
    EXPECT_EQ(S.Frames, Case.Frames);
    EXPECT_EQ(S.Repeat, Case.Repeat);
    EXPECT_EQ(S.SimFrames, Case.SimFrames);
    // Comparing exactly is sound here: 0.5, 2, 3 and 4 are exact in binary, and from_chars yields
    // the same double as the literal.
    EXPECT_EQ(S.Seconds, Case.Seconds);
    EXPECT_EQ(S.SimSeconds, Case.SimSeconds);
    EXPECT_TRUE(S.Options.empty());
  }
}

TEST_F(BenchSettings, GameOptionsReachBothOptionObjects) {
  // Names and identifiers in odd letter cases show that matching ignores case for both.
  const TBenchSettings S = ParseBenchArguments({"modeldetail=MDVERYHIGH", "TextureFiltering=tfNearest",
                                                "Shadows=off", "StencilShadows=on", "Width=1024", "height=768",
                                                "Fullscreen=False", "Sound=on"});
  // These objects are made after SetUp has pointed the store at an empty folder, so they start
  // from the options' own defaults.
  TWinKeltoOptions WinOptions;
  TKeltoOptions Options;
  ApplyBenchDefaults(Options, WinOptions);
  // The defaults are checked first, so the later checks show the assignments overriding them.
  EXPECT_FALSE(Options.SoundEnabled());
  EXPECT_FALSE(Options.MusicEnabled());
  EXPECT_FALSE(WinOptions.Fullscreen());
  ApplyOptionAssignments(S.Options, Options, WinOptions);
  EXPECT_EQ(Options.ModelDetail(), mdVeryHigh);
  EXPECT_EQ(Options.TextureFiltering(), tfNearest);
  EXPECT_FALSE(Options.Shadows());
  EXPECT_TRUE(Options.StencilShadows());
  EXPECT_TRUE(Options.SoundEnabled());
  EXPECT_TRUE(Options.MusicEnabled());
  EXPECT_EQ(WinOptions.Width(), 1024);
  EXPECT_EQ(WinOptions.Height(), 768);
  EXPECT_FALSE(WinOptions.Fullscreen());
  EXPECT_EQ(WinOptions.ColorBits(), 16);  // untouched
}

TEST_F(BenchSettings, LaterAssignmentWins) {
  // Both assignments are kept in the list, and they are applied in order.
  const TBenchSettings S = ParseBenchArguments({"ModelDetail=mdLow", "ModelDetail=mdHigh"});
  TWinKeltoOptions WinOptions;
  TKeltoOptions Options;
  ApplyOptionAssignments(S.Options, Options, WinOptions);
  EXPECT_EQ(Options.ModelDetail(), mdHigh);
}

TEST_F(BenchSettings, ScreensIsASwitchOffByDefault) {
  EXPECT_FALSE(ParseBenchArguments({}).Screens);
  EXPECT_TRUE(ParseBenchArguments({"--screens=on"}).Screens);
  // The dashes differ between the two arguments and both reach the same field.
  EXPECT_FALSE(ParseBenchArguments({"--screens=on", "screens=off"}).Screens);
  EXPECT_TRUE(ParseBenchArguments({"--screens=on"}).Options.empty()) << "not a game option";
}

TEST_F(BenchSettings, SplitIsASwitchOffByDefaultAndRunsAlone) {
  EXPECT_FALSE(ParseBenchArguments({}).Split);
  EXPECT_TRUE(ParseBenchArguments({"--split=on"}).Split);
  EXPECT_FALSE(ParseBenchArguments({"--split=on", "--split=off"}).Split);
  EXPECT_FALSE(ParseBenchArguments({"--split=on"}).Screens);
  // Screens ends off, so the conflict check after the loop does not fire.
  EXPECT_TRUE(ParseBenchArguments({"--split=on", "--screens=on", "--screens=off"}).Split);
  EXPECT_TRUE(ParseBenchArguments({"--split=on"}).Options.empty()) << "not a game option";
  try {
    ParseBenchArguments({"--split=on", "--screens=on"});
    // This is reached only if no exception was thrown.
    ADD_FAILURE() << "accepted both";
  } catch (const EConvertError &E) {
    EXPECT_EQ(std::string(E.what()), "--screens=on and --split=on are separate runs");
  }
}

TEST_F(BenchSettings, BadArgumentsAreRefusedWithTheirReason) {
  struct TCase {
    std::string Arg;
    std::string Message;
  };
  // "ModelDetail=3" shows that an enumeration takes no ordinal, "99999999999" overflows int32_t,
  // and "--repeat=" is an empty value.
  const TCase Cases[] = {
      {"--frames", "Expected Name=Value, got '--frames'"},
      {"--frames=0", "--frames needs a whole number of at least 1, got '0'"},
      {"--frames=-3", "--frames needs a whole number of at least 1, got '-3'"},
      {"--frames=12x", "--frames needs a whole number of at least 1, got '12x'"},
      {"--frames=99999999999", "--frames needs a whole number of at least 1, got '99999999999'"},
      {"--repeat=", "--repeat needs a whole number of at least 1, got ''"},
      {"--seconds=0", "--seconds needs a number of seconds above 0, got '0'"},
      {"--seconds=nan", "--seconds needs a number of seconds above 0, got 'nan'"},
      {"--seconds=inf", "--seconds needs a number of seconds above 0, got 'inf'"},
      {"--sim-seconds=-1", "--sim-seconds needs a number of seconds above 0, got '-1'"},
      {"ModelDetail=ultra", "'ultra' is not a value of ModelDetail (mdLow, mdNormal, mdHigh, mdVeryHigh)"},
      {"ModelDetail=3", "'3' is not a value of ModelDetail (mdLow, mdNormal, mdHigh, mdVeryHigh)"},
      {"Shadows=maybe", "'maybe' is not a value of Shadows (False, True)"},
      {"Width=wide", "'wide' is not a value of Width (a whole number)"},
      {"Sound=loud", "'loud' is not a value of Sound (on, off)"},
      {"--screens=all", "'all' is not a value of screens (on, off)"},
      {"--split=2", "'2' is not a value of split (on, off)"},
      {"Name=x", "Unknown setting 'Name'"},  // published, but not an option
      {"Tag=1", "Unknown setting 'Tag'"},
      {"Fog=on", "Unknown setting 'Fog'"},   // a console property, not an option
      {"=1", "Unknown setting ''"},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Arg);
    try {
      // A valid "--frames=5" comes first, so each error must come from the second argument and not
      // stop at the first.
      ParseBenchArguments({"--frames=5", Case.Arg});
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError &E) {
      // The message is compared in full, since users see it as it stands.
      EXPECT_EQ(std::string(E.what()), Case.Message);
    }
  }
}

}  // namespace
