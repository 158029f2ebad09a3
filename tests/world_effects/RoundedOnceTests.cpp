// Constants worked out in double and rounded to float once: the lights' angles and the
// damping of the sparks' velocity. Rounding each step in float lands one float step off.
#include "sim/NewGeometry.h"
#include "world/Lights.h"
#include "world/ParticleSystems.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class TBareLights : public TLights {
 public:
  TBareLights() : TLights(TNoTexture{}) {}
};

class TBareParticles : public TParticleSystem {
 public:
  TBareParticles() : TParticleSystem(TNoTexture{}) {}
};

// Light k sits at k twelfths of a turn, k * 2 * pi / 12 with pi the float 3.1415927; these
// are the floats nearest to the exact quotients (lights 1 and 5 are where rounding after
// each float step ends one step higher).
TEST(LightPlacement, AnglesAreTheNearestFloatsToTheirTwelfthsOfATurn) {
  const float Angles[6] = {0x1.0c1524p-1f, 0x1.4f1a6cp+1f, 0x1.2d97c8p+2f,
                           0x1.0c1524p+0f, 0x1.921fb6p+1f, 0x1.4f1a6cp+2f};
  TBareLights Lights;
  Lights.PlaceLights(-10, 10);
  for (int I = 0; I < 6; ++I) {
    SCOPED_TRACE(I);
    TVector4 V;
    Lights.GetLight(I, V);
    EXPECT_EQ(V.x, Cos(Angles[I]) * 9.5f);
    EXPECT_EQ(V.y, Sin(Angles[I]) * 9.5f);
  }
}

// Each velocity component is the draw times (1.2 - |normal component|), rounded once. The
// normal's components are powers of two, so the mean of each draw is exact in float too.
TEST(ParticleEmission, DampingIsAppliedToTheDrawAndRoundedOnce) {
  const TVector3 Normal = Vec3Make(0.5f, -0.25f, 0);
  TBareParticles System;
  TParticleTuning Tuning;
  Tuning.NewParticles = 40;
  System.Random().Seed = 777;
  System.EmitParticles(Normal, Vec3Make(0, 0, 0), Tuning);
  TRandom Check{777};
  for (int I = 0; I < Tuning.NewParticles; ++I) {
    SCOPED_TRACE(I);
    const TParticle &P = System.Particles().Items[I];
    for (int C = 0; C < 3; ++C) {
      const double Draw = Check.Gaussian(Tuning.ParticleMeanVelocity * Normal[C], Tuning.ParticleVelocityStdDev);
      EXPECT_EQ(P.Velocity[C], static_cast<float>(Draw * (1.2 - std::abs(static_cast<double>(Normal[C])))));
    }
    Check.Gaussian(Tuning.EnergyMean, Tuning.EnergyStdDev);
  }
}

}  // namespace
