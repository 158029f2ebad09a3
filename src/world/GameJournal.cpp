/*
 * Keeps the player's progress and per-level records in memory, turns them into the two text files
 * and back, and repairs damaged files on load. The play events update the in-memory state.
 * ProgressText and RecordsText write it out, and ReadProgress and ReadRecords parse it, keeping
 * each line that reads and collecting the others as quoted text. Load runs both readers through
 * one lambda, then reports the loss, or keeps the old file aside and rewrites it. Save writes both
 * files, except one that Load flagged to leave alone.
 */
#include "world/GameJournal.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <system_error>

#include "platform/DataStore.h"

namespace fs = std::filesystem;

namespace {

// This is the only version written; a heading with a greater number marks a file from a newer
// version.
constexpr int FileVersion = 1;
// The most points a side of a game in progress is read with.
constexpr int32_t MaxScore = 1000000;
// The damaged lines a message quotes, and how much of each.
constexpr size_t QuotedLines = 3;
constexpr size_t QuotedLength = 40;

// Levels 1..99 index FLevels directly, and slot 0 is never used.
bool ValidLevel(int32_t Level) { return Level >= 1 && Level <= 99; }

// A game is decided at five points or more with a lead of two and its score is then 0-0:
// none in progress stands so.
bool DecidedScore(int32_t Wins, int32_t Losses) {
  // For example, 5-3 and 7-5 are decided, while 5-4 and 4-2 are not.
  return (Wins >= 5 && Wins - Losses >= 2) || (Losses >= 5 && Losses - Wins >= 2);
}

// The line without the spaces, tabs and CR (a file edited elsewhere) around it.
std::string Trimmed(const std::string &Line) {
  const size_t First = Line.find_first_not_of(" \t\r");
  // An all-blank line becomes empty, and both readers skip empty lines.
  if (First == std::string::npos) return "";
  return Line.substr(First, Line.find_last_not_of(" \t\r") - First + 1);
}

// A damaged line as a message may quote it: its start, any byte but printable ASCII as '?'.
std::string Quoted(const std::string &Line) {
  // The line is cut to 40 bytes before the replacement, so a 41-byte line shows 40 bytes and then
  // "..." inside the quotes.
  std::string Text = Line.substr(0, QuotedLength);
  for (char &C : Text)
    if (static_cast<unsigned char>(C) < 0x20 || static_cast<unsigned char>(C) >= 0x7F) C = '?';
  return "\"" + Text + (Line.size() > QuotedLength ? "...\"" : "\"");
}

// "2 damaged lines dropped ("Stars=3", "x")".
std::string DroppedLines(const std::vector<std::string> &Dropped) {
  std::string Text = std::to_string(Dropped.size()) + (Dropped.size() == 1 ? " damaged line" : " damaged lines") +
                     " dropped (";
  // Only the first three quoted lines are listed; with five dropped, the text ends ", ...)".
  for (size_t i = 0; i < Dropped.size() && i < QuotedLines; ++i) Text += (i > 0 ? ", " : "") + Dropped[i];
  if (Dropped.size() > QuotedLines) Text += ", ...";
  return Text + ")";
}

// A free name beside Path for the old file kept aside: "Progress-<date>.damaged", with a
// number when that is taken (short enough for a line of the window's messages); empty when
// every one is.
fs::path AsidePath(const fs::path &Path) {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  char Date[32];
  std::strftime(Date, sizeof Date, "%Y-%m-%d", &Local);
  const std::string Base = Path.filename().string() + "-" + Date;
  std::error_code Code;
  // Number 1 takes no suffix, so the names run "<base>.damaged", "<base>-2.damaged" …
  // "<base>-99.damaged".
  for (int Number = 1; Number < 100; ++Number) {
    const fs::path Aside =
        Path.parent_path() / (Base + (Number > 1 ? "-" + std::to_string(Number) : std::string()) + ".damaged");
    // A name that exists as anything counts as taken, including a dangling link, because links are
    // not followed.
    if (!fs::exists(fs::symlink_status(Aside, Code))) return Aside;
  }
  return {};
}

// "Kelto3D <Kind> <n>" on the first line; false (Error set) otherwise.
bool ReadHeading(std::istringstream &In, const std::string &Kind, std::string &Error, bool &Newer) {
  Newer = false;
  std::string Line;
  std::getline(In, Line);
  Line = Trimmed(Line);
  int Version = 0;
  char Rest = 0;
  const std::string Format = "Kelto3D " + Kind + " %d%c";
  // sscanf returns 1 only when a number ends the line. "Kelto3D progress 1x" puts the 'x' in Rest
  // and returns 2, and a missing number returns less than 1; both are refused.
  if (std::sscanf(Line.c_str(), Format.c_str(), &Version, &Rest) != 1 || Version < 1) {
    Error = "not a Kelto3D " + Kind + " file";
    return false;
  }
  // Newer is set only here, so callers can tell a newer file from a damaged one.
  if (Version > FileVersion) {
    Newer = true;
    Error = "from a newer version of Kelto3D (" + Kind + " " + std::to_string(Version) + ")";
    return false;
  }
  return true;
}

}  // namespace

