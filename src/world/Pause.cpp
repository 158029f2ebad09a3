// Holding a running point.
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
