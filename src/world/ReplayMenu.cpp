// The menu's "REPLAYS": the list of the replay files over the scene, its keys' work (play,
// keep, remove after asking) and its drawing. The files are the list's (ReplayList.h); a
// replay chosen plays through BeginReplay like one from the command line. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "options/Bindings.h"
#include "options/Controls.h"
#include "platform/GL.h"
#include "sim/Exceptions.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/ReplayList.h"
#include "world/glFont.h"

namespace fs = std::filesystem;

namespace {

// The name of the first key or button bound to Action, or Default without one.
std::string BoundName(TAction Action, const char *Default) {
  if (GlobalControls == nullptr) return Default;
  const std::vector<TInput> Inputs = GlobalControls->Bindings().Inputs(Action);
  if (Inputs.empty()) return Default;
  std::string Name = InputName(Inputs.front());
  return Name.empty() ? Default : Name;
}

// Text centred at height Y, at Scale or smaller so that it fits the picture's width.
void DrawCentred(TglFont &Font, const std::string &Text, float Y, float Scale) {
  if (!Text.empty()) Scale = std::min(Scale, 1.16f / static_cast<float>(Text.size()));
  glLoadIdentity();
  glTranslatef(0, Y, -1);
  glScalef(Scale, Scale, 1);
  Font.DrawText(Text, 2, 0, 0, 2);
}

}  // namespace

void TSystem::AttachReplays(const fs::path &RecentFolder, const fs::path &KeptFolder) {
  FReplayList = std::make_unique<TReplayList>(RecentFolder, KeptFolder, KELTO_VERSION);
  UpdateJournalEntries();
}

void TSystem::ShowReplays() {
  if (FReplayList == nullptr) return;
  ShowingReplays = true;
  AskingRemove = false;
  MenuShown = false;
  ReplaySelected = 0;
  ReplayTop = 0;
  FReplayList->Scan();
}

void TSystem::CloseReplays() {
  if (AskingRemove) {
    AskingRemove = false;
    return;
  }
  ShowingReplays = false;
  MenuShown = true;
  // The files may have gone meanwhile: the menu offers the entry only while there is one.
  UpdateJournalEntries();
}

void TSystem::RescanReplays(const fs::path &Path) {
  const int Was = ReplaySelected;
  FReplayList->Scan();
  const std::vector<TReplayEntry> &Entries = FReplayList->Entries();
  ReplaySelected = std::clamp(Was, 0, std::max(0, static_cast<int>(Entries.size()) - 1));
  for (size_t i = 0; i < Entries.size(); ++i)
    if (!Path.empty() && Entries[i].Path == Path) ReplaySelected = static_cast<int>(i);
  SelectReplay(0);
}

void TSystem::SelectReplay(int Step) {
  if (FReplayList == nullptr || AskingRemove) return;
  const int Count = static_cast<int>(FReplayList->Entries().size());
  if (Count == 0) {
    ReplaySelected = ReplayTop = 0;
    return;
  }
  ReplaySelected = ((ReplaySelected + Step) % Count + Count) % Count;
  if (ReplaySelected < ReplayTop) ReplayTop = ReplaySelected;
  if (ReplaySelected >= ReplayTop + ReplayRowsShown) ReplayTop = ReplaySelected - ReplayRowsShown + 1;
  ReplayTop = std::clamp(ReplayTop, 0, std::max(0, Count - ReplayRowsShown));
}

void TSystem::PlaySelectedReplay() {
  if (FReplayList == nullptr || AskingRemove) return;
  const std::vector<TReplayEntry> &Entries = FReplayList->Entries();
  if (ReplaySelected < 0 || ReplaySelected >= static_cast<int>(Entries.size())) return;
  const TReplayEntry &Entry = Entries[static_cast<size_t>(ReplaySelected)];
  std::string Problem = Entry.Problem;
  if (!Entry.Damaged) {
    try {
      const TReplay Replay = FReplayList->Load(static_cast<size_t>(ReplaySelected));
      BeginReplay(Replay);
      return;
    } catch (const EReplayError &E) {
      Problem = E.what();  // changed since the list was read
    }
  }
  const fs::path Path = Entry.Path;  // the entry goes with the list read again
  std::fprintf(stderr, "kelto3d: %s: %s\n", Path.c_str(), Problem.c_str());
  Messages->AddMessage("Replay not played: damaged");
  RescanReplays(Path);
}

