/*
 * Turns the bench's command-line arguments into run lengths, two mode switches and a list of
 * option assignments, and later writes those assignments into the game's two option objects.
 * ParseBenchArguments splits each Name=Value and handles the bench's own names itself. Any other
 * name is looked up among the published properties of the rendering and sound options, then of the
 * display options, and PropertyOrdinal turns its value into an ordinal. Assignments hold only a
 * name and an ordinal, so parsing needs no option objects. Calling ApplyBenchDefaults before
 * ApplyOptionAssignments lets the command line override the defaults.
 */
#include "BenchSettings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "options/KeltoOptions.h"
#include "options/WinKeltoOptions.h"
#include "platform/Component.h"
#include "sim/Exceptions.h"

namespace {

// The option properties a command line may set: the class's own, not Name and Tag.
const TPropertyInfo *FindOptionProperty(const TClassInfo &Info, std::string_view Name) {
  // Only Info.Properties is searched, with SameText, and the first match wins; null sends the
  // caller on to the next class or to "Unknown setting".
  for (const TPropertyInfo &P : Info.Properties)
    if (SameText(P.Name, Name)) return &P;
  return nullptr;
}

// std::from_chars does not take a leading '+' for integers, so one is skipped here ("+7" gives 7),
// while '-' still reaches from_chars. A value beyond int32_t, such as "99999999999", fails with
// result_out_of_range.
bool ParseWhole(std::string_view Text, int32_t &Value) {
  const char *First = Text.data();
  const char *Last = First + Text.size();
  if (First != Last && *First == '+') ++First;
  const auto [End, Error] = std::from_chars(First, Last, Value);
  // The whole text must be consumed ("12x" fails), and First != Last also rejects an empty value
  // or a lone "+".
  return Error == std::errc() && End == Last && First != Last;
}

// No '+' is skipped here, so "+2" fails. from_chars reads "nan" and "inf" as doubles, which is why
// isfinite is checked; Value > 0 rejects "0" and "-1", while "0.5" passes.
bool ParseSeconds(std::string_view Text, double &Value) {
  const char *First = Text.data();
  const char *Last = First + Text.size();
  const auto [End, Error] = std::from_chars(First, Last, Value);
  return Error == std::errc() && End == Last && First != Last && std::isfinite(Value) && Value > 0;
}

// A switch: its identifiers (False, True), or on/off, yes/no, 1/0.
bool ParseSwitch(std::string_view Text, int32_t &Ordinal) {
  // Matching ignores case, so the identifiers "True" and "False" that Boolean errors list are
  // accepted here too.
  for (std::string_view On : {"true", "on", "yes", "1"})
    if (SameText(Text, On)) {
      Ordinal = 1;
      return true;
    }
  for (std::string_view Off : {"false", "off", "no", "0"})
    if (SameText(Text, Off)) {
      Ordinal = 0;
      return true;
    }
  return false;
}

// Boolean gives 0 or 1. Enumeration gives the identifier's index: mdVeryHigh is 3 in mdLow,
// mdNormal, mdHigh, mdVeryHigh. Integer gives the parsed number. An enumeration does not take a
// number, so "ModelDetail=3" fails, and any other kind always reaches the error.
int32_t PropertyOrdinal(const TPropertyInfo &P, std::string_view Value) {
  int32_t Ordinal = 0;
  switch (P.Kind) {
    case TPropertyKind::Boolean:
      if (ParseSwitch(Value, Ordinal)) return Ordinal;
      break;
    case TPropertyKind::Enumeration:
      for (size_t I = 0; I < P.Identifiers.size(); ++I)
        if (SameText(P.Identifiers[I], Value)) return static_cast<int32_t>(I);
      break;
    case TPropertyKind::Integer:
      if (ParseWhole(Value, Ordinal)) return Ordinal;
      break;
    default:
      break;
  }
  // The allowed values are the identifiers joined with ", ", e.g. "False, True" for a Boolean. For
  // an Integer property the list is replaced by "a whole number".
  std::string Allowed;
  for (const std::string &Identifier : P.Identifiers) Allowed += (Allowed.empty() ? "" : ", ") + Identifier;
  if (P.Kind == TPropertyKind::Integer) Allowed = "a whole number";
  // A string_view need not be null-terminated, so it is printed with %.*s and its length.
  throw EConvertError(Format("'%.*s' is not a value of %s (%s)", static_cast<int>(Value.size()), Value.data(),
                             P.Name.c_str(), Allowed.c_str()));
}

}  // namespace

// Only these three options are set; every other option keeps the value it was given when the
// objects were made.
void ApplyBenchDefaults(TKeltoOptions &Options, TWinKeltoOptions &WinOptions) {
  WinOptions.SetFullscreen(false);
  Options.SetSoundEnabled(false);
  Options.SetMusicEnabled(false);
}

