#include "world/GameJournal.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/DataStore.h"

namespace {

constexpr int FileVersion = 1;

bool ValidLevel(int32_t Level) { return Level >= 1 && Level <= 99; }

// "Kelto3D <Kind> <n>" on the first line; false (Error set) otherwise.
bool ReadHeading(std::istringstream &In, const std::string &Kind, std::string &Error, bool &Newer) {
  Newer = false;
  std::string Line;
  std::getline(In, Line);
  int Version = 0;
  char Rest = 0;
  const std::string Format = "Kelto3D " + Kind + " %d%c";
  if (std::sscanf(Line.c_str(), Format.c_str(), &Version, &Rest) != 1 || Version < 1) {
    Error = "not a Kelto3D " + Kind + " file";
    return false;
  }
  if (Version > FileVersion) {
    Newer = true;
    Error = "from a newer version of Kelto3D (" + Kind + " " + std::to_string(Version) + ")";
    return false;
  }
  return true;
}

}  // namespace

TGameJournal::TGameJournal(std::filesystem::path AFolder) : FFolder(std::move(AFolder)) {}

bool TGameJournal::HasRecords() const {
  return std::any_of(FLevels.begin(), FLevels.end(), [](const TLevelRecord &R) { return R.Played > 0; });
}

void TGameJournal::GameStarted(int32_t Level) {
  if (ValidLevel(Level)) ++FLevels[static_cast<size_t>(Level)].Played;
}

void TGameJournal::PointPlayed(int32_t Level, bool Won, int64_t Rally, float FastestReturn) {
  if (!ValidLevel(Level)) return;
  TLevelRecord &R = FLevels[static_cast<size_t>(Level)];
  ++(Won ? R.PointsFor : R.PointsAgainst);
  R.LongestRally = std::max(R.LongestRally, Rally);
  if (FastestReturn > R.FastestReturn) R.FastestReturn = FastestReturn;
}

void TGameJournal::LevelWon(int32_t Level) {
  if (!ValidLevel(Level)) return;
  ++FLevels[static_cast<size_t>(Level)].Won;
  FHighestLevel = std::max(FHighestLevel, std::min(Level + 1, 99));
}

void TGameJournal::LevelLost(int32_t Level) {
  if (ValidLevel(Level)) ++FLevels[static_cast<size_t>(Level)].Lost;
}

void TGameJournal::GameStands(int32_t Level, int32_t Wins, int32_t Losses) {
  if (!ValidLevel(Level) || Wins < 0 || Losses < 0) return;
  FLevel = Level;
  FWins = Wins;
  FLosses = Losses;
}

std::string TGameJournal::ProgressText() const {
  std::string Text =
      "Kelto3D progress " + std::to_string(FileVersion) + "\nHighestLevel=" + std::to_string(FHighestLevel) + "\n";
  if (InProgress())
    Text += "Level=" + std::to_string(FLevel) + "\nWins=" + std::to_string(FWins) + "\nLosses=" +
            std::to_string(FLosses) + "\n";
  return Text;
}

std::string TGameJournal::RecordsText() const {
  std::string Text = "Kelto3D records " + std::to_string(FileVersion) + "\n";
  for (int32_t Level = 1; Level <= 99; ++Level) {
    const TLevelRecord &R = FLevels[static_cast<size_t>(Level)];
    if (R == TLevelRecord{}) continue;
    char Line[256];
    std::snprintf(Line, sizeof Line, "%d %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %.9g\n",
                  Level, R.Played, R.Won, R.Lost, R.PointsFor, R.PointsAgainst, R.LongestRally,
                  static_cast<double>(R.FastestReturn));
    Text += Line;
  }
  return Text;
}

bool TGameJournal::ReadProgress(const std::string &Text, std::string &Error, bool &Newer) {
  std::istringstream In(Text);
  if (!ReadHeading(In, "progress", Error, Newer)) return false;
  std::string Line;
  int32_t Highest = 1, Level = 1, Wins = 0, Losses = 0;
  while (std::getline(In, Line)) {
    if (Line.empty()) continue;
    const size_t Equals = Line.find('=');
    const std::string Key = Line.substr(0, Equals);
    int Value = -1;
    char Rest = 0;
    const bool Number = Equals != std::string::npos && std::sscanf(Line.c_str() + Equals + 1, "%d%c", &Value, &Rest) == 1;
    int32_t *Into = Key == "HighestLevel" ? &Highest : Key == "Level" ? &Level : Key == "Wins" ? &Wins
                  : Key == "Losses"      ? &Losses : nullptr;
    const bool IsLevel = Into == &Highest || Into == &Level;
    if (Into == nullptr || !Number || (IsLevel ? !ValidLevel(Value) : Value < 0 || Value > 1000000)) {
      Error = "damaged (\"" + Line.substr(0, 40) + "\")";
      return false;
    }
    *Into = Value;
  }
  FHighestLevel = Highest;
  FLevel = Level;
  FWins = Wins;
  FLosses = Losses;
  return true;
}