TGameJournal::TGameJournal(std::filesystem::path AFolder) : FFolder(std::move(AFolder)) {}

// The same rows as RecordsRows lists.
bool TGameJournal::HasRecords() const {
  // A level counts as soon as any of its fields differs from a fresh record.
  return std::any_of(FLevels.begin(), FLevels.end(), [](const TLevelRecord &R) { return R != TLevelRecord{}; });
}

void TGameJournal::GameStarted(int32_t Level) {
  // Levels outside 1..99 are ignored here and in every event below.
  if (ValidLevel(Level)) ++FLevels[static_cast<size_t>(Level)].Played;
}

void TGameJournal::PointPlayed(int32_t Level, bool Won, int64_t Rally, float FastestReturn) {
  if (!ValidLevel(Level)) return;
  TLevelRecord &R = FLevels[static_cast<size_t>(Level)];
  // A game continued from the progress after its records were lost started before them.
  if (R.Played == 0) R.Played = 1;
  ++(Won ? R.PointsFor : R.PointsAgainst);
  R.LongestRally = std::max(R.LongestRally, Rally);
  // A NaN speed never compares greater, so it never becomes the record.
  if (FastestReturn > R.FastestReturn) R.FastestReturn = FastestReturn;
}

void TGameJournal::LevelWon(int32_t Level) {
  if (!ValidLevel(Level)) return;
  TLevelRecord &R = FLevels[static_cast<size_t>(Level)];
  ++R.Won;
  // Played never falls below Won + Lost, so every game won or lost also counts as played.
  R.Played = std::max(R.Played, R.Won + R.Lost);
  // Winning level 99 leaves the highest level at 99, and FHighestLevel never goes down.
  FHighestLevel = std::max(FHighestLevel, std::min(Level + 1, 99));
}

void TGameJournal::LevelLost(int32_t Level) {
  if (!ValidLevel(Level)) return;
  TLevelRecord &R = FLevels[static_cast<size_t>(Level)];
  ++R.Lost;
  R.Played = std::max(R.Played, R.Won + R.Lost);
}

void TGameJournal::GameStands(int32_t Level, int32_t Wins, int32_t Losses) {
  // Scores are not checked against MaxScore here. A score of 0-0 stores a game that is not in
  // progress.
  if (!ValidLevel(Level) || Wins < 0 || Losses < 0) return;
  FLevel = Level;
  FWins = Wins;
  FLosses = Losses;
}

std::string TGameJournal::ProgressText() const {
  std::string Text =
      "Kelto3D progress " + std::to_string(FileVersion) + "\nHighestLevel=" + std::to_string(FHighestLevel) + "\n";
  // With no game in progress the Level line is left out, and reading such a file gives Level 1.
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
    // %.9g writes enough digits for the float to read back to the same value.
    std::snprintf(Line, sizeof Line, "%d %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %.9g\n",
                  Level, R.Played, R.Won, R.Lost, R.PointsFor, R.PointsAgainst, R.LongestRally,
                  static_cast<double>(R.FastestReturn));
    Text += Line;
  }
  return Text;
}

