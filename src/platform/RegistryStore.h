// The settings store: the current user's key "Software\Quiltmark\Kelto3D" kept as a folder,
//   ${XDG_CONFIG_HOME:-$HOME/.config}/Quiltmark/Kelto3D/
// with one file a value holding the value's bytes exactly ("Options", "WinOptions").
//
// A value is replaced by writing a temporary file in the same folder and renaming it over
// the old one, so a crash or a full disk never leaves half a value behind. Reading never
// blocks: anything but a regular file (a folder, a pipe) counts as no value.
// Main thread only; two processes writing the same value leave one of the two values whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// An environment variable that names an absolute folder; empty otherwise (relative paths
// are ignored, as the XDG base-directory rules ask).
std::filesystem::path AbsoluteFromEnv(const char *Variable);

class TRegistryStore {
 public:
  static constexpr const char *OptionsValue = "Options";
  static constexpr const char *WinOptionsValue = "WinOptions";
  // Larger files are not settings; reading them counts as a failed read.
  static constexpr uint64_t MaxValueSize = 1u << 20;

  // The key's folder from the environment as it is now. Empty when neither XDG_CONFIG_HOME
  // nor HOME gives an absolute path: then nothing can be opened or written.
  static std::filesystem::path KeyFolder();

  // Opens the key. Without CanCreate: true when the folder exists. With CanCreate: makes the
  // missing folders first; true when the folder exists afterwards.
  bool OpenKey(bool CanCreate);
  bool KeyOpen() const { return !FFolder.empty(); }
  void CloseKey() { FFolder.clear(); }

  // The operations below need an open key; a closed key has no values and refuses writes.
  // Value names are plain file names: empty names, names with '/' or NUL, and "." or ".."
  // anywhere in them name no value.
  bool ValueExists(const std::string &Name) const;
  // Size of the value's data in bytes; -1 when there is no such value.
  int64_t GetDataSize(const std::string &Name) const;
  // Reads the whole value into Data; false (Data emptied) when it is missing, unreadable
  // or larger than MaxValueSize.
  bool ReadBinaryData(const std::string &Name, std::vector<uint8_t> &Data) const;
  // Replaces the value with Data; false when the store refuses (the old value stays whole).
  bool WriteBinaryData(const std::string &Name, const std::vector<uint8_t> &Data);

 private:
  std::filesystem::path ValuePath(const std::string &Name) const;  // empty when not allowed
  std::filesystem::path FFolder;  // empty while no key is open
};
