// Holding a running point, and what a frame advances, held or not.
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"

bool TSystem::TogglePause() {
  if (FPlayback != nullptr && !Paused && !MenuShown && !ShowingCredits && !Executor->Active) {
    Paused = true;  // a replay holds at any moment, also after its point is decided
    return true;
  }
  if (Paused) {
    if (MenuShown || Executor->Active) return false;
    Paused = false;
    return true;
  }
  if (!PointRunning() || MenuShown || ShowingCredits || Executor->Active) return false;
  Paused = true;
  return true;
}

bool TSystem::PauseRunningPoint() {
  if (PointRunning()) Paused = true;
  return Paused;
}

void TSystem::Advance(float DeltaTime) {
  if (!Paused) Update(DeltaTime);
  else CreditsTime += DeltaTime;  // credits chosen over a held point still roll
  if (ShowingCredits && CreditsTime >= CreditsLength) EndCredits();
}

bool TSystem::TakesPlayInput() const { return !Paused && !MenuShown && !Executor->Active && !EnteringAddress; }

bool TSystem::Still() const { return Paused && !ShowingCredits; }