// Arguments are handled in order, so a later argument overwrites a field set by an earlier one.
// Option assignments are all kept, and the later one wins when they are applied.
TBenchSettings ParseBenchArguments(const std::vector<std::string> &Args) {
  TBenchSettings Settings;
  for (const std::string &Arg : Args) {
    // The split is at the first '=', so a value may itself contain '='. "=1" yields an empty name
    // and ends as "Unknown setting ''".
    const size_t Equals = Arg.find('=');
    if (Equals == std::string::npos) throw EConvertError(Format("Expected Name=Value, got '%s'", Arg.c_str()));
    // All leading dashes are stripped before matching, so "frames", "-frames" and "--frames" are
    // the same setting.
    std::string_view Name(Arg.data(), Equals);
    const std::string_view Value(Arg.data() + Equals + 1, Arg.size() - Equals - 1);
    while (!Name.empty() && Name.front() == '-') Name.remove_prefix(1);

    // Error messages quote the name as typed, dashes included, e.g. "--frames needs ...". Target
    // may already hold the rejected number, but the throw discards Settings.
    auto Whole = [&](int32_t &Target, int32_t Least) {
      if (!ParseWhole(Value, Target) || Target < Least)
        throw EConvertError(Format("%s needs a whole number of at least %d, got '%.*s'", Arg.substr(0, Equals).c_str(),
                                   Least, static_cast<int>(Value.size()), Value.data()));
    };
    auto Seconds = [&](double &Target) {
      if (!ParseSeconds(Value, Target))
        throw EConvertError(Format("%s needs a number of seconds above 0, got '%.*s'", Arg.substr(0, Equals).c_str(),
                                   static_cast<int>(Value.size()), Value.data()));
    };

    if (SameText(Name, "frames")) {
      Whole(Settings.Frames, 1);
    } else if (SameText(Name, "seconds")) {
      Seconds(Settings.Seconds);
      // Frames > 0 selects a frame count, so zeroing it makes Seconds apply. --frames leaves
      // Seconds alone, so "--seconds=4 --frames=10" ends with Frames 10.
      Settings.Frames = 0;
    } else if (SameText(Name, "repeat")) {
      Whole(Settings.Repeat, 1);
    } else if (SameText(Name, "sim-frames")) {
      Whole(Settings.SimFrames, 1);
    } else if (SameText(Name, "sim-seconds")) {
      Seconds(Settings.SimSeconds);
      Settings.SimFrames = 0;
    } else if (SameText(Name, "screens") || SameText(Name, "split")) {
      // One branch serves both switches; the name chooses both the field and the word in the error
      // message.
      int32_t On = 0;
      if (!ParseSwitch(Value, On))
        throw EConvertError(Format("'%.*s' is not a value of %s (on, off)", static_cast<int>(Value.size()),
                                   Value.data(), SameText(Name, "split") ? "split" : "screens"));
      (SameText(Name, "split") ? Settings.Split : Settings.Screens) = On != 0;
    } else if (SameText(Name, "Sound")) {
      int32_t On = 0;
      if (!ParseSwitch(Value, On))
        throw EConvertError(Format("'%.*s' is not a value of Sound (on, off)", static_cast<int>(Value.size()),
                                   Value.data()));
      // "Sound" is matched before the property lookup and becomes two assignments on the rendering
      // and sound options.
      Settings.Options.push_back({"SoundEnabled", On, false});
      Settings.Options.push_back({"MusicEnabled", On, false});
    } else if (const TPropertyInfo *P = FindOptionProperty(TKeltoOptions::StaticClassInfo(), Name)) {
      Settings.Options.push_back({P->Name, PropertyOrdinal(*P, Value), false});
    } else if (const TPropertyInfo *P = FindOptionProperty(TWinKeltoOptions::StaticClassInfo(), Name)) {
      // The display options are searched only when the first class has no property of that name.
      Settings.Options.push_back({P->Name, PropertyOrdinal(*P, Value), true});
    } else {
      throw EConvertError(Format("Unknown setting '%.*s'", static_cast<int>(Name.size()), Name.data()));
    }
  }
  // This is checked after the loop, so only the final values count: "--split=on --screens=on
  // --screens=off" passes.
  if (Settings.Screens && Settings.Split) throw EConvertError("--screens=on and --split=on are separate runs");
  return Settings;
}

void ApplyOptionAssignments(const std::vector<TOptionAssignment> &Assignments, TKeltoOptions &Options,
                            TWinKeltoOptions &WinOptions) {
  for (const TOptionAssignment &A : Assignments) {
    // ForDisplay, set during parsing, picks the display options; otherwise the rendering and sound
    // options get the assignment.
    TObject &Target = A.ForDisplay ? static_cast<TObject &>(WinOptions) : static_cast<TObject &>(Options);
    // Parsing found the property, so it is there.
    Target.ClassInfo().FindProperty(A.Name)->SetOrdinal(Target, A.Ordinal);
  }
}

const char *BenchUsage() {
  return "usage: Kelto3DBench [--frames=N | --seconds=S] [--repeat=N] [--sim-frames=N | --sim-seconds=S]\n"
         "                    [--screens=on | --split=on] [Name=Value ...]\n"
         "Measures the game on this machine: the bare frame of its window, demo frames behind the\n"
         "menu, frames without the menu, the simulation alone, start-up and peak memory.\n"
         "Each frame measure runs --seconds (default 2) or --frames, --repeat times (default 3);\n"
         "each simulation measure --sim-seconds of CPU (default 1) or --sim-frames updates.\n"
         "Name=Value sets one of the game's options for this run only (the stored options are\n"
         "not touched): ModelDetail=mdLow|mdNormal|mdHigh|mdVeryHigh,\n"
         "TextureFiltering=tfLinear|tfNearest|tfMipMapLinear|tfMipMapNearest, Shadows=on|off,\n"
         "StencilShadows=on|off, Sound=on|off (default off), ShowFrameRate=on|off,\n"
         "Width=N, Height=N (default 640x480), Fullscreen=on|off (default off), ColorBits=N.\n"
         "--screens=on measures only the frames without the menu three ways, side by side: in a\n"
         "window of Width x Height, fullscreen at the desktop's mode drawing Width x Height and\n"
         "scaling it, and fullscreen drawing at the desktop's own size.\n"
         "--split=on measures only the frames without the menu of one player and of a two-player\n"
         "match split between both ends (the demo's point, drawn as a match draws it), alternating.\n"
         "Output: one line per measure, 'name value unit'.\n";
}