bool TGameJournal::ReadRecords(const std::string &Text, std::string &Error, bool &Newer) {
  std::istringstream In(Text);
  if (!ReadHeading(In, "records", Error, Newer)) return false;
  std::array<TLevelRecord, 100> Levels{};
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.empty()) continue;
    int Level = 0;
    TLevelRecord R;
    char Rest = 0;
    const int Got = std::sscanf(Line.c_str(),
                                "%d %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %f %c", &Level,
                                &R.Played, &R.Won, &R.Lost, &R.PointsFor, &R.PointsAgainst, &R.LongestRally,
                                &R.FastestReturn, &Rest);
    const bool Sound = Got == 8 && ValidLevel(Level) && R.Played >= 0 && R.Won >= 0 && R.Lost >= 0 &&
                       R.PointsFor >= 0 && R.PointsAgainst >= 0 && R.LongestRally >= 0 &&
                       std::isfinite(R.FastestReturn) && R.FastestReturn >= 0;
    if (!Sound) {
      Error = "damaged (\"" + Line.substr(0, 40) + "\")";
      return false;
    }
    Levels[static_cast<size_t>(Level)] = R;
  }
  FLevels = Levels;
  return true;
}

void TGameJournal::Load(std::vector<std::string> &Messages) {
  if (FFolder.empty()) return;
  const auto ReadOne = [&](const char *Name, bool (TGameJournal::*Read)(const std::string &, std::string &, bool &),
                           bool &NewerFlag) {
    std::vector<uint8_t> Bytes;
    std::string Error;
    bool Missing = false;
    const std::filesystem::path Path = FFolder / Name;
    if (!ReadWholeFile(Path, MaxFileBytes, Bytes, Error, &Missing)) {
      if (!Missing) Messages.push_back(Path.string() + ": " + Error + "; ignored");
      return;
    }
    bool Newer = false;
    if (!(this->*Read)(std::string(Bytes.begin(), Bytes.end()), Error, Newer)) {
      NewerFlag = Newer;
      Messages.push_back(Path.string() + ": " + Error + (Newer ? "; ignored and kept" : "; ignored"));
    }
  };
  ReadOne(ProgressFile, &TGameJournal::ReadProgress, FProgressNewer);
  ReadOne(RecordsFile, &TGameJournal::ReadRecords, FRecordsNewer);
}

void TGameJournal::Save(std::vector<std::string> &Messages) {
  if (FFolder.empty()) return;
  const auto WriteOne = [&](const char *Name, const std::string &Text, bool Newer) {
    if (Newer) return;
    std::string Error;
    if (!WriteFileAtomically(FFolder / Name, std::vector<uint8_t>(Text.begin(), Text.end()), Error))
      Messages.push_back(Error);
  };
  WriteOne(ProgressFile, ProgressText(), FProgressNewer);
  WriteOne(RecordsFile, RecordsText(), FRecordsNewer);
}

std::vector<std::array<std::string, TGameJournal::RecordColumns>> TGameJournal::RecordsRows() const {
  std::vector<std::array<std::string, RecordColumns>> Rows = {
      {"LEVEL", "PLAYED", "WON", "LOST", "POINTS", "RALLY", "FASTEST"}};
  for (int32_t Level = 1; Level <= 99; ++Level) {
    const TLevelRecord &R = FLevels[static_cast<size_t>(Level)];
    if (R == TLevelRecord{}) continue;
    char Fastest[32];
    std::snprintf(Fastest, sizeof Fastest, "%.1f", static_cast<double>(R.FastestReturn) * 1000.0);
    Rows.push_back({std::to_string(Level), std::to_string(R.Played), std::to_string(R.Won), std::to_string(R.Lost),
                    std::to_string(R.PointsFor) + "-" + std::to_string(R.PointsAgainst),
                    std::to_string(R.LongestRally), Fastest});
  }
  return Rows;
}

std::vector<std::string> TGameJournal::RecordsTable() const {
  std::vector<std::string> Lines;
  for (const auto &Row : RecordsRows()) {
    char Line[200];
    std::snprintf(Line, sizeof Line, "%5s  %6s  %4s  %4s  %11s  %5s  %7s", Row[0].c_str(), Row[1].c_str(),
                  Row[2].c_str(), Row[3].c_str(), Row[4].c_str(), Row[5].c_str(), Row[6].c_str());
    Lines.push_back(Line);
  }
  return Lines;
}
