/*
 * Holds the three display switches, publishes them as Boolean properties, and reads and writes
 * them as key=value text. The constructor registers the object in GlobalDisplayOptions and loads
 * the stored text. LoadFromText resets all three switches to false, keeps the text in FRead and
 * takes each valid line. SaveToText merges a freshly written file into FRead, so the player's
 * comments and foreign lines stay.
 */
#include "options/DisplayOptions.h"

#include <vector>

#include "options/IniText.h"
#include "options/OptionStorage.h"

TDisplayOptions *GlobalDisplayOptions = nullptr;

TDisplayOptions::TDisplayOptions() {
  GlobalDisplayOptions = this;
  Load();
}

TDisplayOptions::~TDisplayOptions() {
  // Cleared only when no later object has taken the global over.
  if (GlobalDisplayOptions == this) GlobalDisplayOptions = nullptr;
}

const TClassInfo &TDisplayOptions::StaticClassInfo() {
  // Built once, on the first call; all three setters assign the field directly, so streaming never
  // raises here.
  static const TClassInfo Info = [] {
    using Self = TDisplayOptions;
    TClassInfo I{"TDisplayOptions", &TComponent::StaticClassInfo(), {}, {}};
    auto &P = I.Properties;
    P.push_back(publish::Boolean<Self>(
        "ExclusiveFullscreen", [](const Self &S) { return S.FExclusiveFullscreen; },
        [](Self &S, bool V) { S.FExclusiveFullscreen = V; }));
    P.push_back(publish::Boolean<Self>(
        "DesktopResolution", [](const Self &S) { return S.FDesktopResolution; },
        [](Self &S, bool V) { S.FDesktopResolution = V; }));
    P.push_back(publish::Boolean<Self>(
        "WindowProportions", [](const Self &S) { return S.FWindowProportions; },
        [](Self &S, bool V) { S.FWindowProportions = V; }));
    return I;
  }();
  return Info;
}

void TDisplayOptions::Load() {
  LoadStoredValue(ValueName, [this](const std::vector<uint8_t> &Bytes) {
    LoadFromText(std::string_view(reinterpret_cast<const char *>(Bytes.data()), Bytes.size()));
  });
}

void TDisplayOptions::LoadFromText(std::string_view Text) {
  // All three defaults are false, so a key missing from Text leaves its switch off.
  FExclusiveFullscreen = FDesktopResolution = FWindowProportions = false;
  FRead = std::string(Text);
  ForEachIniSetting(Text, [this](std::string_view Key, std::string_view Value) {
    // The value is parsed before the key is looked at, so an unreadable value is skipped for any
    // key, and an unknown key is ignored; the last valid line for a key wins.
    const auto V = ParseIniBoolean(Value);
    if (!V) return;
    if (SameText(Key, "ExclusiveFullscreen")) FExclusiveFullscreen = *V;
    else if (SameText(Key, "DesktopResolution")) FDesktopResolution = *V;
    else if (SameText(Key, "WindowProportions")) FWindowProportions = *V;
  });
}

std::string TDisplayOptions::SaveToText() const {
  const std::string Fresh = FreshText();
  // The file has no optional sections, so Fresh itself serves as the set of our comments: one of
  // ours that is missing from Fresh is dropped from the old text.
  return MergeIniText(
      FRead, Fresh,
      [](std::string_view Key) {
        return SameText(Key, "ExclusiveFullscreen") || SameText(Key, "DesktopResolution") ||
               SameText(Key, "WindowProportions");
      },
      Fresh);
}

std::string TDisplayOptions::FreshText() const {
  // The first literal is wrapped in std::string so that + concatenates with the const char * from
  // IniBooleanText.
  return std::string(
             "# Kelto3D display, written by Kelto3DConfig. One key=value a line; '#' or ';' starts\n"
             "# a comment. A missing or unreadable line takes its default.\n"
             "\n"
             "# Fullscreen switches the display to the stored size (true), or covers it at its\n"
             "# current size and scales the picture with its proportions kept (false).\n"
             "ExclusiveFullscreen=") +
         IniBooleanText(FExclusiveFullscreen) +
         "\n"
         "\n"
         "# Draw at the display's own size, whatever size is stored: true or false.\n"
         "DesktopResolution=" +
         IniBooleanText(FDesktopResolution) +
         "\n"
         "\n"
         "# The window's own proportions (more of the tube at the sides of a wide screen) instead\n"
         "# of the fixed 3:2 picture: true or false.\n"
         "WindowProportions=" +
         IniBooleanText(FWindowProportions) + "\n";
}

void TDisplayOptions::Save() const {
  const std::string Text = SaveToText();
  // The text is stored byte for byte, with no terminator.
  SaveStoredValue(ValueName, std::vector<uint8_t>(Text.begin(), Text.end()));
}
