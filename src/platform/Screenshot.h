// Pictures of the game: where the player's pictures go and how a frame becomes a PNG file.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// The player's pictures folder: XDG_PICTURES_DIR from the environment when it is an
// absolute path, else the one named in the user-dirs file
// (${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs), else $HOME/Pictures. Empty when
// none of them gives an absolute path.
std::filesystem::path PicturesFolder();

// "Kelto3D-YYYY-MM-DD_HH-MM-SS.png" for the local time When.
std::string ScreenshotName(std::time_t When);
// "2026-12-14_18-55-02": When in local time, as file names carry it.
std::string LocalDateStamp(std::time_t When);

// Writes an 8-bit RGB picture of Width x Height pixels, Rows holding the rows top to bottom
// (3 * Width bytes each, no padding), as a PNG file at Path. The file appears whole or not
// at all (written beside it, then renamed); an existing file is never replaced. false with
// Error set to a sentence the player can read when it cannot be written.
bool WritePngFile(const std::filesystem::path &Path, int Width, int Height, const std::vector<uint8_t> &Rows,
                  std::string &Error);
