/*
 * Holds the display-mode options as a component whose class info lists each published property
 * with its getter, setter and default, and stores them as one value. The constructor sets
 * GlobalWinOptions and loads. Load and Save go through LoadStoredValue and SaveStoredValue.
 */
#include "options/WinKeltoOptions.h"

#include "options/ComponentStream.h"
#include "options/OptionStorage.h"
#include "platform/RegistryStore.h"

TWinKeltoOptions *GlobalWinOptions = nullptr;

const TClassInfo &TWinKeltoOptions::StaticClassInfo() {
  using O = TWinKeltoOptions;
  // These defaults repeat the member initialisers; the two must stay alike.
  static const TClassInfo Info{
      "TWinKeltoOptions",
      &TComponent::StaticClassInfo(),
      {
          publish::Boolean<O>(
              "Fullscreen", [](const O &S) { return S.Fullscreen(); }, [](O &S, bool V) { S.SetFullscreen(V); },
              true),
          publish::Integer<O>(
              "Width", [](const O &S) { return S.Width(); }, [](O &S, int32_t V) { S.SetWidth(V); }, 640),
          publish::Integer<O>(
              "Height", [](const O &S) { return S.Height(); }, [](O &S, int32_t V) { S.SetHeight(V); }, 480),
          publish::Integer<O>(
              "ColorBits", [](const O &S) { return S.ColorBits(); }, [](O &S, int32_t V) { S.SetColorBits(V); },
              16),
      },
      {}};
  return Info;
}

TWinKeltoOptions::TWinKeltoOptions() : TComponent(nullptr) {
  GlobalWinOptions = this;
  Load();
}

TWinKeltoOptions::~TWinKeltoOptions() {
  // Compared first, so destroying an older object leaves the pointer to a newer one in place.
  if (GlobalWinOptions == this) GlobalWinOptions = nullptr;
}

void TWinKeltoOptions::Load() {
  LoadStoredValue(TRegistryStore::WinOptionsValue,
                  [this](const std::vector<uint8_t> &Stream) { LoadFromStream(Stream); });
}

void TWinKeltoOptions::Save() const { SaveStoredValue(TRegistryStore::WinOptionsValue, SaveToStream()); }

// There is no loading flag here: every setter only assigns its field, so a read needs no guard.
void TWinKeltoOptions::LoadFromStream(const std::vector<uint8_t> &Stream) { ReadComponentStream(Stream, *this); }

std::vector<uint8_t> TWinKeltoOptions::SaveToStream() const { return WriteComponentStream(*this); }
