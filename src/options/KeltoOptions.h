// The rendering and sound options, stored as the value "Options" of the settings store.
//
// Creating the object reads the stored value; a missing, unreadable or damaged value leaves
// the defaults (for a damaged one: the values read before the damage, defaults for the rest).
// The game only reads; the configuration tool also saves. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"

enum TTextureFiltering : uint8_t { tfLinear, tfNearest, tfMipMapLinear, tfMipMapNearest };
enum TModelDetail : uint8_t { mdLow, mdNormal, mdHigh, mdVeryHigh };

// Installs where a change of StencilShadows sends its console line ("StencilBits 1" or
// "StencilBits 0"); the game installs its console executor's ExecuteLine. An empty function
// (the default, and what the configuration tool keeps) sends nothing.
void SetOptionsConsole(std::function<void(const std::string &Line)> ExecuteLine);

class TKeltoOptions : public TComponent {
 public:
  // Sets the defaults, then Load. Sets GlobalOptions to this object.
  TKeltoOptions();
  // Clears GlobalOptions when it is this object. Saves nothing.
  ~TKeltoOptions() override;
  TKeltoOptions(const TKeltoOptions &) = delete;
  TKeltoOptions &operator=(const TKeltoOptions &) = delete;

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  // Reads the stored value. Never raises.
  void Load();
  // Replaces the stored value. Raises ERegistryException "Failed to set data for 'Options'"
  // when the store refuses.
  void Save() const;
  // Reads a stream into this object (StencilShadows sends nothing meanwhile). Raises
  // EStreamError; the properties read before the error keep their new values.
  void LoadFromStream(const std::vector<uint8_t> &Stream);
  std::vector<uint8_t> SaveToStream() const;
  // Takes every value from Stream, the defaults for those it leaves out (as a fresh object
  // would read it); StencilShadows sends nothing. Raises EStreamError like LoadFromStream.
  void ReplaceFromStream(const std::vector<uint8_t> &Stream);

  TTextureFiltering TextureFiltering() const { return FTextureFiltering; }
  void SetTextureFiltering(TTextureFiltering Value) { FTextureFiltering = Value; }
  bool ShowFrameRate() const { return FShowFrameRate; }
  void SetShowFrameRate(bool Value) { FShowFrameRate = Value; }
  bool SoundEnabled() const { return FSoundEnabled; }
  void SetSoundEnabled(bool Value) { FSoundEnabled = Value; }
  bool MusicEnabled() const { return FMusicEnabled; }
  void SetMusicEnabled(bool Value) { FMusicEnabled = Value; }
  bool StencilShadows() const { return FStencilShadows; }
  // A change made outside loading sends "StencilBits 1" / "StencilBits 0" to the installed
  // console function, which may rebuild the game (and this object): nothing here touches the
  // object after sending.
  void SetStencilShadows(bool Value);
  bool Shadows() const { return FShadows; }
  void SetShadows(bool Value) { FShadows = Value; }
  TModelDetail ModelDetail() const { return FModelDetail; }
  void SetModelDetail(TModelDetail Value) { FModelDetail = Value; }

 private:
  bool FSoundEnabled = true;
  bool FMusicEnabled = true;
  bool FLoading = false;  // true only inside LoadFromStream
  bool FStencilShadows = false;
  bool FShadows = true;
  bool FShowFrameRate = false;
  TTextureFiltering FTextureFiltering = tfMipMapLinear;
  TModelDetail FModelDetail = mdNormal;
};

// The process's options; set by the constructor, cleared by the destructor.
extern TKeltoOptions *GlobalOptions;
