/*
 * Finds the folder that stands for the game path "Data" and rewrites game paths into it.
 * FindDataFolder tries candidate folders in order and accepts the first that holds the marker
 * file. DataFolder runs that search once per process and keeps the answer in a function-local
 * static that later calls share. DataFileNameIn swaps the "Data" prefix of a game path for that
 * folder. MusicFileNames collects ".mp3" names from the data folder's Music and from the player's
 * music folder.
 */
#include "platform/DataFolder.h"

#include "platform/DataStore.h"

#include "platform/RegistryStore.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char *GameDataPrefix = "Data";
// The file the game opens first: a folder without it cannot run the game.
constexpr const char *MarkerFile = "Font.TGA";

// The error_code overload reports a permission or lookup failure as false instead of throwing, so
// an unreadable folder counts as holding no data.
bool HoldsData(const fs::path &Folder) {
  std::error_code Error;
  return fs::is_regular_file(Folder / MarkerFile, Error);
}

fs::path ExecutableFolder() {
  // SDL reads /proc/self/exe here (links resolved); null when it cannot tell.
  const std::unique_ptr<char, decltype(&SDL_free)> Base(SDL_GetBasePath(), &SDL_free);
  return Base ? fs::path(Base.get()) : fs::path();
}

// Lower-cases only the last four characters, so "Song.MP3" matches. A name shorter than four
// characters, such as "mp3", cannot hold the extension.
bool HasMp3Extension(const std::string &Name) {
  if (Name.size() < 4) return false;
  std::string Tail = Name.substr(Name.size() - 4);
  for (char &C : Tail)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Tail == ".mp3";
}

// Calls Visit with the name of every "*.mp3" entry of Folder, in the file system's order.
template <typename TVisit>
void ForEachMp3(const fs::path &Folder, TVisit Visit) {
  if (Folder.empty()) return;
  std::error_code Error;
  fs::directory_iterator Entry(Folder, Error), End;
  // Stops quietly at the first iteration error, so an unreadable folder adds only the names
  // already visited.
  for (; !Error && Entry != End; Entry.increment(Error)) {
    const std::string Name = Entry->path().filename().string();
    if (HasMp3Extension(Name)) Visit(Name);
  }
}

}  // namespace

fs::path FindDataFolder(const fs::path &Current, const fs::path &ExecutableFolder) {
  const fs::path Here = Current / GameDataPrefix;
  // Here is kept when it holds the data, and also when the executable's folder is unknown, since
  // then no other candidate can be built.
  if (HoldsData(Here) || ExecutableFolder.empty()) return Here;
  for (const fs::path &Candidate :
       {ExecutableFolder / GameDataPrefix, ExecutableFolder / ".." / "share" / "kelto3d" / GameDataPrefix})
    if (HoldsData(Candidate)) return Candidate;
  return Here;
}

const fs::path &DataFolder() {
  // Current is empty, so Here is the relative "Data". C++ runs this initialiser once, and
  // concurrent first callers wait for it to finish.
  static const fs::path Folder = FindDataFolder(fs::path(), ExecutableFolder());
  return Folder;
}

std::string DataFileName(const std::string &GamePath) { return DataFileNameIn(GamePath, DataFolder()); }

std::string DataFileNameIn(const std::string &GamePath, const fs::path &Folder) {
  std::string Result = GamePath;
  std::replace(Result.begin(), Result.end(), '\\', '/');
  const std::string Prefix = GameDataPrefix;
  // For example, "Data\Ball.bmp" becomes "Data/Ball.bmp" and matches, because the character after
  // the prefix is '/'. "Database/x" fails that test and keeps its path.
  const bool InData = Result.compare(0, Prefix.size(), Prefix) == 0 &&
                      (Result.size() == Prefix.size() || Result[Prefix.size()] == '/');
  // When the folder is the relative "Data" itself, the path already names it. With Folder
  // "/opt/g/Data", the result is "/opt/g/Data/Ball.bmp".
  if (!InData || Folder == Prefix) return Result;
  return Folder.string() + Result.substr(Prefix.size());
}

fs::path UserMusicFolder() {
  const fs::path Data = UserDataFolder();
  return Data.empty() ? Data : Data / "Music";
}

std::vector<std::string> MusicFileNames() {
  std::vector<std::string> Files;
  // Files from the data folder are returned as backslash game paths, not as resolved paths.
  ForEachMp3(DataFolder() / "Music", [&](const std::string &Name) { Files.push_back("Data\\Music\\" + Name); });
  const fs::path Mine = UserMusicFolder();
  ForEachMp3(Mine, [&](const std::string &Name) {
    // Names that hold a backslash are skipped.
    if (Name.find('\\') == std::string::npos) Files.push_back((Mine / Name).string());
  });
  return Files;
}
