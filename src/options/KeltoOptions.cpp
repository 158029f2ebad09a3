/*
 * Holds the rendering and sound options as a component whose class info lists each published
 * property with its getter, setter and default, and stores them as one value. The constructor sets
 * GlobalOptions and loads. Load and Save go through LoadStoredValue and SaveStoredValue.
 * LoadFromStream and ReplaceFromStream read with FLoading set. Only SetStencilShadows reaches
 * outside the object: outside loading, it sends a line through the function installed by
 * SetOptionsConsole.
 */
#include "options/KeltoOptions.h"

#include <utility>

#include "options/ComponentStream.h"
#include "options/OptionStorage.h"
#include "platform/RegistryStore.h"

TKeltoOptions *GlobalOptions = nullptr;

namespace {

// A function-local static, so the function exists on first use whatever the order of static
// initialisation; it stays empty until SetOptionsConsole installs one.
std::function<void(const std::string &)> &OptionsConsole() {
  static std::function<void(const std::string &)> ExecuteLine;
  return ExecuteLine;
}

// Sets a flag for the lifetime of the guard, clearing it again on every way out.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool &Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard &) = delete;
  TFlagGuard &operator=(const TFlagGuard &) = delete;

 private:
  bool &FFlag;
};

}  // namespace

void SetOptionsConsole(std::function<void(const std::string &Line)> ExecuteLine) {
  OptionsConsole() = std::move(ExecuteLine);
}

const TClassInfo &TKeltoOptions::StaticClassInfo() {
  using O = TKeltoOptions;
  // These defaults repeat the member initialisers and the values ReplaceFromStream restores, so a
  // changed default must change in all three places.
  static const TClassInfo Info{
      "TKeltoOptions",
      &TComponent::StaticClassInfo(),
      {
          publish::Enumeration<O, TTextureFiltering>(
              "TextureFiltering", {"tfLinear", "tfNearest", "tfMipMapLinear", "tfMipMapNearest"},
              [](const O &S) { return S.TextureFiltering(); },
              [](O &S, TTextureFiltering V) { S.SetTextureFiltering(V); }, tfMipMapLinear),
          publish::Boolean<O>(
              "ShowFrameRate", [](const O &S) { return S.ShowFrameRate(); },
              [](O &S, bool V) { S.SetShowFrameRate(V); }, false),
          publish::Boolean<O>(
              "SoundEnabled", [](const O &S) { return S.SoundEnabled(); },
              [](O &S, bool V) { S.SetSoundEnabled(V); }, true),
          publish::Boolean<O>(
              "MusicEnabled", [](const O &S) { return S.MusicEnabled(); },
              [](O &S, bool V) { S.SetMusicEnabled(V); }, true),
          publish::Boolean<O>(
              "StencilShadows", [](const O &S) { return S.StencilShadows(); },
              [](O &S, bool V) { S.SetStencilShadows(V); }, false),
          publish::Boolean<O>(
              "Shadows", [](const O &S) { return S.Shadows(); }, [](O &S, bool V) { S.SetShadows(V); }, true),
          publish::Enumeration<O, TModelDetail>(
              "ModelDetail", {"mdLow", "mdNormal", "mdHigh", "mdVeryHigh"},
              [](const O &S) { return S.ModelDetail(); }, [](O &S, TModelDetail V) { S.SetModelDetail(V); },
              mdNormal),
      },
      {}};
  return Info;
}

TKeltoOptions::TKeltoOptions() : TComponent(nullptr) {
  GlobalOptions = this;
  Load();
}

TKeltoOptions::~TKeltoOptions() {
  // Compared first, so destroying an older object leaves the pointer to a newer one in place.
  if (GlobalOptions == this) GlobalOptions = nullptr;
}

void TKeltoOptions::Load() {
  LoadStoredValue(TRegistryStore::OptionsValue, [this](const std::vector<uint8_t> &Stream) { LoadFromStream(Stream); });
}

void TKeltoOptions::Save() const { SaveStoredValue(TRegistryStore::OptionsValue, SaveToStream()); }

void TKeltoOptions::LoadFromStream(const std::vector<uint8_t> &Stream) {
  TFlagGuard Loading(FLoading);
  ReadComponentStream(Stream, *this);
}

std::vector<uint8_t> TKeltoOptions::SaveToStream() const { return WriteComponentStream(*this); }

void TKeltoOptions::ReplaceFromStream(const std::vector<uint8_t> &Stream) {
  TFlagGuard Loading(FLoading);
  // Fields take the defaults directly rather than through the setters, so resetting StencilShadows
  // sends no console line; properties the stream leaves out keep these values.
  FSoundEnabled = true;
  FMusicEnabled = true;
  FStencilShadows = false;
  FShadows = true;
  FShowFrameRate = false;
  FTextureFiltering = tfMipMapLinear;
  FModelDetail = mdNormal;
  ReadComponentStream(Stream, *this);
}

void TKeltoOptions::SetStencilShadows(bool Value) {
  // An unchanged value returns here, so repeating a value sends nothing.
  if (Value == FStencilShadows) return;
  FStencilShadows = Value;
  // During a stream read the new value is kept, but no line is sent.
  if (FLoading) return;
  // Copied first: the line may rebuild the game, and with it this object and the console.
  const std::function<void(const std::string &)> ExecuteLine = OptionsConsole();
  if (ExecuteLine) ExecuteLine(Value ? "StencilBits 1" : "StencilBits 0");
}
