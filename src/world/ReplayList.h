// The player's replay files as the menu's REPLAYS screen lists them: the last points played
// (one folder, the game keeps the newest) and the kept ones (another folder, the player's),
// each read whole to tell its date, level, score and length. A file that cannot be read or
// played (damaged, truncated, another version) stays in the list, marked damaged, with the
// reader's own message for when the player tries to play it. Keeping copies a listed file to
// the kept folder; removing deletes a kept one. Main thread only; every file operation
// happens when asked (Scan, Load, Keep, Remove), nothing in the background.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"

struct TReplayEntry {
  std::filesystem::path Path;
  bool Kept = false;     // in the kept folder
  bool Damaged = false;  // the file cannot be played; Problem says why
  std::string Problem;   // the reader's message ("the replay is truncated"), valid when Damaged
  // Seconds since 1970 (UTC): when the point was recorded, or for a damaged file when the
  // file was last written.
  int64_t RecordedAt = 0;
  // The level and score the point was played at; valid unless Damaged.
  int32_t Level = 0, Wins = 0, Losses = 0;
  double Length = 0;  // real ms of every frame together; valid unless Damaged

  // The line the list shows: "2026-12-15 14:02  LEVEL 3  2-1  0:42", the date in local time,
  // followed by "  KEPT" for a kept one; a damaged one reads "2026-12-15 14:02  DAMAGED".
  std::string Text() const;
};

class TReplayList {
 public:
  // Either folder may be empty (no data folder) or missing: it then lists nothing.
  TReplayList(std::filesystem::path RecentFolder, std::filesystem::path KeptFolder, std::string GameVersion);

  // True when either folder holds a replay file (by its name, nothing is read).
  bool AnyFile() const;
  // Reads both folders again: every replay file, newest first (equal times: the last points
  // before the kept ones, then by name, the later first). Files of the same size and time
  // as at the last Scan are not read again.
  void Scan();
  const std::vector<TReplayEntry> &Entries() const { return FEntries; }

  // The replay of entry Index read again from its file; raises EReplayError (the reader's
  // message, or why the file cannot be read) when it cannot be played.
  TReplay Load(size_t Index) const;
  // Copies entry Index into the kept folder as "Kelto3D-<recording date>[-n].k3dreplay".
  // Returns the problem for the player (empty when done; Kept is then the new file's path).
  std::string Keep(size_t Index, std::filesystem::path &Kept) const;
  // Deletes the kept entry Index's file. Returns the problem for the player, empty when done.
  std::string Remove(size_t Index) const;

 private:
  std::filesystem::path FRecent, FKept;
  std::string FGameVersion;
  std::vector<TReplayEntry> FEntries;
  // The entries of the last Scan by path, with the size and time of the file they were read
  // from: a file unchanged since is not read again.
  struct TRead {
    uintmax_t Size = 0;
    std::filesystem::file_time_type Written;
    TReplayEntry Entry;
  };
  std::map<std::filesystem::path, TRead> FRead;
};

// Replay files' extension.
inline constexpr const char *ReplayFileExtension = ".k3dreplay";