void TSystem::KeepSelectedReplay() {
  if (FReplayList == nullptr || AskingRemove) return;
  if (ReplaySelected < 0 || ReplaySelected >= static_cast<int>(FReplayList->Entries().size())) return;
  fs::path Kept;
  const std::string Problem = FReplayList->Keep(static_cast<size_t>(ReplaySelected), Kept);
  if (!Problem.empty()) {
    Messages->AddMessage(Problem);
    return;
  }
  std::fprintf(stderr, "Kelto3D: replay kept as %s\n", Kept.c_str());
  Messages->AddMessage("Replay kept");
  RescanReplays(Kept);
}

void TSystem::AskRemoveSelectedReplay() {
  if (FReplayList == nullptr || AskingRemove) return;
  const std::vector<TReplayEntry> &Entries = FReplayList->Entries();
  if (ReplaySelected < 0 || ReplaySelected >= static_cast<int>(Entries.size())) return;
  if (!Entries[static_cast<size_t>(ReplaySelected)].Kept) {
    Messages->AddMessage("Only kept replays can be removed");
    return;
  }
  AskingRemove = true;
}

void TSystem::AnswerRemove(bool Yes) {
  if (!AskingRemove) return;
  AskingRemove = false;
  if (!Yes || FReplayList == nullptr) return;
  const std::string Problem = FReplayList->Remove(static_cast<size_t>(ReplaySelected));
  Messages->AddMessage(Problem.empty() ? "Replay removed" : Problem);
  RescanReplays();
}

void TSystem::DrawReplays() {
  // Dimmed like the records, so the list reads over any scene.
  DrawTintQuad({0.0f, 0.0f, 0.0f, 0.6f});
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glColor4f(1.0f, 0.9f, 1.0f, 1.0f);
  DrawCentred(*Font, "REPLAYS", 0.32f, 0.06f);
  const std::vector<TReplayEntry> &Entries = FReplayList->Entries();
  const int Count = static_cast<int>(Entries.size());

  // The rows: the selected one white and pulsing as the menu's entry, damaged ones dimmer.
  constexpr float RowScale = 0.026f, RowStep = 1.3f;
  glLoadIdentity();
  glTranslatef(-0.55f, 0.25f, -1);
  glScalef(RowScale, RowScale, 1);
  for (int Row = 0; Row < ReplayRowsShown && ReplayTop + Row < Count; ++Row) {
    const int i = ReplayTop + Row;
    const TReplayEntry &Entry = Entries[static_cast<size_t>(i)];
    if (i == ReplaySelected)
      glColor4f(2, 2, 2, (std::cos(FadePhase) + 1) * 0.15f + 0.7f);  // clamped to white
    else
      glColor4f(1.0f, 0.9f, 1.0f, Entry.Damaged ? 0.45f : 0.7f);
    Font->DrawText(Entry.Text(), 1, 0, -RowStep * static_cast<float>(Row), 1);
  }
  glColor4f(1.0f, 0.9f, 1.0f, 0.8f);
  if (Count == 0) Font->DrawText("No replays left", 1, 0, 0, 1);
  // Where the view stands in a list longer than it shows.
  if (Count > ReplayRowsShown) {
    glLoadIdentity();
    glTranslatef(0.55f, 0.3f, -1);
    glScalef(0.022f, 0.022f, 1);
    Font->DrawText(Format("%d/%d", ReplaySelected + 1, Count), 0, 0, 0, 2);
  }

  // Below the list and below the messages (which stand on -0.31): the question, why the
  // selected replay cannot be played, or the keys.
  constexpr float Line1 = -0.362f, Line2 = -0.398f, LineScale = 0.028f;
  const bool Selected = ReplaySelected >= 0 && ReplaySelected < Count;
  if (AskingRemove && Selected) {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawCentred(*Font, "Remove the kept replay of " + Entries[static_cast<size_t>(ReplaySelected)].Text().substr(0, 16) + "?",
                Line1, LineScale);
    DrawCentred(*Font, "Y removes it, N keeps it", Line2, LineScale);
    return;
  }
  if (Selected && Entries[static_cast<size_t>(ReplaySelected)].Damaged) {
    glColor4f(1.0f, 1.0f, 1.0f, 0.9f);
    DrawCentred(*Font, Entries[static_cast<size_t>(ReplaySelected)].Problem, Line1, LineScale);
  } else {
    glColor4f(1.0f, 0.9f, 1.0f, 0.8f);
    DrawCentred(*Font,
                BoundName(TAction::MenuChoose, "Return") + " plays, " + BoundName(TAction::KeepReplay, "F9") +
                    " keeps, Delete removes a kept one",
                Line1, LineScale);
  }
  glColor4f(1.0f, 0.9f, 1.0f, 0.8f);
  DrawCentred(*Font, BoundName(TAction::MenuBack, "Escape") + " returns", Line2, LineScale);
}
