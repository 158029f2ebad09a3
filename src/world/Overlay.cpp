// The text overlay, drawn in the scene's projection at eye depth -1 (where the view spans
// x from -0.6213 to 0.6213 and y from -0.4142 to 0.4142).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "options/Bindings.h"
#include "options/Controls.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "world/glFont.h"
#include "world/glMenu.h"
#include "world/GameJournal.h"

namespace {

constexpr float CreditsFadeOut = 250;    // ms of real time
constexpr float CreditsEnd = 8000;       // the text has risen out of view
constexpr float CreditsFadeIn = TSystem::CreditsLength;  // the overlay is back (Advance ends the credits)

const std::string PausedText = "PAUSED";
const std::string PausedSubTextDefault = "Press P to continue";

void TextColour(float Alpha) { glColor4f(1.0f, 0.9f, 1.0f, Alpha); }

// The most characters on one of Text's lines (CR, LF or CR LF between them).
size_t LongestLine(const std::string &Text) {
  size_t Longest = 0, Line = 0;
  for (char C : Text) {
    Line = (C == '\r' || C == '\n') ? 0 : Line + 1;
    Longest = std::max(Longest, Line);
  }
  return Longest;
}

// The scale at which Glyphs characters fit the 1.16 view units between the picture's edges,
// Largest at most.
float FittingScale(size_t Glyphs, float Largest) {
  return Glyphs == 0 ? Largest : std::min(Largest, 1.16f / static_cast<float>(Glyphs));
}

}  // namespace

const char *TSystem::CreditsText() {
  return "CREDITS:\r\n"
         "\r\n"
         "Design & Programming:\r\n"
         "The Kelto3D team\r\n"
         "\r\n"
         "Music:\r\n"
         "Quiltmark sound lab\r\n"
         "\r\n"
         "Quality assurance:\r\n"
         "Everyone who played it\r\n"
         "\r\n";
}

std::string TSystem::PausedSubText(const TBindings *Bindings) {
  if (Bindings == nullptr) return PausedSubTextDefault;
  const std::vector<TInput> Inputs = Bindings->Inputs(TAction::Pause);
  if (Inputs.empty()) return PausedSubTextDefault;
  // A key's name is a search through SDL's key table: kept for the next frame.
  static TInput Named;
  static std::string Name;
  if (Name.empty() || !(Named == Inputs.front())) {
    Named = Inputs.front();
    Name = InputName(Named);
  }
  if (Name.empty()) return PausedSubTextDefault;
  return "Press " + Name + " to continue";
}

