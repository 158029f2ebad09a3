// Where the game's data files are found, wherever the game is installed.
//
// Game code names its files as "Data\Ball.bmp": relative to the game's folder, backslashes
// for separators. The folder that stands for "Data" is chosen once per process, at the first
// call, as the first of these that holds the game's data (its Font.TGA is a file):
//   1. Data/ below the current folder (a game started in its own folder, or in build/);
//   2. Data/ beside the executable (build/Kelto3D started from elsewhere);
//   3. ../share/kelto3d/Data from the executable's folder: an installed prefix, with the
//      programs in <prefix>/bin or <prefix>/games (the Debian package: /usr/games/kelto3d
//      reads /usr/share/kelto3d/Data). Found relative to the executable, so a prefix that is
//      moved elsewhere keeps working.
// When none holds it, Data/ below the current folder stays and opening a file there fails
// with the usual "Cannot open file Data\Font.TGA".
//
// Players may add music of their own in ${XDG_DATA_HOME:-~/.local/share}/Quiltmark/Kelto3D/Music/.
//
// Any thread may call these functions.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The path to open for a game path: backslashes become '/', and a path that begins with
// "Data\" (or is "Data") is moved into the data folder found. Other paths (absolute ones,
// a console's "AddMusicFile song.mp3") only have their backslashes turned.
std::string DataFileName(const std::string &GamePath);
// The same with Folder standing for "Data".
std::string DataFileNameIn(const std::string &GamePath, const std::filesystem::path &Folder);

// The first of Current/Data, ExecutableFolder/Data and ExecutableFolder/../share/kelto3d/Data
// that holds Font.TGA; Current/Data when none does. Paths are joined as given, not made
// absolute. ExecutableFolder may be empty (unknown): then only Current/Data is tried.
std::filesystem::path FindDataFolder(const std::filesystem::path &Current, const std::filesystem::path &ExecutableFolder);

// The data folder of this process: FindDataFolder("", the running program's folder), so a
// game started in its own folder keeps the relative "Data".
const std::filesystem::path &DataFolder();

// ${XDG_DATA_HOME}/Quiltmark/Kelto3D/Music, or ~/.local/share/... when XDG_DATA_HOME is unset,
// empty or not absolute; empty when neither it nor HOME is usable.
std::filesystem::path UserMusicFolder();

// The background music: every "*.mp3" (any letter case) in the data folder's Music/ as the
// game path "Data\Music\<name>", then every one in UserMusicFolder() as an absolute path,
// each folder in the file system's order. A missing or unreadable folder adds nothing; a
// player's file whose name holds a backslash is left out (game paths turn it into '/').
std::vector<std::string> MusicFileNames();
