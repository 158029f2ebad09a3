// The control settings: mouse and gamepad steering, pausing on focus loss and frame pacing,
// stored as the text file "Controls.ini" beside the two option values of the settings store.
//
// The file is plain "key=value" lines with '#' or ';' comments:
//   MouseSensitivity  decimal, 0 to 100, with '.' as the separator whatever the locale;
//                     1.0 moves the paddle 0.03 world units per pixel of mouse motion,
//                     0 turns mouse steering off (the pointer is then never captured)
//   Gamepad           true/false: game controllers steer and drive the menu
//   PauseOnFocusLoss  true/false: a point pauses and the game stops drawing while the
//                     window is in the background
//   MaxFrameRate      whole frames per second, 0 to 1000; 0 = no cap
//   VSync             true/false: ask the driver to wait for the display's refresh
//   SteerLeft, PadSteerLeft, ...  the actions' keys and buttons (Bindings.h); written only
//                     for the actions the player rebound
// Keys ignore letter case and surrounding blanks. A missing file, a missing key, an
// unknown key, a line that is not key=value and a value out of range or not of its kind
// all leave the default for that key; the last valid line for a key wins.
//
// Creating the object reads the file; the game only reads it, the configuration tool also
// saves it (atomically, as the other values). Saving keeps what the player wrote by hand in
// the file read: comment lines and lines that are none of these settings stay where they
// were, each setting's line is rewritten in its place (MergeIniText); refused binding lines
// are left out. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "options/Bindings.h"
#include "platform/Component.h"

class TControlOptions : public TComponent {
 public:
  static constexpr const char *ValueName = "Controls.ini";
  static constexpr float DefaultMouseSensitivity = 1.0f;
  static constexpr float MaxMouseSensitivity = 100.0f;
  static constexpr int32_t MaxMaxFrameRate = 1000;

  // Sets the defaults, then Load. Sets GlobalControls to this object.
  TControlOptions();
  // Clears GlobalControls when it is this object. Saves nothing.
  ~TControlOptions() override;
  TControlOptions(const TControlOptions &) = delete;
  TControlOptions &operator=(const TControlOptions &) = delete;

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  // Reads the stored file. Never raises; every value the file does not give validly is
  // its default afterwards.
  void Load();
  // Replaces the stored file (with comments). Raises ERegistryException
  // "Failed to set data for 'Controls.ini'" when the store refuses.
  void Save() const;
  // Every value from Text, defaults for what it does not give validly; Text is kept as the
  // file read. Never raises.
  void LoadFromText(std::string_view Text);
  // The file Save writes: the file read (Load, LoadFromText) with its settings rewritten in
  // place, or, when none was read, the whole file with its comments. LoadFromText reads every
  // value back exactly: the sensitivity is written in the fewest decimals that give the same
  // float, however small (1.0 as "1.0").
  std::string SaveToText() const;
  // Back to the defaults (the file read stays).
  void Clear();

  float MouseSensitivity() const { return FMouseSensitivity; }
  // Values outside 0 to 100 (and NaN) are refused with EConvertError "Invalid parameter: %s".
  void SetMouseSensitivity(float Value);
  bool Gamepad() const { return FGamepad; }
  void SetGamepad(bool Value) { FGamepad = Value; }
  bool PauseOnFocusLoss() const { return FPauseOnFocusLoss; }
  void SetPauseOnFocusLoss(bool Value) { FPauseOnFocusLoss = Value; }
  int32_t MaxFrameRate() const { return FMaxFrameRate; }  // frames per second; 0 = no cap
  // Values outside 0 to 1000 are refused with EConvertError "Invalid parameter: %d".
  void SetMaxFrameRate(int32_t Value);
  bool VSync() const { return FVSync; }
  void SetVSync(bool Value) { FVSync = Value; }
  // The keys and buttons of the game's actions; refused lines are listed in Refusals().
  const TBindings &Bindings() const { return FBindings; }
  TBindings &Bindings() { return FBindings; }

 private:
  float FMouseSensitivity = DefaultMouseSensitivity;
  bool FGamepad = true;
  bool FPauseOnFocusLoss = true;
  int32_t FMaxFrameRate = 0;
  bool FVSync = false;
  TBindings FBindings;
  std::string FRead;  // the file as read, kept for saving
  // The binding lines with their heading; empty when no action is rebound.
  std::string BindingsText() const;
  // The whole file as written new.
  std::string FreshText() const;
};

// The process's control settings; set by the constructor, cleared by the destructor.
extern TControlOptions *GlobalControls;
