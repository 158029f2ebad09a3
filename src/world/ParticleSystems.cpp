/*
 * Runs the spark pool: slots come from a free chain threaded through the Next fields, or are
 * appended at Count, and a Next of -1 marks a slot live. Move ages live sparks and releases those
 * whose energy falls below 1. The emitters fill slots with Gaussian velocities and energies drawn
 * from the system's own generator. Render turns each live spark into two additive triangles along
 * its eye-space streak.
 */
#include "world/ParticleSystems.h"

#include "sim/NewGeometry.h"
#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"

#include <algorithm>

// A FirstFree below Count is a freed slot popped from the chain; otherwise FirstFree equals Count
// and a slot is appended. Example: Count 5, FirstFree 5, capacity 5 grows to 37, returns 5, and
// Count and FirstFree both become 6.
int32_t TParticleList::Acquire() {
  const int32_t Result = FirstFree;
  if (Result < Count) {
    FirstFree = Items[Result].Next;
    Items[Result].Next = -1;
    return Result;
  }
  if (Result >= Capacity()) Grow(Capacity() + 32);
  const int32_t Slot = Count;
  Count = Slot + 1;
  FirstFree = Slot + 1;
  Items[Slot].Next = -1;
  return Slot;
}

void TParticleList::Release(int32_t Index) {
  // Pushing onto the head means the most recently freed slot is reused first; Next no longer being
  // -1 is what marks the slot dead for Move, Render and LiveCount.
  Items[Index].Next = FirstFree;
  FirstFree = Index;
}

int32_t TParticleList::LiveCount() const {
  int32_t Live = 0;
  for (int32_t I = 0; I < Count; ++I) Live += Items[static_cast<size_t>(I)].Next == -1;
  return Live;
}

void TParticleList::Grow(int32_t NewCapacity) { Items.resize(static_cast<size_t>(NewCapacity), TParticle{}); }

void TParticleList::Clear() {
  Items.clear();
  Items.shrink_to_fit();
  Count = 0;
  FirstFree = 0;
}

bool ParticleStreak(const TParticle &P, const TMatrix4 &View, TVector3 &P1, TVector3 &P2, TVector3 &P3,
                    TVector3 &P4) {
  const TVector3 Here = Vec3TransformAffine(P.Position, View);
  // Capping the look-back at 1000 ms keeps an old spark's tail bounded.
  const float Back = std::min(P.Age, 1000.0f);
  const TVector3 Then = Vec3TransformAffine(Vec3Sub(P.Position, Vec3Scale(P.Velocity, Back)), View);
  const TVector3 D = Vec3Sub(Then, Here);
  // Crossing with the eye-space view direction gives the sideways axis; a streak of zero length or
  // along the line of sight normalizes to 0 and is skipped.
  TVector3 W = Vec3Cross(D, Vec3Make(0, 0, -1));
  if (Vec3Normalize(W) == 0) return false;
  // 0.1 on each side makes the streak 0.2 wide.
  W = Vec3Scale(W, 0.1f);
  P1 = Vec3Add(Here, W);
  P2 = Vec3Sub(P1, D);
  P3 = Vec3Sub(Here, W);
  P4 = Vec3Sub(P3, D);
  return true;
}

TParticleSystem::TParticleSystem() : FTexture(TGLTexture::CreateBound()) {
  TBasicSystem::LoadTexture("Data\\Particle.bmp");
}

TParticleSystem::TParticleSystem(TNoTexture) {}

TParticleSystem::~TParticleSystem() = default;

void TParticleSystem::Move(float DeltaTime) {
  for (int32_t I = 0; I < FParticles.Count; ++I) {
    TParticle &P = FParticles.Items[I];
    if (P.Next != -1) continue;
    P.Position = Vec3Combine(P.Position, P.Velocity, 1, DeltaTime);
    P.Energy = P.Energy - DeltaTime * FEnergyLoss;
    P.Age = P.Age + DeltaTime;
    // The negated test also releases a spark whose energy is NaN.
    if (!(P.Energy >= 1.0f)) FParticles.Release(I);
  }
}

