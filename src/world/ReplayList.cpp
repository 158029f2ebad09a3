/*
 * Builds the REPLAYS list from two folders and acts on its entries. Scan walks the recent folder,
 * then the kept one, decodes each replay file into a TReplayEntry or marks it damaged, and caches
 * each entry in FRead by path with the file's size and write time. Load, Keep and Remove take an
 * index into the entries of the last Scan and do not scan again themselves, so the caller rescans
 * to see their effect. File problems come back as message strings, or from Load as EReplayError.
 */
#include "world/ReplayList.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <tuple>

#include "platform/DataStore.h"
#include "platform/Screenshot.h"

namespace fs = std::filesystem;

namespace {

// "2026-12-15 14:02" in local time.
std::string ListDate(int64_t When) {
  const std::time_t Time = static_cast<std::time_t>(When);
  std::tm Local{};
  // A time localtime_r cannot convert still fills the date column.
  if (localtime_r(&Time, &Local) == nullptr) return "(no date)";
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M", &Local);
  return Text;
}

bool IsReplayFile(const fs::directory_entry &Entry) {
  std::error_code Code;
  // The name is tested first, so only files with the extension cost a status call; a failing
  // status call yields false and the entry is skipped.
  return Entry.path().filename().string().ends_with(ReplayFileExtension) && Entry.is_regular_file(Code);
}

// Seconds since 1970 of the file's last write; 0 when it cannot be had.
int64_t WrittenAt(const fs::path &Path) {
  std::error_code Code;
  const fs::file_time_type Time = fs::last_write_time(Path, Code);
  if (Code) return 0;
  // to_sys maps the file clock onto the system clock, whose epoch is 1970.
  const auto System = fs::file_time_type::clock::to_sys(Time);
  return std::chrono::duration_cast<std::chrono::seconds>(System.time_since_epoch()).count();
}

}  // namespace

std::string TReplayEntry::Text() const {
  std::string Line = ListDate(RecordedAt);
  if (Damaged) {
    Line += "  DAMAGED";
  } else {
    // Whole seconds of real time, rounded; a point of an hour or more reads "63:05".
    const double Seconds = std::isfinite(Length) && Length > 0 ? std::floor(Length / 1000 + 0.5) : 0;
    // The cap keeps the cast to long long in range.
    const long long Whole = static_cast<long long>(std::min(Seconds, 1e9));
    char Text[96];
    // E.g. Whole = 3785 prints 3785 / 60 = 63 and 3785 % 60 = 5 as "63:05".
    std::snprintf(Text, sizeof Text, "  LEVEL %d  %d-%d  %lld:%02lld", Level, Wins, Losses, Whole / 60, Whole % 60);
    Line += Text;
  }
  if (Kept) Line += "  KEPT";
  return Line;
}

TReplayList::TReplayList(fs::path RecentFolder, fs::path KeptFolder, std::string GameVersion)
    : FRecent(std::move(RecentFolder)), FKept(std::move(KeptFolder)), FGameVersion(std::move(GameVersion)) {}

bool TReplayList::AnyFile() const {
  for (const fs::path *Folder : {&FRecent, &FKept}) {
    if (Folder->empty()) continue;
    std::error_code Code;
    // The error-code form ends the loop at the first error instead of throwing; a missing folder
    // fails at construction and adds nothing.
    for (fs::directory_iterator It(*Folder, Code), End; !Code && It != End; It.increment(Code))
      if (IsReplayFile(*It)) return true;
  }
  return false;
}

