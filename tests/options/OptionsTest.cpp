/*
 * Tests TKeltoOptions and TWinKeltoOptions against a fresh temporary settings folder. The cases
 * cover the defaults when nothing is stored, the global pointers each object sets while it lives,
 * how far a damaged stored stream is read, save and load round trips, the published property
 * table, and the console lines a StencilShadows change sends. Stored values are built with Bytes
 * as a "TPF0" header, a short class name, a zero byte, then property names as short strings each
 * followed by its value. Each constructed object loads the value stored at that moment, so a save
 * inside an inner scope is seen by the objects built after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TempConfig.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"

namespace {

// Records the console lines the options send; uninstalls itself at the end of the test.
class OptionsConsole : public TempConfig {
 protected:
  // The recorder is installed after the base SetUp, so Sent gathers every line sent for the rest
  // of the test, in the order sent.
  void SetUp() override {
    TempConfig::SetUp();
    SetOptionsConsole([this](const std::string &Line) { Sent.push_back(Line); });
  }
  // The recorder captures this, so it is removed before the fixture goes away; a later console
  // line can then no longer reach a dead Sent.
  void TearDown() override {
    SetOptionsConsole(nullptr);
    TempConfig::TearDown();
  }
  std::vector<std::string> Sent;
};

using Options = TempConfig;

// The folder is first proven absent, so every value checked below is a built-in default and not
// something read from disk.
TEST_F(Options, NoStoredValuesGiveTheDefaults) {
  ASSERT_FALSE(std::filesystem::exists(Folder()));
  TKeltoOptions Kelto;
  EXPECT_EQ(Kelto.TextureFiltering(), tfMipMapLinear);
  EXPECT_FALSE(Kelto.ShowFrameRate());
  EXPECT_TRUE(Kelto.SoundEnabled());
  EXPECT_TRUE(Kelto.MusicEnabled());
  EXPECT_FALSE(Kelto.StencilShadows());
  EXPECT_TRUE(Kelto.Shadows());
  EXPECT_EQ(Kelto.ModelDetail(), mdNormal);
  EXPECT_EQ(Kelto.Tag(), 0);
  EXPECT_EQ(Kelto.Name(), "");
  EXPECT_EQ(Kelto.Owner(), nullptr);
  TWinKeltoOptions Win;
  EXPECT_TRUE(Win.Fullscreen());
  EXPECT_EQ(Win.Width(), 640);
  EXPECT_EQ(Win.Height(), 480);
  EXPECT_EQ(Win.ColorBits(), 16);
  // Reading created nothing.
  EXPECT_FALSE(std::filesystem::exists(Root / "Quiltmark"));
}

// Both pointers are null before and after the scope, and point at the live objects inside it, so
// destruction clears them.
TEST_F(Options, GlobalsFollowTheObjects) {
  EXPECT_EQ(GlobalOptions, nullptr);
  EXPECT_EQ(GlobalWinOptions, nullptr);
  {
    TKeltoOptions Kelto;
    TWinKeltoOptions Win;
    EXPECT_EQ(GlobalOptions, &Kelto);
    EXPECT_EQ(GlobalWinOptions, &Win);
  }
  EXPECT_EQ(GlobalOptions, nullptr);
  EXPECT_EQ(GlobalWinOptions, nullptr);
}

// Each case overwrites the Options value and builds a new object that loads it. Entries read
// before the damage keep their stored values and the rest stay at their defaults. Example: in
// "unknown property after Shadows", Shadows is already false when Nope is met, so ModelDetail
// stays mdNormal even though a valid mdHigh entry follows. In "cut inside the last entry", the
// length byte promises 6 characters but only "mdHi" follows, so ModelDetail again stays mdNormal.
TEST_F(Options, DamagedStoredValuesLeaveDefaultsAfterTheDamage) {
  struct Case { const char *What; std::vector<uint8_t> Stored; bool Shadows; TModelDetail Detail; };
  const Case Cases[] = {
      {"empty value", {}, true, mdNormal},
      {"not a stream", Bytes()("garbage that is not a stream"), true, mdNormal},
      {"unknown property after Shadows",
       Bytes()("TPF0").Short("TKeltoOptions")({0}).Short("Shadows")({8}).Short("Nope")({9}).Short("ModelDetail")(
           {7}).Short("mdHigh")({0, 0}),
       false, mdNormal},
      {"cut inside the last entry", Bytes()("TPF0").Short("TKeltoOptions")({0}).Short("Shadows")({8}).Short(
                                        "ModelDetail")({7})({6})("mdHi"),
       false, mdNormal},
      {"whole", Bytes()("TPF0").Short("TKeltoOptions")({0}).Short("Shadows")({8}).Short("ModelDetail")({7}).Short(
                    "mdHigh")({0, 0}),
       false, mdHigh},
  };
  for (const Case &C : Cases) {
    WriteValue("Options", C.Stored);
    TKeltoOptions Kelto;
    EXPECT_EQ(Kelto.Shadows(), C.Shadows) << C.What;
    EXPECT_EQ(Kelto.ModelDetail(), C.Detail) << C.What;
    EXPECT_TRUE(Kelto.SoundEnabled()) << C.What;
    EXPECT_EQ(Kelto.TextureFiltering(), tfMipMapLinear) << C.What;
  }
}

// Flag drives the booleans in opposite directions, so two swapped properties would fail. The sizes
// cover 0, a negative value, both INT32 extremes and ColorBits across 127 and 128.
TEST_F(Options, SaveWritesTheStreamAndRoundTrips) {
  struct Case { TTextureFiltering Filtering; TModelDetail Detail; bool Flag; int32_t Width, Height, Bits; };
  const Case Cases[] = {
      {tfLinear, mdLow, false, 800, 600, 24},         {tfNearest, mdVeryHigh, true, 1024, 768, 32},
      {tfMipMapLinear, mdNormal, true, 640, 480, 16}, {tfMipMapNearest, mdHigh, false, 0, -5, 127},
      {tfLinear, mdHigh, true, INT32_MAX, INT32_MIN, 128},
  };
  for (const Case &C : Cases) {
    {
      TKeltoOptions Kelto;
      Kelto.SetTextureFiltering(C.Filtering);
      Kelto.SetModelDetail(C.Detail);
      Kelto.SetShowFrameRate(C.Flag);
      Kelto.SetSoundEnabled(!C.Flag);
      Kelto.SetMusicEnabled(C.Flag);
      Kelto.SetStencilShadows(C.Flag);
      Kelto.SetShadows(!C.Flag);
      Kelto.Save();
      // The stored file must be byte for byte the stream, with nothing else written around it.
      EXPECT_EQ(ReadValue("Options"), Kelto.SaveToStream());
      TWinKeltoOptions Win;
      Win.SetFullscreen(C.Flag);
      Win.SetWidth(C.Width);
      Win.SetHeight(C.Height);
      Win.SetColorBits(C.Bits);
      Win.Save();
      EXPECT_EQ(ReadValue("WinOptions"), Win.SaveToStream());
    }
    TKeltoOptions Kelto;
    EXPECT_EQ(Kelto.TextureFiltering(), C.Filtering);
    EXPECT_EQ(Kelto.ModelDetail(), C.Detail);
    EXPECT_EQ(Kelto.ShowFrameRate(), C.Flag);
    EXPECT_EQ(Kelto.SoundEnabled(), !C.Flag);
    EXPECT_EQ(Kelto.MusicEnabled(), C.Flag);
    EXPECT_EQ(Kelto.StencilShadows(), C.Flag);
    EXPECT_EQ(Kelto.Shadows(), !C.Flag);
    TWinKeltoOptions Win;
    EXPECT_EQ(Win.Fullscreen(), C.Flag);
    EXPECT_EQ(Win.Width(), C.Width);
    EXPECT_EQ(Win.Height(), C.Height);
    EXPECT_EQ(Win.ColorBits(), C.Bits);
  }
  // Saving the defaults leaves exactly the shortest streams.
  std::filesystem::remove(Folder() / "Options");
  std::filesystem::remove(Folder() / "WinOptions");
  TKeltoOptions().Save();
  TWinKeltoOptions().Save();
  // The sizes are exact, so a change to how the default streams are laid out fails here.
  EXPECT_EQ(ReadValue("Options")->size(), 21u);
  EXPECT_EQ(ReadValue("WinOptions")->size(), 24u);
}

// 9 is not one of the four ModelDetail identifiers. Shadows, saved in the same call, still reads
// back false, so leaving the bad entry out does not cut off the rest of the stream. The detail
// loads as mdNormal.
TEST_F(Options, EnumerationOutsideItsTypeIsLeftOutOfTheStream) {
  TKeltoOptions Kelto;
  Kelto.SetModelDetail(static_cast<TModelDetail>(9));
  Kelto.SetShadows(false);
  Kelto.Save();
  TKeltoOptions Back;
  EXPECT_EQ(Back.ModelDetail(), mdNormal);
  EXPECT_FALSE(Back.Shadows());
}

// AllProperties lists the inherited Name and Tag before the class's own properties. FindProperty
// ignores letter case ("texturefiltering", "WIDTH"), and SetOrdinal changes what the getter then
// returns.
TEST_F(Options, PublishedInStreamedOrderWithWorkingAccess) {
  TKeltoOptions Kelto;
  std::vector<std::string> Names;
  for (const TPropertyInfo *P : Kelto.ClassInfo().AllProperties()) Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"Name", "Tag", "TextureFiltering", "ShowFrameRate", "SoundEnabled",
                                             "MusicEnabled", "StencilShadows", "Shadows", "ModelDetail"}));
  const TPropertyInfo *Filtering = Kelto.ClassInfo().FindProperty("texturefiltering");
  ASSERT_NE(Filtering, nullptr);
  EXPECT_EQ(Filtering->Kind, TPropertyKind::Enumeration);
  EXPECT_EQ(Filtering->Default, tfMipMapLinear);
  Filtering->SetOrdinal(Kelto, tfNearest);
  EXPECT_EQ(Kelto.TextureFiltering(), tfNearest);
  EXPECT_EQ(Filtering->GetOrdinal(Kelto), tfNearest);
  const TPropertyInfo *Detail = Kelto.ClassInfo().FindProperty("ModelDetail");
  ASSERT_NE(Detail, nullptr);
  EXPECT_EQ(Detail->Identifiers, (std::vector<std::string>{"mdLow", "mdNormal", "mdHigh", "mdVeryHigh"}));

  TWinKeltoOptions Win;
  Names.clear();
  for (const TPropertyInfo *P : Win.ClassInfo().AllProperties()) Names.push_back(P->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"Name", "Tag", "Fullscreen", "Width", "Height", "ColorBits"}));
  const TPropertyInfo *Width = Win.ClassInfo().FindProperty("WIDTH");
  ASSERT_NE(Width, nullptr);
  EXPECT_EQ(Width->Default, 640);
  Width->SetOrdinal(Win, 1280);
  EXPECT_EQ(Win.Width(), 1280);
  EXPECT_EQ(Win.ClassName(), "TWinKeltoOptions");
  EXPECT_EQ(Kelto.ClassName(), "TKeltoOptions");
}

// A StencilShadows value of True taken from the stored value sends no line while loading.
// Afterwards only a real change sends one.
TEST_F(OptionsConsole, LoadingStencilShadowsSendsNothing) {
  WriteValue("Options", Bytes()("TPF0").Short("TKeltoOptions")({0}).Short("StencilShadows")({9, 0, 0}));
  TKeltoOptions Kelto;
  EXPECT_TRUE(Kelto.StencilShadows());
  EXPECT_TRUE(Sent.empty());
  // Already True: nothing to send.
  Kelto.SetStencilShadows(true);
  EXPECT_TRUE(Sent.empty());
  Kelto.SetStencilShadows(false);
  EXPECT_EQ(Sent, (std::vector<std::string>{"StencilBits 0"}));
}

// Setting the value it already holds sends nothing. A change made through the published property
// sends a line just as the setter does.
TEST_F(OptionsConsole, SettingSendsOncePerChange) {
  TKeltoOptions Kelto;
  Kelto.SetStencilShadows(true);
  EXPECT_EQ(Sent, (std::vector<std::string>{"StencilBits 1"}));
  Kelto.SetStencilShadows(true);
  EXPECT_EQ(Sent.size(), 1u);
  // Through the published property, as the console sets it.
  Kelto.ClassInfo().FindProperty("stencilshadows")->SetOrdinal(Kelto, 0);
  EXPECT_EQ(Sent, (std::vector<std::string>{"StencilBits 1", "StencilBits 0"}));
  EXPECT_FALSE(Kelto.StencilShadows());
}

// The stream throws at the Bogus entry after StencilShadows was already read. The read value
// stays, and the next change still sends, so loading mode ends even when reading raises.
TEST_F(OptionsConsole, FailedReadEndsLoadingToo) {
  TKeltoOptions Kelto;
  // StencilShadows True is read, then the stream breaks off.
  EXPECT_THROW(Kelto.LoadFromStream(Bytes()("TPF0").Short("TKeltoOptions")({0}).Short("StencilShadows")({9}).Short(
                   "Bogus")({8, 0, 0})),
               EStreamError);
  EXPECT_TRUE(Kelto.StencilShadows());
  EXPECT_TRUE(Sent.empty());
  Kelto.SetStencilShadows(false);
  EXPECT_EQ(Sent, (std::vector<std::string>{"StencilBits 0"}));
}

// With no console installed, the setter still changes the value.
TEST_F(OptionsConsole, WithoutAConsoleNothingIsSent) {
  SetOptionsConsole(nullptr);
  TKeltoOptions Kelto;
  Kelto.SetStencilShadows(true);
  EXPECT_TRUE(Kelto.StencilShadows());
  EXPECT_TRUE(Sent.empty());
}

TEST_F(OptionsConsole, ConsoleMayReplaceTheOptionsWhileHandlingTheLine) {
  // The game answers the line by rebuilding itself, options included.
  auto Kelto = std::make_unique<TKeltoOptions>();
  // The handler destroys the object whose setter is still running, removes itself and builds a
  // replacement. The test needs the setter to return cleanly afterwards, with one line sent and
  // GlobalOptions on the new object. Nothing was saved, so the new object loads the default False.
  SetOptionsConsole([&](const std::string &Line) {
    Sent.push_back(Line);
    Kelto.reset();
    SetOptionsConsole(nullptr);
    Kelto = std::make_unique<TKeltoOptions>();
  });
  Kelto->SetStencilShadows(true);
  EXPECT_EQ(Sent, (std::vector<std::string>{"StencilBits 1"}));
  EXPECT_EQ(GlobalOptions, Kelto.get());
  EXPECT_FALSE(Kelto->StencilShadows());  // the new object read the stored value
}

}  // namespace
