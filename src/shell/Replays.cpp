// The game window's side of replays and records: every recorded point is written to the
// data folder (the last 50 kept), the KeepReplay action keeps the last one under a dated
// name, the menu's REPLAYS lists both folders, and the journal of progress and records
// lives across rebuilt game systems. Main thread only.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/DataStore.h"
#include "platform/Screenshot.h"
#include "shell/WinKelto.h"
#include "world/GameJournal.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"

namespace fs = std::filesystem;

namespace {

// The longest line of a message that fits the window's design width.
constexpr size_t MessageLineLength = 32;

// Text with every line longer than a message line broken after its last space or slash that
// fits (a folder's path included), or at the length where there is none.
std::string WrappedForMessages(const std::string &Text) {
  std::string Out;
  size_t Start = 0;
  while (Start <= Text.size()) {
    const size_t Break = Text.find("\r\n", Start);
    std::string Line = Text.substr(Start, Break == std::string::npos ? std::string::npos : Break - Start);
    while (Line.size() > MessageLineLength) {
      size_t At = Line.find_last_of(" /", MessageLineLength - 1);
      At = At == std::string::npos || At == 0 ? MessageLineLength : At + 1;
      std::string Head = Line.substr(0, At);
      while (!Head.empty() && Head.back() == ' ') Head.pop_back();
      Out += Head + "\r\n";
      Line.erase(0, At);
    }
    Out += Line;
    if (Break == std::string::npos) break;
    Out += "\r\n";
    Start = Break + 2;
  }
  return Out;
}

void Report(const std::string &Text) {
  std::fprintf(stderr, "Kelto3D: %s\n", Text.c_str());
  if (GlobalSystem != nullptr && GlobalSystem->Messages) GlobalSystem->Messages->AddMessage(Text);
}

}  // namespace

fs::path RecentReplaysFolder() {
  const fs::path Data = UserDataFolder();
  return Data.empty() ? Data : Data / "Replays";
}

fs::path KeptReplaysFolder() {
  const fs::path Data = UserDataFolder();
  return Data.empty() ? Data : Data / "Kept";
}

void PruneRecentReplays(const fs::path &Folder, size_t Keep) {
  std::vector<fs::path> Points;
  std::error_code Code;
  for (fs::directory_iterator It(Folder, Code), End; !Code && It != End; It.increment(Code)) {
    const std::string Name = It->path().filename().string();
    if (Name.starts_with("point-") && Name.ends_with(ReplayExtension)) Points.push_back(It->path());
  }
  if (Points.size() <= Keep) return;
  // The names sort by the time they were recorded.
  std::sort(Points.begin(), Points.end());
  for (size_t i = 0; i + Keep < Points.size(); ++i) fs::remove(Points[i], Code);
}

void TKeltoScreen::AttachJournalAndReplays() {
  if (!FJournal) {
    FJournal = std::make_unique<TGameJournal>(UserDataFolder());
    // Once a run: a damaged file is kept aside and the player told, in the window too.
    std::vector<std::string> Problems;
    FJournal->Load(Problems, TGameJournal::TDamaged::KeepAside);
    for (const std::string &Problem : Problems) {
      std::string Line = Problem;
      for (size_t At; (At = Line.find("\r\n")) != std::string::npos;) Line.replace(At, 2, "; ");
      std::fprintf(stderr, "Kelto3D: %s\n", Line.c_str());
      GlobalSystem->Messages->AddMessage(WrappedForMessages(Problem));
    }
  }
  GlobalSystem->OfferMatch(true);
  GlobalSystem->AttachJournal(FJournal.get());
  GlobalSystem->AttachReplays(RecentReplaysFolder(), KeptReplaysFolder());
  GlobalSystem->RecordPoints = true;
  GlobalSystem->OnPointRecorded = [this](TReplay &&Replay) { KeepRecordedPoint(std::move(Replay)); };
}

void TKeltoScreen::KeepRecordedPoint(TReplay &&Replay) noexcept {
  try {
    FLastPoint = EncodeReplay(Replay);
    FLastPointTime = static_cast<std::time_t>(Replay.RecordedAt);
    const fs::path Folder = RecentReplaysFolder();
    if (Folder.empty()) return;
    // Names sort by time: the date, then a counter for points within one second.
    char Name[80];
    std::snprintf(Name, sizeof Name, "point-%s-%04u%s", LocalDateStamp(FLastPointTime).c_str(), FPointNumber++ % 10000,
                  ReplayExtension);
    std::string Error;
    if (!WriteFileAtomically(Folder / Name, FLastPoint, Error)) {
      Report("Replay not saved: " + Error);
      return;
    }
    PruneRecentReplays(Folder, RecentReplayCount);
    // The first file brings the menu's REPLAYS.
    if (GlobalSystem != nullptr) GlobalSystem->UpdateJournalEntries();
  } catch (const std::exception &E) {
    Report(std::string("Replay not saved: ") + E.what());
  }
}

void TKeltoScreen::KeepLastReplay() {
  if (FLastPoint.empty()) {
    GlobalSystem->Messages->AddMessage("No point played yet");
    return;
  }
  const fs::path Folder = KeptReplaysFolder();
  if (Folder.empty()) {
    GlobalSystem->Messages->AddMessage("Replay not kept: no data folder (HOME is not set)");
    return;
  }
  const std::string Base = "Kelto3D-" + LocalDateStamp(FLastPointTime);
  fs::path Path = Folder / (Base + ReplayExtension);
  std::error_code Code;
  for (int Number = 2; fs::exists(Path, Code) && Number < 100; ++Number)
    Path = Folder / (Base + "-" + std::to_string(Number) + ReplayExtension);
  std::string Error;
  if (WriteFileAtomically(Path, FLastPoint, Error)) {
    std::fprintf(stderr, "Kelto3D: replay kept as %s\n", Path.c_str());
    GlobalSystem->Messages->AddMessage("Replay kept");  // its name would not fit the line; stderr has it
    GlobalSystem->UpdateJournalEntries();
  } else {
    GlobalSystem->Messages->AddMessage("Replay not kept: " + Error);
  }
}

void TKeltoScreen::PlayReplay(const TReplay &Replay) {
  if (GlobalSystem != nullptr) GlobalSystem->BeginReplay(Replay);
}
