// Sparks: short-lived particles thrown off every contact of the ball, kept in a pooled
// array whose dead slots are chained and reused, moved in straight lines while their
// energy drains, and drawn as additive textured streaks in eye space.
//
// Times are milliseconds of game time, velocities world units per millisecond.
// Main thread only; the constructor needs a current rendering context.
#pragma once

#include "engine/GLNames.h"
#include "engine/KeltoEngine.h"
#include "sim/Geometry.h"
#include "sim/NewGeometry.h"

#include <cstdint>
#include <vector>

struct TParticle {
  TVector3 Position;
  float Energy;  // brightness and remaining life; the particle dies below 1.0
  float Age;     // ms since emission
  TVector3 Velocity;
  int32_t Next;  // -1 while alive; for a free slot, the next free slot
};

// The pool. Slots 0 .. Count-1 have been handed out at least once; the free chain runs
// through the Next fields of free slots from FirstFree and ends at the value Count has
// (FirstFree == Count: no free slot below Count).
struct TParticleList {
  int32_t Count = 0;
  int32_t FirstFree = 0;
  std::vector<TParticle> Items;  // Items.size() is the capacity

  int32_t Capacity() const { return static_cast<int32_t>(Items.size()); }
  // Slots holding a live particle (a walk over the handed-out slots).
  int32_t LiveCount() const;
  // A slot for a new particle, marked live: the first free slot, or a new one at Count
  // (the storage grows by 32 slots when full).
  int32_t Acquire();
  // Returns slot Index (which must be live) to the head of the free chain.
  void Release(int32_t Index);
  // Resizes the storage, keeping the contents.
  void Grow(int32_t NewCapacity);
  // Frees the storage: Count, Capacity and FirstFree become 0.
  void Clear();
};

// Most sparks alive at once (200 bursts of the usual 100); bursts beyond it are cut short.
inline constexpr int32_t MaxParticles = 20000;

// The console's tuning of a burst, read afresh at every emission.
struct TParticleTuning {
  int32_t NewParticles = 100;
  float ParticleMeanVelocity = 0.002f;
  float ParticleVelocityStdDev = 0.005f;
  float EnergyMean = 30;
  float EnergyStdDev = 20;
};

// The streak of particle P as seen through view matrix View, in eye space: P1 and P3 at
// the particle, P2 and P4 where it was min(Age, 1000) ms ago, 0.2 units wide. False (and
// nothing drawn) when the streak has no direction across the line of sight, such as for
// a particle of age 0.
bool ParticleStreak(const TParticle &P, const TMatrix4 &View, TVector3 &P1, TVector3 &P2, TVector3 &P3, TVector3 &P4);

class TParticleSystem {
 public:
  // Loads "Data\Particle.bmp" into a new texture; raises "Failed to create texture" or the
  // loader's error.
  TParticleSystem();
  virtual ~TParticleSystem();
  TParticleSystem(const TParticleSystem &) = delete;
  TParticleSystem &operator=(const TParticleSystem &) = delete;

  // Particles collide with nothing.
  virtual void DetectCollision(TDetectionInfo &Info) {}
  // Advances every live particle by DeltaTime ms and releases those whose energy fell
  // below 1.0.
  virtual void Move(float DeltaTime);
  // The same after taking the world's energy loss (per ms).
  void Move(float DeltaTime, float EnergyLoss);
  virtual void Control(float DeltaTime) {}

  // Draws the live particles with the game system's view matrix of this frame.
  void Render();
  // Every particle vanishes and the storage is given back.
  void Clear() { FParticles.Clear(); }

  // One burst at Position, thrown along Normal, tuned by the console's current values
  // (the initial values while there is no console); no more than MaxParticles live at once.
  void EmitParticles(const TVector3 &Normal, const TVector3 &Position);
  void EmitParticles(const TVector3 &Normal, const TVector3 &Position, const TParticleTuning &Tuning);
  // A burst thrown Advance ms before the frame's end: its sparks move on by Advance at once,
  // losing EnergyLoss a ms (the world's).
  void EmitParticles(const TVector3 &Normal, const TVector3 &Position, float Advance, float EnergyLoss);

  float EnergyLoss() const { return FEnergyLoss; }
  void SetEnergyLoss(float Value) { FEnergyLoss = Value; }
  const TParticleList &Particles() const { return FParticles; }
  TParticleList &Particles() { return FParticles; }
  // The sparks' own generator (0 at start).
  TRandom &Random() { return FRandom; }
  // Bursts asked for since the system was made (a full pool may have thrown fewer sparks).
  int64_t Bursts() const { return FBursts; }

 protected:
  // For tests that need no texture: an empty system with no GL resources.
  struct TNoTexture {};
  explicit TParticleSystem(TNoTexture);

 private:
  TGLTexture FTexture;
  float FEnergyLoss = 0.2f;  // energy lost per ms
  TParticleList FParticles;
  int64_t FBursts = 0;
  // The sparks' own generator: their draws never step the world's, so no spark setting can
  // change play.
  TRandom FRandom;
};
