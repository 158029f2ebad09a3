// The display-mode options, stored as the value "WinOptions" of the settings store.
//
// Creating the object reads the stored value; a missing, unreadable or damaged value leaves
// the defaults (for a damaged one: the values read before the damage, defaults for the rest).
// No range checks: a stored width of 0 or -5 comes back as it is. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Component.h"

class TWinKeltoOptions : public TComponent {
 public:
  // Sets the defaults, then Load. Sets GlobalWinOptions to this object.
  TWinKeltoOptions();
  // Clears GlobalWinOptions when it is this object. Saves nothing.
  ~TWinKeltoOptions() override;
  TWinKeltoOptions(const TWinKeltoOptions &) = delete;
  TWinKeltoOptions &operator=(const TWinKeltoOptions &) = delete;

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  // Reads the stored value. Never raises.
  void Load();
  // Replaces the stored value. Raises ERegistryException "Failed to set data for 'WinOptions'"
  // when the store refuses.
  void Save() const;
  // Raises EStreamError; the properties read before the error keep their new values.
  void LoadFromStream(const std::vector<uint8_t> &Stream);
  std::vector<uint8_t> SaveToStream() const;

  bool Fullscreen() const { return FFullscreen; }
  void SetFullscreen(bool Value) { FFullscreen = Value; }
  int32_t Width() const { return FWidth; }  // pixels
  void SetWidth(int32_t Value) { FWidth = Value; }
  int32_t Height() const { return FHeight; }  // pixels
  void SetHeight(int32_t Value) { FHeight = Value; }
  int32_t ColorBits() const { return FColorBits; }
  void SetColorBits(int32_t Value) { FColorBits = Value; }

 private:
  bool FFullscreen = true;
  int32_t FHeight = 480;
  int32_t FColorBits = 16;
  int32_t FWidth = 640;
};

// The process's display options; set by the constructor, cleared by the destructor.
extern TWinKeltoOptions *GlobalWinOptions;
