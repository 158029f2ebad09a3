/*
 * Checks the binary component stream that TKeltoOptions and TWinKeltoOptions write and read: the
 * exact bytes for defaults and for set values, the smallest integer encoding, the EStreamError
 * message each kind of damage raises, and which variations a read still accepts. Expected streams
 * are built with the Bytes helper, which chains raw bytes and Short strings in the order the
 * writer emits them, so each case reads as the stream's layout. Reads go through ReadError, which
 * turns the raised message into a string. Afterwards each test checks which properties were
 * assigned, because a read assigns each property as soon as its entry is complete and does not
 * undo that when it fails later.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TempConfig.h"
#include "options/ComponentStream.h"
#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "sim/Exceptions.h"

namespace {

// The signature, then the class name through Short, then a zero byte where the "a component name"
// case below puts the component's name, so Header ends with an empty name. Short counts as one
// length byte plus the text, as the offsets in TruncatedAtEveryLength count it:
// Header("TKeltoOptions") is 4 + 14 + 1 = 19 bytes.
Bytes Header(const std::string &ClassName) { return std::move(Bytes()("TPF0").Short(ClassName)({0})); }

// Header plus two zeros, which end the empty property list and the child list. The "no end of
// children" case fails without the second zero. This is the 21-byte stream an untouched
// TKeltoOptions saves.
std::vector<uint8_t> KeltoDefaults() { return Header("TKeltoOptions")({0, 0}); }

// The message of the EStreamError a read raises; "" when it raises nothing.
template <class Options>
std::string ReadError(Options &Target, const std::vector<uint8_t> &Stream) {
  // Only EStreamError is caught; any other exception leaves the helper and fails the test, so a
  // case cannot pass by throwing the wrong type.
  try {
    Target.LoadFromStream(Stream);
  } catch (const EStreamError &E) {
    return E.what();
  }
  return "";
}

using StreamWriting = TempConfig;
using StreamReading = TempConfig;

TEST_F(StreamWriting, DefaultsGiveTheShortestStreams) {
  TKeltoOptions Options;
  const std::vector<uint8_t> Kelto = Options.SaveToStream();
  // 21 bytes are the 19 of Header plus the two terminating zeros; with no property away from its
  // default, nothing else is written.
  EXPECT_EQ(Kelto.size(), 21u);
  EXPECT_EQ(Kelto, (std::vector<uint8_t>{0x54, 0x50, 0x46, 0x30, 0x0D, 0x54, 0x4B, 0x65, 0x6C, 0x74, 0x6F,
                                         0x4F, 0x70, 0x74, 0x69, 0x6F, 0x6E, 0x73, 0x00, 0x00, 0x00}));
  TWinKeltoOptions Win;
  const std::vector<uint8_t> WinStream = Win.SaveToStream();
  // 24 bytes: three more than for TKeltoOptions, because the class name is three characters
  // longer.
  EXPECT_EQ(WinStream.size(), 24u);
  EXPECT_EQ(WinStream, (std::vector<uint8_t>{0x54, 0x50, 0x46, 0x30, 0x10, 0x54, 0x57, 0x69, 0x6E, 0x4B, 0x65, 0x6C,
                                             0x74, 0x6F, 0x4F, 0x70, 0x74, 0x69, 0x6F, 0x6E, 0x73, 0x00, 0x00, 0x00}));
}

TEST_F(StreamWriting, WorkedExamples) {
  TKeltoOptions Options;
  Options.SetTextureFiltering(tfLinear);
  Options.SetSoundEnabled(false);
  const std::vector<uint8_t> Kelto = Options.SaveToStream();
  // 62 = 19 header + 17 for the TextureFiltering name + 1 value code + 9 for the identifier
  // tfLinear + 13 for the SoundEnabled name + the false code and two terminators. The enumeration
  // is written as code 7 followed by its identifier's name; the Boolean needs only its code.
  EXPECT_EQ(Kelto.size(), 62u);
  EXPECT_EQ(Kelto, Header("TKeltoOptions").Short("TextureFiltering")({7}).Short("tfLinear").Short("SoundEnabled")(
                       {8, 0, 0}).Get());

  TWinKeltoOptions Win;
  Win.SetFullscreen(false);
  Win.SetWidth(1024);
  Win.SetHeight(768);
  Win.SetColorBits(32);
  const std::vector<uint8_t> WinStream = Win.SaveToStream();
  // 67 = 22 header + 12 Fullscreen + 9 Width + 10 Height + 12 ColorBits + 2 terminators. 1024 is
  // beyond the one-byte range, so Width takes code 3 and the little-endian bytes 0x00 0x04; 768 =
  // 0x0300 works the same way; 32 fits one byte after code 2.
  EXPECT_EQ(WinStream.size(), 67u);
  EXPECT_EQ(WinStream, Header("TWinKeltoOptions")
                           .Short("Fullscreen")({8})
                           .Short("Width")({3, 0x00, 0x04})
                           .Short("Height")({3, 0x00, 0x03})
                           .Short("ColorBits")({2, 0x20, 0, 0})
                           .Get());
}

TEST_F(StreamWriting, EveryNonDefaultInPublishedOrder) {
  TKeltoOptions Options;
  Options.SetTag(-1);
  Options.SetModelDetail(mdVeryHigh);
  Options.SetShadows(false);
  Options.SetStencilShadows(true);
  Options.SetMusicEnabled(false);
  Options.SetSoundEnabled(false);
  Options.SetShowFrameRate(true);
  Options.SetTextureFiltering(tfMipMapNearest);
  // The setters run in one order and the stream lists the properties in another, fixed order, so
  // the written order does not follow the order of assignment. Tag -1 fits one signed byte as
  // 0xFF; false and true are the bare codes 8 and 9.
  EXPECT_EQ(Options.SaveToStream(), Header("TKeltoOptions")
                                        .Short("Tag")({2, 0xFF})
                                        .Short("TextureFiltering")({7})
                                        .Short("tfMipMapNearest")
                                        .Short("ShowFrameRate")({9})
                                        .Short("SoundEnabled")({8})
                                        .Short("MusicEnabled")({8})
                                        .Short("StencilShadows")({9})
                                        .Short("Shadows")({8})
                                        .Short("ModelDetail")({7})
                                        .Short("mdVeryHigh")({0, 0})
                                        .Get());
}

TEST_F(StreamWriting, IntegerTakesTheShortestEncoding) {
  struct Case { int32_t Value; std::vector<uint8_t> Encoded; };
  // Each boundary of the signed one-, two- and four-byte ranges is tested from both sides. 128 is
  // one past 127, so it needs code 3 and the bytes 0x80 0x00. 40000 = 0x9C40 is past 32767, so it
  // takes four bytes: 0x40 0x9C 0x00 0x00. -129 is 0xFF7F as a 16-bit value, written low byte
  // first.
  const Case Cases[] = {
      {127, {2, 0x7F}},
      {128, {3, 0x80, 0x00}},
      {40000, {4, 0x40, 0x9C, 0x00, 0x00}},
      {800, {3, 0x20, 0x03}},
      {1024, {3, 0x00, 0x04}},
      {0, {2, 0x00}},
      {-1, {2, 0xFF}},
      {-128, {2, 0x80}},
      {-129, {3, 0x7F, 0xFF}},
      {32767, {3, 0xFF, 0x7F}},
      {32768, {4, 0x00, 0x80, 0x00, 0x00}},
      {-32768, {3, 0x00, 0x80}},
      {-32769, {4, 0xFF, 0x7F, 0xFF, 0xFF}},
      {INT32_MAX, {4, 0xFF, 0xFF, 0xFF, 0x7F}},
      {INT32_MIN, {4, 0x00, 0x00, 0x00, 0x80}},
  };
  for (const Case &C : Cases) {
    TWinKeltoOptions Win;
    Win.SetWidth(C.Value);
    Bytes Want = Header("TWinKeltoOptions").Short("Width");
    // The encoded bytes are appended one by one after the Width name, followed by the two
    // terminators.
    for (uint8_t B : C.Encoded) Want({B});
    Want({0, 0});
    EXPECT_EQ(Win.SaveToStream(), Want.Get()) << C.Value;
    TWinKeltoOptions Back;
    // Reading the stream back must give the same value, so each width and its sign are checked
    // through decoding as well as encoding.
    Back.LoadFromStream(Win.SaveToStream());
    EXPECT_EQ(Back.Width(), C.Value);
  }
  // Values at their defaults are never written; colour depths fit one byte.
  TWinKeltoOptions Win;
  // 640 and 480 are the defaults, so Width and Height drop out of the stream entirely; 24 is
  // written as 0x18 after code 2.
  Win.SetWidth(640);
  Win.SetHeight(480);
  Win.SetColorBits(24);
  EXPECT_EQ(Win.SaveToStream(), Header("TWinKeltoOptions").Short("ColorBits")({2, 0x18, 0, 0}).Get());
}

TEST_F(StreamReading, DamagedStreamsEndWithTheirError) {
  struct Case { const char *What; std::vector<uint8_t> Stream; const char *Error; };
  // Each stream is wrong in one place, and the expected text is the exception's message. The empty
  // and three-byte streams run out before the signature is complete. A wrong or lower-case
  // signature is a format error, so the signature compare is case-sensitive, unlike the property
  // names in AcceptedVariations. In the last case 0xEF is taken as a class-name length of 239,
  // more than the 13 bytes that follow.
  const Case Cases[] = {
      {"empty", {}, "Stream read error"},
      {"short signature", Bytes()("TPF"), "Stream read error"},
      {"bad signature", Bytes()("TPF1").Short("TKeltoOptions")({0, 0, 0}), "Invalid stream format"},
      {"lower-case signature", Bytes()("tpf0").Short("TKeltoOptions")({0, 0, 0}), "Invalid stream format"},
      {"unknown property", Header("TKeltoOptions").Short("Bogus")({8, 0, 0}), "Property does not exist"},
      {"unknown identifier", Header("TKeltoOptions").Short("TextureFiltering")({7}).Short("tfBilinear")({0, 0}),
       "Invalid property value"},
      {"Boolean code for an enumeration", Header("TKeltoOptions").Short("ModelDetail")({9, 0, 0}),
       "Invalid property value"},
      {"null value", Header("TKeltoOptions").Short("Shadows")({0, 0, 0}), "Invalid property value"},
      {"integer for a Boolean", Header("TKeltoOptions").Short("Shadows")({2, 0, 0, 0}), "Invalid property value"},
      {"Boolean identifier that is not one", Header("TKeltoOptions").Short("Shadows")({7}).Short("Yes")({0, 0}),
       "Invalid property value"},
      {"identifier for an integer", Header("TWinKeltoOptions").Short("Width")({7}).Short("Wide")({0, 0}),
       "Invalid property value"},
      {"Boolean for an integer", Header("TWinKeltoOptions").Short("Width")({9, 0, 0}), "Invalid property value"},
      {"float code for an integer", Header("TWinKeltoOptions").Short("Width")({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       "Invalid property value"},
      {"value for Name", Header("TKeltoOptions").Short("Name")({6}).Short("X")({0, 0}), "Invalid property value"},
      {"child component", Header("TKeltoOptions")({0}).Short("TKeltoOptions")({0, 0, 0, 0}),
       "Invalid stream format"},
      {"no end of children", Header("TKeltoOptions")({0}), "Stream read error"},
      {"flags integer of the wrong kind", Bytes()("TPF0")({0xF2, 7}).Short("TKeltoOptions")({0, 0, 0}),
       "Invalid property value"},
      {"flags integer cut short", Bytes()("TPF0")({0xF2, 4, 1, 2}), "Stream read error"},
      {"class name longer than the data", Bytes()("TPF0")({0xEF})("TKeltoOptions"), "Stream read error"},
  };
  for (const Case &C : Cases) {
    TKeltoOptions Options;
    TWinKeltoOptions Win;
    // The byte after the four-byte signature is the class name's length: 16 for TWinKeltoOptions
    // and 13 for TKeltoOptions. The size check keeps the short cases from indexing past their end;
    // those are read by TKeltoOptions.
    const bool IsWin = C.Stream.size() > 8 && C.Stream[4] == 0x10;
    const std::string Error = IsWin ? ReadError(Win, C.Stream) : ReadError(Options, C.Stream);
    EXPECT_EQ(Error, C.Error) << C.What;
    // Nothing was assigned: every value is still its default.
    EXPECT_EQ(Options.SaveToStream(), KeltoDefaults()) << C.What;
    // 640 is Width's default, the value IntegerTakesTheShortestEncoding shows is left out of the
    // stream.
    EXPECT_EQ(Win.Width(), 640) << C.What;
  }
}

TEST_F(StreamReading, AcceptedVariations) {
  struct Case { const char *What; std::vector<uint8_t> Stream; TTextureFiltering Filtering; bool Shadows; int32_t Tag; };
  // The defaults are tfMipMapLinear, Shadows true and Tag 0, so each case states only what it
  // changed. Property names and identifiers match in any case, and any class name is read into
  // these options. A leading flags byte of 0xF0, 0xF2 or 0xFF is skipped, with the following
  // integer for 0xF2 and 0xFF. Trailing bytes after the end are ignored, and of repeated entries
  // the last one is kept.
  const Case Cases[] = {
      {"identifier in capitals", Header("TKeltoOptions").Short("TextureFiltering")({7}).Short("TFNEAREST")({0, 0}),
       tfNearest, true, 0},
      {"property name in another case", Header("TKeltoOptions").Short("SHADOWS")({8, 0, 0}), tfMipMapLinear, false, 0},
      {"Boolean written as identifier", Header("TKeltoOptions").Short("Shadows")({7}).Short("false")({0, 0}),
       tfMipMapLinear, false, 0},
      {"any class name", Header("TSomethingElse").Short("Shadows")({8, 0, 0}), tfMipMapLinear, false, 0},
      {"a component name", Bytes()("TPF0").Short("TKeltoOptions").Short("Options1").Short("Shadows")({8, 0, 0}),
       tfMipMapLinear, false, 0},
      {"flags byte alone", Bytes()("TPF0")({0xF0}).Short("TKeltoOptions")({0}).Short("Shadows")({8, 0, 0}),
       tfMipMapLinear, false, 0},
      {"flags byte with position", Bytes()("TPF0")({0xF2, 3, 0x34, 0x12}).Short("X")({0}).Short("Shadows")({8, 0, 0}),
       tfMipMapLinear, false, 0},
      {"flags FF with position", Bytes()("TPF0")({0xFF, 2, 5}).Short("X")({0, 0, 0}), tfMipMapLinear, true, 0},
      {"Tag", Header("TKeltoOptions").Short("Tag")({4, 0x78, 0x56, 0x34, 0x12, 0, 0}), tfMipMapLinear, true,
       0x12345678},
      {"bytes after the end", Header("TKeltoOptions")({0, 0, 0xAB, 0xCD}), tfMipMapLinear, true, 0},
      {"repeated property, last wins",
       Header("TKeltoOptions").Short("Shadows")({8}).Short("Shadows")({9}).Short("Shadows")({8, 0, 0}),
       tfMipMapLinear, false, 0},
  };
  for (const Case &C : Cases) {
    TKeltoOptions Options;
    // An empty string means nothing was thrown.
    EXPECT_EQ(ReadError(Options, C.Stream), "") << C.What;
    EXPECT_EQ(Options.TextureFiltering(), C.Filtering) << C.What;
    EXPECT_EQ(Options.Shadows(), C.Shadows) << C.What;
    EXPECT_EQ(Options.Tag(), C.Tag) << C.What;
  }
}

TEST_F(StreamReading, UnknownPropertyKeepsWhatWasReadBeforeIt) {
  TKeltoOptions Options;
  const std::vector<uint8_t> Stream =
      Header("TKeltoOptions").Short("Shadows")({8}).Short("NoSuchThing")({9}).Short("ModelDetail")({7}).Short(
          "mdHigh")({0, 0});
  // Shadows is assigned before the unknown name stops the read, so it stays false. ModelDetail
  // comes after the unknown name and keeps its default mdNormal.
  EXPECT_EQ(ReadError(Options, Stream), "Property does not exist");
  EXPECT_FALSE(Options.Shadows());
  EXPECT_EQ(Options.ModelDetail(), mdNormal);
}

TEST_F(StreamReading, TruncatedAtEveryLength) {
  TWinKeltoOptions Source;
  Source.SetFullscreen(false);
  Source.SetWidth(1024);
  Source.SetHeight(768);
  Source.SetColorBits(32);
  const std::vector<uint8_t> Full = Source.SaveToStream();
  // Offsets just past each complete entry of the 67-byte stream.
  const size_t FullscreenEnd = 22 + 11 + 1, WidthEnd = FullscreenEnd + 6 + 3, HeightEnd = WidthEnd + 7 + 3,
               ColorBitsEnd = HeightEnd + 10 + 2;
  // 22 header + 11 for the Fullscreen name + 1 code gives 34. Width adds 6 + 3 (43), Height 7 + 3
  // (53) and ColorBits 10 + 2 (65), and the two terminators make 67.
  ASSERT_EQ(ColorBitsEnd + 2, Full.size());
  // Every shorter prefix, down to empty, must end in a read error, even one cut only inside the
  // terminators. A property counts as read once its whole entry is there: at length 43 Width is
  // already 1024 though Height is still 480.
  for (size_t Length = 0; Length < Full.size(); ++Length) {
    TWinKeltoOptions Win;
    const std::vector<uint8_t> Cut(Full.begin(), Full.begin() + static_cast<std::ptrdiff_t>(Length));
    EXPECT_EQ(ReadError(Win, Cut), "Stream read error") << Length;
    // Fullscreen defaults to true and was saved as false, so it flips exactly at FullscreenEnd.
    EXPECT_EQ(Win.Fullscreen(), Length < FullscreenEnd) << Length;
    EXPECT_EQ(Win.Width(), Length < WidthEnd ? 640 : 1024) << Length;
    EXPECT_EQ(Win.Height(), Length < HeightEnd ? 480 : 768) << Length;
    EXPECT_EQ(Win.ColorBits(), Length < ColorBitsEnd ? 16 : 32) << Length;
  }

  TKeltoOptions KeltoSource;
  KeltoSource.SetTextureFiltering(tfLinear);
  KeltoSource.SetSoundEnabled(false);
  const std::vector<uint8_t> Kelto = KeltoSource.SaveToStream();
  // This stream holds an identifier, and cutting inside its name must also fail with a read error.
  for (size_t Length = 0; Length < Kelto.size(); ++Length) {
    TKeltoOptions Options;
    const std::vector<uint8_t> Cut(Kelto.begin(), Kelto.begin() + static_cast<std::ptrdiff_t>(Length));
    EXPECT_EQ(ReadError(Options, Cut), "Stream read error") << Length;
  }
}

}  // namespace