bool TGameJournal::ReadProgress(const std::string &Text, std::string &Error, bool &Newer,
                                std::vector<std::string> *Dropped) {
  std::istringstream In(Text);
  // A bad heading changes nothing, so the journal keeps what it already held.
  if (!ReadHeading(In, "progress", Error, Newer)) return false;
  const auto Drop = [Dropped](const std::string &Line) {
    if (Dropped != nullptr) Dropped->push_back(Quoted(Line));
  };
  std::string Line;
  // Keys missing from the file keep these defaults, which match the journal's starting values.
  int32_t Highest = 1, Level = 1, Wins = 0, Losses = 0;
  std::string WinsLine, LossesLine;
  while (std::getline(In, Line)) {
    const std::string Entry = Trimmed(Line);
    if (Entry.empty()) continue;
    const size_t Equals = Entry.find('=');
    const std::string Key = Entry.substr(0, Equals);
    int Value = -1;
    char Rest = 0;
    // Number is true only for a value with nothing after it, so "Wins=3x" and "Wins=" are dropped.
    const bool Number =
        Equals != std::string::npos && std::sscanf(Entry.c_str() + Equals + 1, "%d%c", &Value, &Rest) == 1;
    // An unknown key, or a line without '=', leaves Into null, and the line is dropped.
    int32_t *Into = Key == "HighestLevel" ? &Highest : Key == "Level" ? &Level : Key == "Wins" ? &Wins
                  : Key == "Losses"      ? &Losses : nullptr;
    const bool IsLevel = Into == &Highest || Into == &Level;
    if (Into == nullptr || !Number || (IsLevel ? !ValidLevel(Value) : Value < 0 || Value > MaxScore)) {
      Drop(Line);
      continue;
    }
    *Into = Value;
    // A repeated key takes its last value, and that key's line is the one quoted if the score
    // turns out decided.
    if (Into == &Wins) WinsLine = Line;
    if (Into == &Losses) LossesLine = Line;
  }
  // A score no game in progress stands at: neither side of it can be trusted.
  if (DecidedScore(Wins, Losses)) {
    // Both score lines of a decided score, for example Wins=6 and Losses=2, are dropped and the
    // game starts at 0-0. A side absent from the file is not quoted.
    if (!WinsLine.empty()) Drop(WinsLine);
    if (!LossesLine.empty()) Drop(LossesLine);
    Wins = Losses = 0;
  }
  // The members are assigned together, only after every line has been read.
  FHighestLevel = Highest;
  FLevel = Level;
  FWins = Wins;
  FLosses = Losses;
  return true;
}

bool TGameJournal::ReadRecords(const std::string &Text, std::string &Error, bool &Newer,
                               std::vector<std::string> *Dropped) {
  std::istringstream In(Text);
  if (!ReadHeading(In, "records", Error, Newer)) return false;
  // Lines are read into a copy; a level with no sound line ends up as a fresh record.
  std::array<TLevelRecord, 100> Levels{};
  std::string Line;
  while (std::getline(In, Line)) {
    const std::string Entry = Trimmed(Line);
    if (Entry.empty()) continue;
    int Level = 0;
    TLevelRecord R;
    char Rest = 0;
    // The trailing %c catches anything after the eighth field. A line with extra text returns 9
    // and a shorter one fewer than 8; both are dropped.
    const int Got = std::sscanf(Entry.c_str(),
                                "%d %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %f %c", &Level,
                                &R.Played, &R.Won, &R.Lost, &R.PointsFor, &R.PointsAgainst, &R.LongestRally,
                                &R.FastestReturn, &Rest);
    const bool Sound = Got == 8 && ValidLevel(Level) && R.Played >= 0 && R.Won >= 0 && R.Lost >= 0 &&
                       R.PointsFor >= 0 && R.PointsAgainst >= 0 && R.LongestRally >= 0 &&
                       std::isfinite(R.FastestReturn) && R.FastestReturn >= 0;
    if (!Sound) {
      if (Dropped != nullptr) Dropped->push_back(Quoted(Line));
      continue;
    }
    // Every game won or lost, and every point, was played in a game at the level (a row
    // written after the records were lost while a game was in progress lacks it).
    if (R.Won <= INT64_MAX - R.Lost) R.Played = std::max(R.Played, R.Won + R.Lost);
    // Every stored row thus has Played of at least 1, so it differs from a fresh record and
    // RecordsText writes it back, even one that read as all zeros.
    if (R.Played == 0) R.Played = 1;
    // A repeated level takes its last sound line.
    Levels[static_cast<size_t>(Level)] = R;
  }
  // This replaces all records, so a level absent from the file is cleared.
  FLevels = Levels;
  return true;
}

