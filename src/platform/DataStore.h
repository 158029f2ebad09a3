// The game's own files in the player's data folder: progress, records and replays, in
// ${XDG_DATA_HOME:-~/.local/share}/Quiltmark/Kelto3D/. Every file is written whole to a
// temporary file beside it and renamed over the old one, so a crash never leaves half a
// file. Any thread, but one writer per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// ${XDG_DATA_HOME}/Quiltmark/Kelto3D, or ~/.local/share/... when XDG_DATA_HOME is unset, empty
// or not absolute; empty when neither it nor HOME is usable.
std::filesystem::path UserDataFolder();

// Writes Data as the file Path (its folders are made), private to its owner. False, with
// Error saying why, when that fails; the old file then stays as it was.
bool WriteFileAtomically(const std::filesystem::path &Path, const std::vector<uint8_t> &Data, std::string &Error);

// Reads the regular file Path whole when it holds at most MaxBytes. False, with Error saying
// why ("no such file", "larger than ..."), otherwise; Missing tells a file that is not there.
bool ReadWholeFile(const std::filesystem::path &Path, size_t MaxBytes, std::vector<uint8_t> &Data, std::string &Error,
                   bool *Missing = nullptr);
