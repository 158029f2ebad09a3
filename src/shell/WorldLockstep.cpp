#include "shell/WorldLockstep.h"

#include "net/NetPackets.h"
#include "world/KeltoSystems.h"

void TWorldLockstep::Begin(int32_t Level, uint32_t Seed) {
  TSystem &S = *GlobalSystem;
  // Both sides start from the same world, made afresh from the match's setup: nothing either
  // player did before (the console's time factor, camera mode or sparks, a level's spreads
  // kept by a new game) reaches the match.
  TWorld Fresh;
  Fresh.SetLevel(Level);
  Fresh.Random.Seed = Seed;
  S.World = Fresh;
  S.NewMatch();
}

void TWorldLockstep::Step(const std::array<TTickInput, 2> &Inputs) {
  TSystem &S = *GlobalSystem;
  TFrameInput Input;
  Input.DeltaTime = NetTickMs;
  Input.Serve = ((Inputs[0].Flags | Inputs[1].Flags) & NetInputServe) != 0;
  const bool Playing = Input.Serve || (S.World.RoundState == 0 && !S.World.DemoMode);
  if (Playing)
    for (size_t i = 0; i < 2; ++i) Input.Paddles[i] = {true, Inputs[i].X, Inputs[i].Y};
  S.Advance(Input);
}

uint64_t TWorldLockstep::Checksum() { return GlobalSystem->World.Checksum(); }
