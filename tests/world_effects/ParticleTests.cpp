/*
 * Tests the spark pool and the spark system without GL resources. TParticleList hands out slots,
 * grows in steps of 32 and keeps freed slots on a chain through Next; a live slot has Next == -1.
 * EmitParticles acquires one slot per spark and draws velocity and energy from the system's own
 * generator, Move ages sparks and frees those whose energy falls below 1.0, and ParticleStreak
 * turns a spark into a quad against a view matrix.
 */
#include "sim/NewGeometry.h"
#include "world/ParticleSystems.h"

#include <gtest/gtest.h>

namespace {

// A particle system without GL resources: the pool, emission and movement only.
class TBareParticles : public TParticleSystem {
 public:
  TBareParticles() : TParticleSystem(TNoTexture{}) {}
};

// Released slots form a last-in-first-out chain: after releasing 3 and then 7, Acquire returns 7,
// then 3, then appends at Count (10). The first Acquire already allocates a block of 32.
TEST(ParticlePool, FreedSlotsAreReusedLastFreedFirst) {
  TParticleList Pool;
  for (int I = 0; I < 10; ++I) EXPECT_EQ(Pool.Acquire(), I);
  EXPECT_EQ(Pool.Capacity(), 32);
  Pool.Release(3);
  Pool.Release(7);
  EXPECT_EQ(Pool.Acquire(), 7);
  EXPECT_EQ(Pool.Acquire(), 3);
  EXPECT_EQ(Pool.Acquire(), 10);  // the chain is used up: append at Count
  EXPECT_EQ(Pool.Count, 11);
  EXPECT_EQ(Pool.Items[3].Next, -1);
}

// 33 slots need a second block of 32, so the capacity is 64. Clear drops the storage itself:
// capacity 0, and the next Acquire allocates 32 again.
TEST(ParticlePool, GrowsBy32AndClearGivesEverythingBack) {
  TParticleList Pool;
  for (int I = 0; I < 33; ++I) Pool.Acquire();
  EXPECT_EQ(Pool.Capacity(), 64);
  Pool.Clear();
  EXPECT_EQ(Pool.Count, 0);
  EXPECT_EQ(Pool.Capacity(), 0);
  EXPECT_EQ(Pool.FirstFree, 0);
  EXPECT_EQ(Pool.Acquire(), 0);
  EXPECT_EQ(Pool.Capacity(), 32);
}

// 100 sparks take four blocks of 32, capacity 128. Each spark starts at the hit position, so y is
// 2 here.
TEST(ParticleEmission, BurstSizesAndDraws) {
  TBareParticles System;
  TParticleTuning Tuning;
  Tuning.NewParticles = 0;
  System.EmitParticles(Vec3Make(0, 0, 1), Vec3Make(0, 0, 0), Tuning);
  EXPECT_EQ(System.Particles().Count, 0);

  Tuning.NewParticles = 100;
  System.EmitParticles(Vec3Make(0, 0, 1), Vec3Make(1, 2, 3), Tuning);
  EXPECT_EQ(System.Particles().Count, 100);
  EXPECT_EQ(System.Particles().Capacity(), 128);
  EXPECT_FLOAT_EQ(System.Particles().Items[99].Position.y, 2);
}

// Bursts beyond MaxParticles add no slots, so Count stops there. With no energy spread, Move(1000)
// ends every spark, and the next burst of 1000 reuses freed slots without growing Count.
TEST(ParticleEmission, AFullPoolThrowsNoMoreUntilSomeDie) {
  TBareParticles System;
  TParticleTuning Tuning;
  Tuning.NewParticles = 1000;
  Tuning.EnergyStdDev = 0;
  for (int Burst = 0; Burst < MaxParticles / 1000 + 5; ++Burst)
    System.EmitParticles(Vec3Make(0, 0, 1), Vec3Make(0, 0, 0), Tuning);
  EXPECT_EQ(System.Particles().Count, MaxParticles);
  // Once they die, their slots serve the next burst and the pool stays as it is.
  System.Move(1000);
  System.EmitParticles(Vec3Make(0, 0, 1), Vec3Make(0, 0, 0), Tuning);
  EXPECT_EQ(System.Particles().Count, MaxParticles);
  EXPECT_EQ(System.Particles().LiveCount(), 1000);
}

// With no spread, each component is the mean times the normal times (1.2 - |normal|): 0.002 * 1 *
// (1.2 - 1) = 0.0004 along z, and 0 on x and y.
TEST(ParticleEmission, NoSpreadGivesVelocityAlongTheDampedNormal) {
  TBareParticles System;
  TParticleTuning Tuning;
  Tuning.ParticleVelocityStdDev = 0;
  Tuning.NewParticles = 5;
  System.EmitParticles(Vec3Make(0, 0, 1), Vec3Make(0, 0, 0), Tuning);
  for (int I = 0; I < 5; ++I) {
    const TVector3 &V = System.Particles().Items[I].Velocity;
    EXPECT_FLOAT_EQ(V.x, 0);
    EXPECT_FLOAT_EQ(V.y, 0);
    EXPECT_NEAR(V.z, 0.0004f, 1e-9f);
  }
}

// The check generator replays the same seed. Along x the normal is 1, so the mean is 0.002 and the
// damping is 0.2; on y and z the normal is 0, so the damping is 1.2.
TEST(ParticleEmission, DrawsFollowTheSparksOwnGeneratorInOrder) {
  // Three velocity draws, then the energy draw, particle after particle.
  TBareParticles System;
  TParticleTuning Tuning;
  Tuning.NewParticles = 2;
  System.Random().Seed = 12345;
  System.EmitParticles(Vec3Make(1, 0, 0), Vec3Make(0, 0, 0), Tuning);
  TRandom Check{12345};
  for (int I = 0; I < 2; ++I) {
    const TParticle &P = System.Particles().Items[I];
    EXPECT_FLOAT_EQ(P.Velocity.x, static_cast<float>(Check.Gaussian(0.002, 0.005) * 0.2f));
    EXPECT_FLOAT_EQ(P.Velocity.y, static_cast<float>(Check.Gaussian(0, 0.005) * 1.2f));
    EXPECT_FLOAT_EQ(P.Velocity.z, static_cast<float>(Check.Gaussian(0, 0.005) * 1.2f));
    EXPECT_FLOAT_EQ(P.Energy, static_cast<float>(Check.Gaussian(30, 20)));
  }
}

// With a loss of 0.25 per ms, Move(2) takes A from 1.5 to exactly 1.0, moves it 2 units and ages
// it 2 ms; 1.0 still counts as alive. Then 0.001 ms more brings it just below 1.0, so A is freed.
TEST(ParticleMove, EnergyBoundaryAndZeroStep) {
  TBareParticles System;
  System.SetEnergyLoss(0.25f);
  TParticleList &Pool = System.Particles();
  const int32_t A = Pool.Acquire();
  Pool.Items[A] = TParticle{Vec3Make(0, 0, 0), 1.5f, 0, Vec3Make(1, 0, 0), -1};
  const int32_t B = Pool.Acquire();
  Pool.Items[B] = TParticle{Vec3Make(0, 0, 0), 0.5f, 0, Vec3Make(0, 0, 0), -1};

  System.Move(0);  // only the particle already below 1.0 goes
  EXPECT_EQ(Pool.Items[A].Next, -1);
  EXPECT_NE(Pool.Items[B].Next, -1);
  EXPECT_FLOAT_EQ(Pool.Items[A].Position.x, 0);

  System.Move(2);  // energy exactly 1.0: still alive
  EXPECT_EQ(Pool.Items[A].Next, -1);
  EXPECT_FLOAT_EQ(Pool.Items[A].Energy, 1.0f);
  EXPECT_FLOAT_EQ(Pool.Items[A].Position.x, 2);
  EXPECT_FLOAT_EQ(Pool.Items[A].Age, 2);

  System.Move(0.001f);
  EXPECT_NE(Pool.Items[A].Next, -1);
}

// A spark of age 0 has no length, so no streak. At age 100 and velocity 0.01 the streak is 1 unit
// long and 0.1 to each side across it. Age is capped at 1000, giving length 10. A velocity along
// the line of sight gives no visible width, so ParticleStreak returns false.
TEST(ParticleStreakGeometry, NewParticleIsInvisibleAndStreakGrowsWithAge) {
  const TMatrix4 View = Mat4Identity();
  TParticle P{Vec3Make(0, 0, -5), 30, 0, Vec3Make(0.01f, 0, 0), -1};
  TVector3 P1, P2, P3, P4;
  EXPECT_FALSE(ParticleStreak(P, View, P1, P2, P3, P4));

  P.Age = 100;  // moved 1 unit along +x: the streak reaches 1 unit ahead of it
  ASSERT_TRUE(ParticleStreak(P, View, P1, P2, P3, P4));
  EXPECT_NEAR(P1.x, 0, 1e-6f);
  EXPECT_NEAR(std::abs(P1.y), 0.1f, 1e-6f);
  EXPECT_NEAR(P2.x, 1, 1e-6f);
  EXPECT_NEAR(P3.y, -P1.y, 1e-6f);
  EXPECT_NEAR(P4.x, 1, 1e-6f);

  P.Age = 5000;  // the streak stops growing at 1000 ms
  ASSERT_TRUE(ParticleStreak(P, View, P1, P2, P3, P4));
  EXPECT_NEAR(P2.x, 10, 1e-4f);

  P.Velocity = Vec3Make(0, 0, 0.01f);  // straight along the line of sight
  EXPECT_FALSE(ParticleStreak(P, View, P1, P2, P3, P4));
}

}  // namespace