void TGameJournal::Load(std::vector<std::string> &Messages, TDamaged Damaged) {
  // With no folder nothing is read and the defaults stay.
  if (FFolder.empty()) return;
  const auto ReadOne = [&](const char *Name,
                           bool (TGameJournal::*Read)(const std::string &, std::string &, bool &,
                                                      std::vector<std::string> *),
                           std::string (TGameJournal::*Write)() const, const char *StartsAnew, bool &KeepFlag) {
    std::vector<uint8_t> Bytes;
    std::string Error;
    bool Missing = false;
    const fs::path Path = FFolder / Name;
    const bool Got = ReadWholeFile(Path, MaxFileBytes, Bytes, Error, &Missing);
    // A missing file gives the defaults with no message.
    if (!Got && Missing) return;
    bool Newer = false;
    std::vector<std::string> Dropped;
    // An unread file skips the parser, so Whole is false and Error comes from ReadWholeFile.
    const bool Whole = Got && (this->*Read)(std::string(Bytes.begin(), Bytes.end()), Error, Newer, &Dropped);
    // A newer file is neither reported as damaged nor rewritten, and KeepFlag stops Save from
    // writing it too.
    if (Newer) {
      KeepFlag = true;
      Messages.push_back(Path.string() + ": " + Error + "; ignored and kept");
      return;
    }
    if (Whole && Dropped.empty()) return;
    const std::string Lost = Whole ? DroppedLines(Dropped) + ", the rest kept"
                                   : std::string("could not be read (") + Error + "): " + StartsAnew;
    // Report leaves the file on disk unchanged and sets no flag, so a later Save still writes over
    // it.
    if (Damaged == TDamaged::Report) {
      Messages.push_back(Path.string() + ": " + Lost);
      return;
    }
    // The old file aside before the new one is written: its bytes copied where they could be
    // read, else the file itself moved.
    const fs::path Aside = AsidePath(Path);
    std::string AsideError = "every name for it is taken";
    std::error_code Code;
    bool KeptAside = false;
    // Bytes that were read are copied aside, and the original stays until the rewrite below. A
    // file that could not be read is renamed away instead.
    if (!Aside.empty() && Got) {
      KeptAside = WriteFileAtomically(Aside, Bytes, AsideError);
    } else if (!Aside.empty()) {
      fs::rename(Path, Aside, Code);
      KeptAside = !Code;
      AsideError = Code.message();
    }
    // With no copy aside the file stays as it is, and KeepFlag keeps Save from overwriting it.
    if (!KeptAside) {
      KeepFlag = true;  // never written over while it is the only copy
      Messages.push_back(std::string(Name) + ": " + Lost + "\r\nThe old file could not be kept aside (" + AsideError +
                         ") and stays as it is");
      return;
    }
    // The new text holds what survived reading: the file without its dropped lines, or the
    // defaults when nothing could be read.
    const std::string Text = (this->*Write)();
    std::string Note = std::string(Name) + ": " + Lost + "\r\nThe old file is kept as " + Aside.string();
    std::string WriteError;
    // A failed rewrite is added to the same message; the old file is already aside.
    if (!WriteFileAtomically(Path, std::vector<uint8_t>(Text.begin(), Text.end()), WriteError))
      Note += "\r\n" + WriteError;
    Messages.push_back(Note);
  };
  // The progress file is handled before the records, and each file has its own flag.
  ReadOne(ProgressFile, &TGameJournal::ReadProgress, &TGameJournal::ProgressText,
          "the game starts again from level 1", FProgressNewer);
  ReadOne(RecordsFile, &TGameJournal::ReadRecords, &TGameJournal::RecordsText, "the records start again",
          FRecordsNewer);
}

void TGameJournal::Save(std::vector<std::string> &Messages) {
  if (FFolder.empty()) return;
  const auto WriteOne = [&](const char *Name, const std::string &Text, bool Newer) {
    // A file that Load marked as newer, or could not keep aside, is skipped.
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
    // Units per ms times 1000 gives units per second; for example, 0.0125 shows as "12.5".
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
    // The widths line up with the heading row; the points column allows 11 characters for a
    // "for-against" pair.
    std::snprintf(Line, sizeof Line, "%5s  %6s  %4s  %4s  %11s  %5s  %7s", Row[0].c_str(), Row[1].c_str(),
                  Row[2].c_str(), Row[3].c_str(), Row[4].c_str(), Row[5].c_str(), Row[6].c_str());
    Lines.push_back(Line);
  }
  return Lines;
}
