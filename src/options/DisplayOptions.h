// The display settings beyond the stored display mode: how fullscreen is made, at which size
// the picture is drawn and which proportions its projection has. Stored as the text file
// "Display.ini" beside "Controls.ini", in the same plain style (IniText.h):
//   ExclusiveFullscreen  true/false: fullscreen switches the display to the stored Width x
//                        Height (where the display has no mode of that size, the game falls
//                        back to the scaled fullscreen and says so); false covers the display
//                        in its current mode and scales the picture, drawn at Width x Height,
//                        with its proportions kept
//   DesktopResolution    true/false: the picture is drawn at the display's own size (in a
//                        window too), whatever Width x Height say ("Desktop" in the dialog)
//   WindowProportions    true/false: the projection takes the window's (or screen's) own
//                        proportions with the same 45 degree vertical field of view; false
//                        keeps the fixed aspect of 1.5 for the design's 4:3 sizes (every
//                        other picture takes its own proportions anyway: OwnProportions)
// A missing file, key or unreadable value leaves that setting's default (all false).
//
// Creating the object reads the file; the game only reads it (the console may change the
// settings in memory), the configuration tool also saves it, keeping the player's comment
// lines and lines that are none of these settings (MergeIniText). Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/Component.h"

class TDisplayOptions : public TComponent {
 public:
  static constexpr const char *ValueName = "Display.ini";

  // Sets the defaults, then Load. Sets GlobalDisplayOptions to this object.
  TDisplayOptions();
  // Clears GlobalDisplayOptions when it is this object. Saves nothing.
  ~TDisplayOptions() override;
  TDisplayOptions(const TDisplayOptions &) = delete;
  TDisplayOptions &operator=(const TDisplayOptions &) = delete;

  const TClassInfo &ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo &StaticClassInfo();

  // Reads the stored file. Never raises.
  void Load();
  // Replaces the stored file (with comments). Raises ERegistryException
  // "Failed to set data for 'Display.ini'" when the store refuses.
  void Save() const;
  // Every value from Text, defaults for what it does not give validly; Text is kept as the
  // file read. Never raises.
  void LoadFromText(std::string_view Text);
  // The file read with the settings rewritten in place; the whole file when none was read.
  std::string SaveToText() const;

  bool ExclusiveFullscreen() const { return FExclusiveFullscreen; }
  void SetExclusiveFullscreen(bool Value) { FExclusiveFullscreen = Value; }
  bool DesktopResolution() const { return FDesktopResolution; }
  void SetDesktopResolution(bool Value) { FDesktopResolution = Value; }
  bool WindowProportions() const { return FWindowProportions; }
  void SetWindowProportions(bool Value) { FWindowProportions = Value; }

  // True when the picture's projection takes its window's (in fullscreen the screen's) own
  // proportions, keeping the 45 degree vertical view and widening or narrowing the horizontal
  // one (hor+), rather than the design's fixed aspect of 1.5: when WindowProportions is set,
  // and always for a picture that is not of the design's 4:3 shape, which the fixed aspect
  // would stretch: "Desktop" (DesktopResolution, the display's own size and shape) and stored
  // sizes of other shapes (StoredWidth x StoredHeight such as 1920x1080 or 1280x1024).
  // Hor+ rather than black bars around a 4:3 picture: a player who picks the display's own
  // size wants the whole screen used at its full sharpness, and the wider view changes nothing
  // of the play (the simulation reads only the projection's rows that never change).
  bool OwnProportions(int StoredWidth, int StoredHeight) const {
    return FWindowProportions || FDesktopResolution || !DesignShape(StoredWidth, StoredHeight);
  }
  // True for the design's 4:3 sizes (640x480, 800x600, 1024x768, 1600x1200, ...), and for a
  // size of nothing (drawn at the window's size as the design draws it).
  static bool DesignShape(int Width, int Height) {
    return Width <= 0 || Height <= 0 || static_cast<long long>(Width) * 3 == static_cast<long long>(Height) * 4;
  }

 private:
  bool FExclusiveFullscreen = false;
  bool FDesktopResolution = false;
  bool FWindowProportions = false;
  std::string FRead;  // the file as read, kept for saving
  std::string FreshText() const;
};

// The process's display settings; set by the constructor, cleared by the destructor.
extern TDisplayOptions *GlobalDisplayOptions;
