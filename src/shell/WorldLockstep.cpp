#include "shell/WorldLockstep.h"

#include "engine/NewGeometry.h"
#include "net/NetPackets.h"
#include "replay/FrameInput.h"
#include "world/KeltoSystems.h"

void TWorldLockstep::Begin(int32_t Level, uint32_t Seed) {
  TSystem &S = *GlobalSystem;
  S.TimeFactor = 1;
  S.SetLevel(Level);
  RandSeed = Seed;
  S.NewMatch();
}

void TWorldLockstep::Step(const std::array<TTickInput, 2> &Inputs) {
  TSystem &S = *GlobalSystem;
  const bool Serve = ((Inputs[0].Flags | Inputs[1].Flags) & NetInputServe) != 0;
  if (Serve && (S.RoundState != 0 || S.DemoMode)) S.Restart(false);
  TFrameInput Input;
  Input.DeltaTime = NetTickMs;
  if (S.RoundState == 0 && !S.DemoMode)
    for (size_t i = 0; i < 2; ++i) Input.Paddles[i] = {true, Inputs[i].X, Inputs[i].Y};
  S.Advance(Input);
}

uint64_t TWorldLockstep::Checksum() { return GlobalSystem->CurrentState().Hash(Fnv64Start); }