void TReplayList::Scan() {
  FEntries.clear();
  // Holds only the files seen in this scan, so the cache drops files that have gone since.
  std::map<fs::path, TRead> Read;
  for (const fs::path *Folder : {&FRecent, &FKept}) {
    if (Folder->empty()) continue;
    std::error_code Code;
    for (fs::directory_iterator It(*Folder, Code), End; !Code && It != End; It.increment(Code)) {
      if (!IsReplayFile(*It)) continue;
      std::error_code SizeCode, TimeCode;
      const uintmax_t Size = It->file_size(SizeCode);
      const fs::file_time_type Written = It->last_write_time(TimeCode);
      const auto Known = FRead.find(It->path());
      // A cached entry is reused only when size and time were both read without error and match
      // the cached ones.
      if (!SizeCode && !TimeCode && Known != FRead.end() && Known->second.Size == Size &&
          Known->second.Written == Written) {
        FEntries.push_back(Known->second.Entry);
        Read.emplace(It->path(), Known->second);
        continue;
      }
      TReplayEntry Entry;
      Entry.Path = It->path();
      Entry.Kept = Folder == &FKept;
      std::vector<uint8_t> Bytes;
      std::string Error;
      try {
        if (!ReadWholeFile(Entry.Path, MaxReplayBytes, Bytes, Error)) throw EReplayError(Error);
        const TReplay Replay = DecodeReplay(Bytes.data(), Bytes.size(), FGameVersion);
        // Clamped so a recorded time beyond int64 range still converts to a non-negative value.
        Entry.RecordedAt = static_cast<int64_t>(std::min<uint64_t>(Replay.RecordedAt, INT64_MAX));
        Entry.Level = Replay.Settings.Level;
        Entry.Wins = Replay.Settings.Wins;
        Entry.Losses = Replay.Settings.Losses;
        for (const TReplayRecord &Record : Replay.Records)
          if (Record.Kind == TReplayRecord::TKind::Frame) Entry.Length += Record.Input.DeltaTime;
      } catch (const std::exception &E) {
        // EReplayError, or a file too large to hold in memory: listed, never played.
        Entry.Damaged = true;
        Entry.Problem = E.what();
        // 0 when the write time cannot be read, which sorts the entry after every dated one.
        Entry.RecordedAt = WrittenAt(Entry.Path);
      }
      // A file whose size or time failed is not cached and is read again at the next Scan.
      if (!SizeCode && !TimeCode) Read.emplace(It->path(), TRead{Size, Written, Entry});
      FEntries.push_back(std::move(Entry));
    }
  }
  FRead = std::move(Read);
  std::sort(FEntries.begin(), FEntries.end(), [](const TReplayEntry &A, const TReplayEntry &B) {
    const std::string NameA = A.Path.filename().string(), NameB = B.Path.filename().string();
    // Swapping A and B on RecordedAt and name sorts newer and later-named first; on equal times a
    // recent entry (Kept false) precedes a kept one.
    return std::tie(B.RecordedAt, A.Kept, NameB) < std::tie(A.RecordedAt, B.Kept, NameA);
  });
}

TReplay TReplayList::Load(size_t Index) const {
  // An index past the last Scan's entries throws std::out_of_range.
  const TReplayEntry &Entry = FEntries.at(Index);
  std::vector<uint8_t> Bytes;
  std::string Error;
  if (!ReadWholeFile(Entry.Path, MaxReplayBytes, Bytes, Error)) throw EReplayError(Error);
  return DecodeReplay(Bytes.data(), Bytes.size(), FGameVersion);
}

std::string TReplayList::Keep(size_t Index, fs::path &Kept) const {
  const TReplayEntry &Entry = FEntries.at(Index);
  if (Entry.Kept) return "This replay is kept already";
  if (Entry.Damaged) return "A damaged replay is not kept";
  if (FKept.empty()) return "Replay not kept: no data folder (HOME is not set)";
  std::vector<uint8_t> Bytes;
  std::string Error;
  if (!ReadWholeFile(Entry.Path, MaxReplayBytes, Bytes, Error)) return "Replay not kept: " + Error;
  // Named as the game names a point kept while playing: its recording's date.
  const std::string Base = "Kelto3D-" + LocalDateStamp(static_cast<std::time_t>(Entry.RecordedAt));
  fs::path Path = FKept / (Base + ReplayFileExtension);
  std::error_code Code;
  // Tries Base, then Base-2 up to Base-99; an exists call that fails counts as no file there.
  for (int Number = 2; fs::exists(Path, Code) && Number < 100; ++Number)
    Path = FKept / (Base + "-" + std::to_string(Number) + ReplayFileExtension);
  if (fs::exists(Path, Code)) return "Replay not kept: too many kept from that second";
  if (!WriteFileAtomically(Path, Bytes, Error)) return "Replay not kept: " + Error;
  Kept = Path;
  return "";
}

std::string TReplayList::Remove(size_t Index) const {
  const TReplayEntry &Entry = FEntries.at(Index);
  if (!Entry.Kept) return "Only kept replays can be removed";
  std::error_code Code;
  // A file already gone makes remove return false with no error code, which counts as removed.
  if (!fs::remove(Entry.Path, Code) && Code) return "Replay not removed: " + Code.message();
  return "";
}