void TParticleSystem::EmitParticles(const TVector3 &Normal, const TVector3 &Position) {
  TParticleTuning Tuning;
  // Without an executor the default tuning applies.
  if (GlobalSystem != nullptr && GlobalSystem->Executor != nullptr) Tuning = GlobalSystem->Executor->ParticleTuning();
  EmitParticles(Normal, Position, Tuning);
}

void TParticleSystem::Move(float DeltaTime, float EnergyLoss) {
  FEnergyLoss = EnergyLoss;
  Move(DeltaTime);
}

void TParticleSystem::EmitParticles(const TVector3 &Normal, const TVector3 &Position, float Advance, float EnergyLoss) {
  EmitParticles(Normal, Position);
  FEnergyLoss = EnergyLoss;
  // A zero, negative or NaN Advance leaves the burst unmoved, though FEnergyLoss has already been
  // set.
  if (!(Advance > 0)) return;
  // The burst's sparks are the live ones of age 0: any older spark has moved.
  for (int32_t I = 0; I < FParticles.Count; ++I) {
    TParticle &P = FParticles.Items[I];
    if (P.Next != -1 || P.Age != 0) continue;
    P.Position = Vec3Combine(P.Position, P.Velocity, 1, Advance);
    P.Energy = P.Energy - Advance * FEnergyLoss;
    P.Age = Advance;
    if (!(P.Energy >= 1.0f)) FParticles.Release(I);
  }
}

void TParticleSystem::EmitParticles(const TVector3 &Normal, const TVector3 &Position, const TParticleTuning &Tuning) {
  ++FBursts;
  for (int32_t N = 0; N < Tuning.NewParticles; ++N) {
    // A full pool throws no more sparks until some die: a ball bouncing thousands of times
    // a frame (the highest levels) would otherwise take all memory.
    if (FParticles.FirstFree >= FParticles.Count && FParticles.Count >= MaxParticles) break;
    const int32_t Slot = FParticles.Acquire();
    TParticle &P = FParticles.Items[Slot];
    P.Position = Position;
    TVector3 V;
    // Each axis is centred on the mean speed along Normal, then scaled by 1.2 minus that axis's
    // share of it. With Normal (0,0,1), z is scaled by 0.2 and x, y by 1.2, so sparks spread wide
    // sideways and little along the normal.
    for (int C = 0; C < 3; ++C)
      V[C] = static_cast<float>(FRandom.Gaussian(Tuning.ParticleMeanVelocity * Normal[C], Tuning.ParticleVelocityStdDev) *
                                (1.2 - std::abs(static_cast<double>(Normal[C]))));
    P.Velocity = V;
    // An energy below 1 is kept here; the next Move releases that spark.
    P.Energy = static_cast<float>(FRandom.Gaussian(Tuning.EnergyMean, Tuning.EnergyStdDev));
    P.Age = 0;
  }
}

void TParticleSystem::Render() {
  const TMatrix4 &View = GlobalSystem->ViewMatrix;
  glEnable(GL_COLOR_MATERIAL);
  glPushMatrix();
  // Identity, because ParticleStreak already returns eye-space points.
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  glBegin(GL_TRIANGLES);
  for (int32_t I = 0; I < FParticles.Count; ++I) {
    const TParticle &P = FParticles.Items[I];
    if (P.Next != -1) continue;
    TVector3 P1, P2, P3, P4;
    // Brightness is proportional to energy, and additive blending sums overlapping sparks.
    glColor3f(0.012f * P.Energy, 0.018f * P.Energy, 0.009f * P.Energy);
    if (!ParticleStreak(P, View, P1, P2, P3, P4)) continue;
    // The triangles P1-P2-P4 and P1-P4-P3 cover the streak's quad.
    glTexCoord2f(0, 1);
    glVertex3fv(&P1.x);
    glTexCoord2f(1, 1);
    glVertex3fv(&P2.x);
    glTexCoord2f(1, 0);
    glVertex3fv(&P4.x);
    glTexCoord2f(0, 1);
    glVertex3fv(&P1.x);
    glTexCoord2f(1, 0);
    glVertex3fv(&P4.x);
    glTexCoord2f(0, 0);
    glVertex3fv(&P3.x);
  }
  glEnd();
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPopMatrix();
  glDisable(GL_COLOR_MATERIAL);
}
