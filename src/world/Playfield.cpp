#include "world/Playfield.h"

#include "engine/NewGeometry.h"
#include "platform/Exceptions.h"
#include "sound/SoundSystem.h"
#include "world/Ball.h"
#include "world/KeltoSystems.h"
#include "world/Lights.h"
#include "world/Paddle.h"
#include "world/ParticleSystems.h"
#include "world/Walls.h"

namespace {

// The running game's playfield: the game system and the objects it owns.
class TSystemPlayfield final : public TPlayfield {
 public:
  TWall &Walls() override { return *Present(System().Walls.get()); }
  TBall &Ball() override { return *Present(System().Ball.get()); }
  TPaddle &Paddle(int Index) override { return *Present(System().Paddles[Index == 0 ? 0 : 1].get()); }
  uint8_t RoundState() override { return System().RoundState; }
  int32_t Level() override { return System().Level; }
  float ErrorSpreadA() override { return ::ErrorSpreadA(); }
  float ErrorSpreadB() override { return ::ErrorSpreadB(); }
  void RoundWon() override { System().RoundWon(); }
  void RoundLost() override { System().RoundLost(); }
  void PlaySound(const std::string &FileName) override {
    if (System().Sound) System().Sound->PlaySound(FileName);
  }
  void EmitParticles(const TVector3 &Normal, const TVector3 &Position) override {
    if (System().Particles) System().Particles->EmitParticles(Normal, Position);
  }
  TVector3 LightPosition(int Index) override {
    TSystem &S = System();
    if (S.Lights) {
      TVector4 L{};
      S.Lights->GetLight(Index, L);
      return Vec3Make(L.x, L.y, L.z);
    }
    // Before the lights exist (while the world is being built) they would stand where
    // they are placed for the paddles as they are now.
    const float NearZ = S.Paddles[0] ? S.Paddles[0]->FPosition.z : -10.0f;
    const float FarZ = S.Paddles[1] ? S.Paddles[1]->FPosition.z : 10.0f;
    return PlacedLightPosition(Index, NearZ, FarZ, S.Walls ? S.Walls->FRadius : 10.0f);
  }

 private:
  static TSystem &System() {
    if (!GlobalSystem) throw EInvalidOperation("No game system");
    return *GlobalSystem;
  }
  template <class TObjectType>
  static TObjectType *Present(TObjectType *Object) {
    if (!Object) throw EInvalidOperation("The world is not complete");
    return Object;
  }
};

TSystemPlayfield SystemPlayfield;
TPlayfield *InstalledPlayfield = nullptr;

}  // namespace

TPlayfield &Playfield() { return InstalledPlayfield ? *InstalledPlayfield : SystemPlayfield; }

void SetPlayfield(TPlayfield *Field) { InstalledPlayfield = Field; }

TVector3 PlacedLightPosition(int Index, float NearZ, float FarZ, float WallRadius) {
  // Twelfths of a turn for lights 0..5.
  static constexpr int Twelfths[6] = {1, 5, 9, 2, 6, 10};
  // k * 2 * pi / 12 with pi the float 3.1415927, worked out in double and rounded once.
  const float Angle =
      static_cast<float>(Twelfths[Index < 0 || Index > 5 ? 0 : Index] * 2 * static_cast<double>(3.1415927f) / 12);
  const float Distance = WallRadius - 0.5f;
  const float Z = Index < 3 ? FarZ + 1 : NearZ - 1;
  return Vec3Make(Cos(Angle) * Distance, Sin(Angle) * Distance, Z);
}
