/*
 * Holds the control settings in memory, publishes them as component properties, and reads and
 * writes them as key=value text. The constructor registers the object in GlobalControls and loads
 * the stored text. LoadFromText resets every field through Clear, keeps the raw text in FRead,
 * takes each valid setting line and hands every other key to the bindings, which resolve once at
 * the end. Saving builds a fresh file from the current fields and merges it into FRead with
 * MergeIniText, so the player's own lines survive; ControlsKey tells the merge which keys belong
 * to this file.
 */
#include "options/Controls.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "options/IniText.h"
#include "options/OptionStorage.h"
#include "sim/Exceptions.h"

TControlOptions *GlobalControls = nullptr;

namespace {

// The whole text as a finite decimal in '.' notation, whatever the locale.
std::optional<float> ParseDecimal(std::string_view Text) {
  // from_chars takes a leading '-' but not '+', so a '+' is dropped first.
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  float Value = 0;
  // The fixed format reads no exponent: in "1e5" parsing stops at 'e', and the End check below
  // refuses the text; from_chars ignores the locale.
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, std::chars_format::fixed);
  // Trailing text such as "1.5x" leaves End short, a value too large for float gives an error, and
  // "inf" or "nan" parse but fail isfinite.
  if (Error != std::errc() || End != Text.data() + Text.size() || !std::isfinite(Value)) return std::nullopt;
  return Value;
}

std::optional<int32_t> ParseWhole(std::string_view Text) {
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  int32_t Value = 0;
  // A value outside int32_t gives result_out_of_range and is refused.
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 10);
  if (Error != std::errc() || End != Text.data() + Text.size()) return std::nullopt;
  return Value;
}

// NaN fails both comparisons and so is out of range; -0 passes because -0 >= 0 holds.
bool SensitivityInRange(float Value) { return Value >= 0 && Value <= TControlOptions::MaxMouseSensitivity; }
bool FrameRateInRange(int32_t Value) { return Value >= 0 && Value <= TControlOptions::MaxMaxFrameRate; }

// The shortest '.' decimal that ParseDecimal reads back as exactly Value, whatever the locale;
// a whole number keeps a ".0". Value must be finite. The text grows until it fits: a tiny
// value such as 1e-32 takes 34 characters, the smallest denormal 47.
std::string DecimalText(float Value) {
  // to_chars with fixed format and no precision gives the shortest round-trip digits, and it fails
  // with value_too_large when the buffer is short, so the buffer doubles until the text fits.
  // Example: 1.0f gives "1", then ".0" is appended to make "1.0"; 0.5f gives "0.5".
  std::string Text(16, '\0');
  for (;;) {
    const auto [End, Error] = std::to_chars(Text.data(), Text.data() + Text.size(), Value, std::chars_format::fixed);
    if (Error == std::errc()) {
      Text.resize(static_cast<size_t>(End - Text.data()));
      break;
    }
    Text.resize(Text.size() * 2);
  }
  if (Text.find('.') == std::string::npos) Text += ".0";
  return Text;
}

}  // namespace

TControlOptions::TControlOptions() {
  GlobalControls = this;
  Load();
}

TControlOptions::~TControlOptions() {
  // Each constructor overwrites the global, so it is cleared only when no later object has
  // replaced this one.
  if (GlobalControls == this) GlobalControls = nullptr;
}

const TClassInfo &TControlOptions::StaticClassInfo() {
  // Built once, on the first call; properties are appended in published order, after TComponent's.
  // The two ranged setters validate and raise EConvertError on a streamed value out of range,
  // while the Boolean ones assign the field directly.
  static const TClassInfo Info = [] {
    using Self = TControlOptions;
    TClassInfo I{"TControlOptions", &TComponent::StaticClassInfo(), {}, {}};
    auto &P = I.Properties;
    P.push_back(publish::Single<Self>(
        "MouseSensitivity", [](const Self &S) { return S.FMouseSensitivity; },
        [](Self &S, float V) { S.SetMouseSensitivity(V); }));
    P.push_back(publish::Boolean<Self>(
        "Gamepad", [](const Self &S) { return S.FGamepad; }, [](Self &S, bool V) { S.FGamepad = V; }));
    P.push_back(publish::Boolean<Self>(
        "PauseOnFocusLoss", [](const Self &S) { return S.FPauseOnFocusLoss; },
        [](Self &S, bool V) { S.FPauseOnFocusLoss = V; }));
    P.push_back(publish::Integer<Self>(
        "MaxFrameRate", [](const Self &S) { return S.FMaxFrameRate; },
        [](Self &S, int32_t V) { S.SetMaxFrameRate(V); }));
    P.push_back(publish::Boolean<Self>(
        "VSync", [](const Self &S) { return S.FVSync; }, [](Self &S, bool V) { S.FVSync = V; }));
    return I;
  }();
  return Info;
}

void TControlOptions::SetMouseSensitivity(float Value) {
  if (!SensitivityInRange(Value)) throw EConvertError(Format("Invalid parameter: %g", static_cast<double>(Value)));
  // -0 passes the range check, hence the normalisation.
  FMouseSensitivity = Value == 0 ? 0.0f : Value;  // never -0
}

void TControlOptions::SetMaxFrameRate(int32_t Value) {
  if (!FrameRateInRange(Value)) throw EConvertError(Format("Invalid parameter: %d", Value));
  FMaxFrameRate = Value;
}