void TSystem::DrawOverlay() {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  float F = 1;  // fade factor of everything below
  float Width, Height;

  if (ShowingCredits) {
    const float C = CreditsTime;
    if (C < CreditsFadeOut) {
      F = 1 - 0.004f * C;
    } else if (C < CreditsEnd) {
      // Centred, rising from y = -0.75 to y = 0.8 over the 7750 ms.
      glLoadIdentity();
      glTranslatef(0, (C - 4000) * 0.0002f, -1);
      glScalef(0.03f, 0.03f, 1);
      TextColour(1);
      Font->DrawText(CreditsText(), 2, 0, 0, 2, Width, Height);
      glDisable(GL_BLEND);
      glEnable(GL_DEPTH_TEST);
      return;
    } else if (C < CreditsFadeIn) {
      F = (C - CreditsEnd) * 0.004f;
    }
  }

  if (ShowingRecords) {
    DrawRecords();
  } else if (ShowingReplays && FReplayList != nullptr) {
    DrawReplays();
  } else if (EnteringAddress) {
    DrawAddressEntry();
  } else if (!MenuShown) {
    // A point only pauses while it runs, when the title texts are empty.
    const std::string &Title = Paused ? PausedText : MessageText;
    const std::string Sub = Paused ? PausedSubText(GlobalControls != nullptr ? &GlobalControls->Bindings() : nullptr) : SubText;
    // Glyphs are one unit wide: a title longer than twelve of them (a match's) shrinks to
    // stay within the 1.24 units the view spans, and so does a line below it longer than 24.
    const size_t Longest = LongestLine(Title);
    const float TitleScale = Longest > 12 ? 1.2f / static_cast<float>(Longest) : 0.1f;
    const size_t LongestSub = LongestLine(Sub);
    const float SubScale = LongestSub > 24 ? 1.2f / static_cast<float>(LongestSub) : 0.05f;
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glScalef(TitleScale, TitleScale, 1);
    TextColour(F);
    Font->DrawText(Title, 2, 0, 0, 2, Width, Height);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glScalef(SubScale, SubScale, 1);
    Font->DrawText(Sub, 2, 0, -1.5f * 0.05f / SubScale, 2, Width, Height);
  }

  if (Executor->Active) {
    glLoadIdentity();
    glTranslatef(-0.41f, -0.41f, -1);
    glScalef(0.04f, 0.04f, 1);
    TextColour(F);
    Font->DrawText(Executor->Line(), 1, 0, 0, 0, Width, Height);
    TextColour((std::cos(FadePhase) + 1) * 0.5f * F);  // the cursor blinks with the phase
    glTranslatef(Width, 0, 0);
    Font->DrawText("_", 1, 0, 0, 0, Width, Height);
  }

  // Messages: newest at the bottom left, older ones stacked upwards, fading with their life.
  glLoadIdentity();
  glTranslatef(-0.41f, -0.31f, -1);
  glScalef(0.03f, 0.03f, 1);
  for (int i = 0; i < Messages->MessageCount(); ++i) {
    TextColour(Messages->GetMessageLife(i) * F);
    Font->DrawText(Messages->GetMessage(i), 1, 0, 0, 0, Width, Height);
    glTranslatef(0, Height + 0.3f, 0);
  }

  // Status lines hang from the top left and never fade.
  glLoadIdentity();
  glTranslatef(-0.41f, 0.41f, -1);
  glScalef(0.03f, 0.03f, 1);
  TextColour(F);
  for (int i = 0; i < Messages->StatusCount(); ++i) {
    Font->DrawText(Messages->GetStatus(i), 1, 0, 0, 1, Width, Height);
    glTranslatef(0, -Height - 0.3f, 0);
  }

  if (MenuShown) Menu->Draw(*Font, F, FadePhase);

  // A replay is marked as one for as long as it plays: the lower right corner, where nothing
  // else is drawn.
  if (Replaying()) {
    glColor4f(1.0f, 0.35f, 0.3f, 0.9f * F);
    glLoadIdentity();
    glTranslatef(0.53f, -0.4f, -1);
    glScalef(0.045f, 0.045f, 1);
    Font->DrawText("REPLAY", 0, 0, 0, 0, Width, Height);
  }

  // Level and score, two right-aligned lines hanging from the upper right.
  TextColour(F);
  glLoadIdentity();
  glTranslatef(0.53f, 0.4f, -1);
  glScalef(0.03f, 0.03f, 1);
  // Over the network the far end's player reads their own points first.
  const bool FarEnd = World.TwoPlayers && SoleView == 1;
  Font->DrawText(Format("Level %1d\r\n%1d-%1d", World.Level, FarEnd ? World.Losses : World.Wins, FarEnd ? World.Wins : World.Losses), 0, 0, 0, 1,
                 Width, Height);

  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void TSystem::DrawRecords() {
  // Dimmed like the menu, so the table reads over any scene.
  DrawTintQuad({0.0f, 0.0f, 0.0f, 0.6f});
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // The levels with the highest numbers that fit below the title. Columns stand at fixed
  // places, numbers right-aligned: their right edges in font units (about one a character).
  constexpr size_t MaxRows = 17;
  constexpr float ColumnRight[TGameJournal::RecordColumns] = {5, 12.5f, 17, 22.5f, 30, 36.5f, 45};
  float Width = 0, Height = 0;
  glLoadIdentity();
  glTranslatef(0, 0.32f, -1);
  glScalef(0.06f, 0.06f, 1);
  TextColour(1);
  Font->DrawText("RECORDS", 2, 0, 0, 2, Width, Height);
  std::vector<std::array<std::string, TGameJournal::RecordColumns>> Rows;
  if (FJournal != nullptr) Rows = FJournal->RecordsRows();
  if (Rows.size() > MaxRows + 1) Rows.erase(Rows.begin() + 1, Rows.end() - static_cast<std::ptrdiff_t>(MaxRows));
  glLoadIdentity();
  glTranslatef(-0.58f, 0.26f, -1);
  glScalef(0.026f, 0.026f, 1);
  for (size_t Row = 0; Row < Rows.size(); ++Row) {
    TextColour(Row == 0 ? 1.0f : 0.85f);
    for (size_t Column = 0; Column < TGameJournal::RecordColumns; ++Column)
      Font->DrawText(Rows[Row][Column], 0, ColumnRight[Column], -1.3f * static_cast<float>(Row), 1, Width, Height);
  }
  if (Rows.size() <= 1) Font->DrawText("No games played yet", 1, 0, -1.3f, 1, Width, Height);
  glLoadIdentity();
  glTranslatef(0, -0.37f, -1);
  glScalef(0.035f, 0.035f, 1);
  TextColour(0.8f);
  Font->DrawText("Press Escape to return", 2, 0, 0, 2, Width, Height);
}

void TSystem::DrawAddressEntry() {
  // Dimmed like the records, so the line reads over any scene.
  DrawTintQuad({0.0f, 0.0f, 0.0f, 0.6f});
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  float Width = 0, Height = 0;
  glLoadIdentity();
  glTranslatef(0, 0.2f, -1);
  glScalef(0.06f, 0.06f, 1);
  TextColour(1);
  Font->DrawText("JOIN GAME", 2, 0, 0, 2, Width, Height);
  glLoadIdentity();
  glTranslatef(0, 0.1f, -1);
  glScalef(0.035f, 0.035f, 1);
  TextColour(0.8f);
  Font->DrawText("Address or name of the host", 2, 0, 0, 2, Width, Height);

  // The line and its cursor, centred together; a line too long for the picture at the
  // smallest size shows its end, where the cursor is.
  constexpr size_t MostShown = 39;
  const std::string &Text = AddressLine.Text();
  const std::string Shown = Text.size() > MostShown ? Text.substr(Text.size() - MostShown) : Text;
  const float Scale = FittingScale(Shown.size() + 1, 0.05f);
  glLoadIdentity();
  glTranslatef(-0.5f * Scale * static_cast<float>(Shown.size() + 1), 0, -1);
  glScalef(Scale, Scale, 1);
  TextColour(1);
  Font->DrawText(Shown, 1, 0, 0, 2, Width, Height);
  TextColour((std::cos(FadePhase) + 1) * 0.5f);  // the cursor blinks with the phase
  Font->DrawText("_", 1, static_cast<float>(Shown.size()), 0, 2, Width, Height);

  if (!AddressProblem.empty()) {
    glLoadIdentity();
    glTranslatef(0, -0.1f, -1);
    const float ProblemScale = FittingScale(AddressProblem.size(), 0.035f);
    glScalef(ProblemScale, ProblemScale, 1);
    TextColour(1);
    Font->DrawText(AddressProblem, 2, 0, 0, 2, Width, Height);
  }
  glLoadIdentity();
  glTranslatef(0, -0.37f, -1);
  glScalef(0.035f, 0.035f, 1);
  TextColour(0.8f);
  Font->DrawText("Enter joins, Escape returns", 2, 0, 0, 2, Width, Height);
}
