// Holding a running point, and what a held game still advances.
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"

bool TSystem::TogglePause() {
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
  if (!Paused) {
    Update(DeltaTime);
    return;
  }
  CreditsTime += DeltaTime;  // credits chosen over a held point still roll
}

bool TSystem::TakesPlayInput() const { return !Paused && !MenuShown && !Executor->Active; }

bool TSystem::Still() const { return Paused && !ShowingCredits; }
