// What the game remembers of the player between runs: the highest level reached (progress)
// and, per level, the games and points played and the best rally and return (records).
//
// Two small text files in the player's data folder (platform/DataStore.h), each written
// whole and atomically after every change:
//   Progress   "Kelto3D progress 1", then "HighestLevel=<1..99>" and, while a game is in
//              progress (a point of it decided and the game not), "Level=<1..99>",
//              "Wins=<n>", "Losses=<n>"
//   Records    "Kelto3D records 1", then one line a level that has been played:
//              "<level> <played> <won> <lost> <points for> <points against> <longest rally>
//              <fastest return, units per ms>"
// A file that is missing gives the defaults. In a damaged one every line that reads is kept
// and each that does not costs only itself; one that cannot be read at all (not such a file,
// too large, unreadable) gives the defaults. Either way a message says what was lost, and
// the game window keeps the old file aside under a dated name ("Progress-<date>.damaged")
// before the file is written anew. One from a newer version of the game gives the defaults
// and a message and is left alone (never written over).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TLevelRecord {
  int64_t Played = 0;         // games at the level with at least one point decided
  int64_t Won = 0;            // games won (the level was passed)
  int64_t Lost = 0;           // games lost ("GAME OVER!")
  int64_t PointsFor = 0;
  int64_t PointsAgainst = 0;
  int64_t LongestRally = 0;   // paddle bounces in one point
  float FastestReturn = 0;    // the ball's speed off the player's paddle, units per ms

  bool operator==(const TLevelRecord &Other) const = default;
};

class TGameJournal {
 public:
  static constexpr const char *ProgressFile = "Progress";
  static constexpr const char *RecordsFile = "Records";
  static constexpr size_t MaxFileBytes = 64 * 1024;

  // Folder empty: kept in memory only.
  explicit TGameJournal(std::filesystem::path AFolder = {});

  // What Load does with a stored file that lost something.
  enum class TDamaged {
    Report,     // only says so (--records: nothing is written)
    KeepAside,  // keeps the old file aside, writes the new one at once and says where the old one is
  };
  // Reads both files; every file with a problem adds one message, for the player: what was
  // lost and, with KeepAside, where the old file is (its lines separated by CR LF).
  void Load(std::vector<std::string> &Messages, TDamaged Damaged = TDamaged::Report);
  // Writes both files (each unless it came from a newer version); problems go to Messages.
  void Save(std::vector<std::string> &Messages);

  // Events of play, Level 1..99 (others are ignored).
  void GameStarted(int32_t Level);  // its first point is decided
  void PointPlayed(int32_t Level, bool Won, int64_t Rally, float FastestReturn);
  void LevelWon(int32_t Level);  // and the next level is reached
  void LevelLost(int32_t Level);

  // The game as it stands after a decided point (both scores 0: none in progress).
  void GameStands(int32_t Level, int32_t Wins, int32_t Losses);

  int32_t HighestLevel() const { return FHighestLevel; }
  bool InProgress() const { return FWins > 0 || FLosses > 0; }
  int32_t Wins() const { return FWins; }
  int32_t Losses() const { return FLosses; }
  // Something to continue: a game in progress, or a level above the first reached.
  bool CanContinue() const { return InProgress() || FHighestLevel > 1; }
  // Where continuing starts: the game in progress, else the highest level reached.
  int32_t ContinueLevel() const { return InProgress() ? FLevel : FHighestLevel; }
  bool HasRecords() const;
  const TLevelRecord &Level(int32_t Level) const { return FLevels.at(static_cast<size_t>(Level)); }

  // The file texts and their readers: false, with Error, for a text that cannot be read at
  // all or is from a newer version; otherwise true, what reads is taken, and each line that
  // does not is added to Dropped.
  std::string ProgressText() const;
  std::string RecordsText() const;
  bool ReadProgress(const std::string &Text, std::string &Error, bool &Newer,
                    std::vector<std::string> *Dropped = nullptr);
  bool ReadRecords(const std::string &Text, std::string &Error, bool &Newer,
                   std::vector<std::string> *Dropped = nullptr);
  // The records for people: a heading row, then one row a level played; seven columns
  // (level, played, won, lost, points for-against, longest rally, fastest return in units
  // per second).
  static constexpr size_t RecordColumns = 7;
  std::vector<std::array<std::string, RecordColumns>> RecordsRows() const;
  // The same as lines of aligned columns (--records).
  std::vector<std::string> RecordsTable() const;

 private:
  std::filesystem::path FFolder;
  int32_t FHighestLevel = 1;
  int32_t FLevel = 1, FWins = 0, FLosses = 0;  // the game in progress
  std::array<TLevelRecord, 100> FLevels{};  // [1..99]
  // Not written over: from a newer version, or damaged and it could not be kept aside.
  bool FProgressNewer = false, FRecordsNewer = false;
};