void TControlOptions::Clear() {
  FMouseSensitivity = DefaultMouseSensitivity;
  FGamepad = true;
  FPauseOnFocusLoss = true;
  FMaxFrameRate = 0;
  FVSync = false;
  FBindings.Clear();
}

void TControlOptions::Load() {
  // The bytes are viewed as text without a copy; LoadFromText copies them into FRead, so the view
  // need not outlive the call.
  LoadStoredValue(ValueName, [this](const std::vector<uint8_t> &Bytes) {
    LoadFromText(std::string_view(reinterpret_cast<const char *>(Bytes.data()), Bytes.size()));
  });
}

void TControlOptions::LoadFromText(std::string_view Text) {
  // Clearing first makes a key that Text lacks fall back to its default rather than keep a value
  // from an earlier load; an unreadable line is skipped, so the last valid line for a key wins.
  Clear();
  FRead = std::string(Text);
  ForEachIniSetting(Text, [this](std::string_view Key, std::string_view Value) {
    if (SameText(Key, "MouseSensitivity")) {
      // Same rule as SetMouseSensitivity, but a bad value is ignored instead of raising.
      if (const auto V = ParseDecimal(Value); V && SensitivityInRange(*V)) FMouseSensitivity = *V == 0 ? 0.0f : *V;
    } else if (SameText(Key, "Gamepad")) {
      if (const auto V = ParseIniBoolean(Value)) FGamepad = *V;
    } else if (SameText(Key, "PauseOnFocusLoss")) {
      if (const auto V = ParseIniBoolean(Value)) FPauseOnFocusLoss = *V;
    } else if (SameText(Key, "MaxFrameRate")) {
      if (const auto V = ParseWhole(Value); V && FrameRateInRange(*V)) FMaxFrameRate = *V;
    } else if (SameText(Key, "VSync")) {
      if (const auto V = ParseIniBoolean(Value)) FVSync = *V;
    } else {
      // Every key not matched above, including unknown ones, goes to the bindings with its trimmed
      // value.
      FBindings.ReadLine(Key, Value);
    }
  });
  // Runs once, after all lines, so the bindings are settled with the whole file seen.
  FBindings.Resolve();
}

namespace {

// Passed to MergeIniText as one of our own comments, so an old file's heading is dropped once no
// action is rebound and FreshText no longer contains it.
constexpr const char *BindingsHeading =
    "# Rebound actions: Action=Key[, Key...] with SDL's key names or Mouse Left/Right/Middle,\n"
    "# PadAction=button with SDL's controller button names. Other actions keep their keys.\n";

// Keys this file owns, letter case ignored: the five settings, an action name, or "Pad" followed
// by one (e.g. "PadSteerLeft"). The merge drops an owned line that the fresh text lacks.
bool ControlsKey(std::string_view Key) {
  for (const char *Name : {"MouseSensitivity", "Gamepad", "PauseOnFocusLoss", "MaxFrameRate", "VSync"})
    if (SameText(Key, Name)) return true;
  if (ActionFromName(Key)) return true;
  return Key.size() > 3 && SameText(Key.substr(0, 3), "Pad") && ActionFromName(Key.substr(3));
}

}  // namespace

std::string TControlOptions::SaveToText() const {
  const std::string Fresh = FreshText();
  // Fresh lacks the bindings heading when nothing is rebound, so it is added to the comment set
  // for the merge to still recognise an old copy as ours.
  return MergeIniText(FRead, Fresh, ControlsKey, Fresh + BindingsHeading);
}

std::string TControlOptions::FreshText() const {
  // Each setting line follows its own comment block; the bindings block is appended only when some
  // action is rebound.
  return "# Kelto3D controls, written by Kelto3DConfig. One key=value a line; '#' or ';' starts\n"
         "# a comment. A missing or unreadable line takes its default.\n"
         "\n"
         "# Paddle speed per pixel of mouse motion, 0 to 100 (1.0 = standard, 0 = no mouse steering).\n"
         "MouseSensitivity=" + DecimalText(FMouseSensitivity) + "\n"
         "\n"
         "# Steer and use the menu with a game controller: true or false.\n"
         "Gamepad=" + IniBooleanText(FGamepad) + "\n"
         "\n"
         "# Pause a point and stop drawing while the window is in the background: true or false.\n"
         "PauseOnFocusLoss=" + IniBooleanText(FPauseOnFocusLoss) + "\n"
         "\n"
         "# Frames per second at most, 0 to 1000 (0 = as many as the machine draws).\n"
         "MaxFrameRate=" + std::to_string(FMaxFrameRate) + "\n"
         "\n"
         "# Wait for the display's refresh before showing a frame: true or false.\n"
         "VSync=" + IniBooleanText(FVSync) + "\n" + BindingsText();
}

std::string TControlOptions::BindingsText() const {
  const std::string Lines = FBindings.SaveToText();
  // No rebound action means no heading either.
  if (Lines.empty()) return {};
  return "\n" + std::string(BindingsHeading) + Lines;
}

void TControlOptions::Save() const {
  const std::string Text = SaveToText();
  // The text is stored byte for byte, with no terminator.
  SaveStoredValue(ValueName, std::vector<uint8_t>(Text.begin(), Text.end()));
}
