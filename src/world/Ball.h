// The ball: a textured sphere of radius 1 flying along the arena tube with a velocity and a
// spin. Collisions are found ahead of time once per sub-step (against the wall by stepping
// along the path one millisecond at a time, against each paddle's faces exactly and its
// rounded rim by stepping). A bounce reverses the normal part of the velocity without loss
// and applies sliding friction that trades linear speed for spin as for a solid sphere.
//
// Units: world units, milliseconds of game time, world units per ms, radians. Main thread.
#pragma once

#include <array>

#include "engine/Geometry.h"
#include "engine/KeltoEngine.h"
#include "options/KeltoOptions.h"

class TPaddle;
class TSystem;

inline constexpr std::array<int, 4> BallSlices = {8, 16, 32, 128};  // around the z axis
inline constexpr std::array<int, 4> BallStacks = {4, 8, 16, 64};    // pole to pole

// First whole-millisecond sample t (0 <= t < T) at which a point starting at P with velocity
// V goes from one side of the cylinder of radius Radius around the z axis to the other at
// |z| <= HalfLength (crossings beyond the ends are passed over). On a crossing, T := t (the
// last sample before it) and N := the unit radial direction pointing back to the side the
// point came from, and true is returned; otherwise T and N are unchanged.
bool CylinderCrossing(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength, float Radius);

// The same test done by visiting every sample in turn: CylinderCrossing's reference, and its
// answer wherever the inputs are too extreme for the shortcut (non-finite x or y, T beyond
// 2^24 ms).
bool CylinderCrossingByStepping(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength,
                                float Radius);

// The torus of tube radius TubeRadius around the ring of radius RingRadius in the plane z = 0,
// met by a point starting at Q0 (relative to the ring's centre) with velocity V: the first
// whole-millisecond sample t < T whose next position (t + 1) lies in the torus sets T := t,
// N := the unit normal of the torus there, and returns true. A point moving away from the
// plane is never tested.
bool RimTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius);

// The contacts RimTest passes over: a point moving away from the plane (Q0.z * V.z > 0)
// whose next position (t + 1) lies in the torus while it runs into the torus's surface
// (N . V < 0), at the first such sample t < T: sets T := t and N, and returns true.
bool RimSweepTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius);

class TBall : public T3DObject {
 public:
  // Loads "Data\Ball.bmp", resets and builds the sphere; needs a current OpenGL context.
  // A texture name of 0 raises EInvalidOperation "Failed to create texture".
  TBall();
  // Physics only: no texture, no mesh, no OpenGL. Resets from the playfield's level.
  struct TPhysicsOnly {};
  explicit TBall(TPhysicsOnly);
  ~TBall() override;

  // At the origin, heading for the player at 0.02 * 1.25^(Level - 1) units per ms.
  void Reset() override;
  // Wall first, then paddle 0, then paddle 1; keeps the earliest contact in Info.
  void DetectCollision(TDetectionInfo &Info) override;
  void Move(float DeltaTime) override;
  void Control(float DeltaTime) override {}
  void Render() override;

  // Exact face test, then the stepping rim test, against one paddle.
  // A ball already inside the paddle (by more than rounding) is not tested: unless it
  // leaves the paddle's plane at least at PaddleSpeed, it is sent out along the axis (a
  // contact at time 0).
  void DetectPaddleCollision(TPaddle &Pad, TDetectionInfo &Info);
  // How deep a ball whose centre is at RelP from the paddle's centre reaches into the paddle
  // (a disc of radius FRadius thickened by FHalfThickness all round); negative when clear.
  float PaddleOverlap(const TVector3 &RelP, const TPaddle &Pad) const;
  // Whether a ball at RelP from a paddle (moving at RelV relative to it, Overlap deep in it)
  // sits where the paddle's rim can press it against the wall within one sample.
  bool PinchedAgainstWall(const TVector3 &RelP, const TVector3 &RelV, float Overlap) const;
  // A ball pinched between the paddle's rim and the wall (contacts answering each other at
  // one instant) is squeezed out along the axis, on the side of the paddle its centre is
  // on, keeping its speed relative to the paddle, and holds the paddle back from the wall:
  // a contact at time 0. Once squeezed out, nothing is recorded.
  void SqueezeOut(TPaddle &Pad, const TVector3 &RelP, const TVector3 &RelV, TDetectionInfo &Info);
  // Bounce off a surface with unit normal N (pointing to the ball's side), moving with
  // velocity S, friction coefficient F: records the new velocity and spin, and the contact
  // point and direction, in Info (which is reset first). Time and OnCollision are the caller's.
  void CollisionResponse(const TVector3 &N, const TVector3 &S, float F, TDetectionInfo &Info);

  // Contact handlers, run when the sub-step with the contact ends: sound, new aiming errors
  // for both paddles, sparks (Info must carry the ball's collision info).
  void OnPaddleHit(TSystem *System, TDetectionInfo &Info);
  void OnWallHit(TSystem *System, TDetectionInfo &Info);

  // Redraws both paddles' error factors (paddle 0 first; velocity then position; x, y, z).
  static void RandomizePaddleErrors();

  // Fills a latitude-longitude sphere: (K+1)(S+1) vertices, 2S(K-1) triangles.
  static void FillMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius);

  float FRadius = 1.0f;
  TVector3 FVelocity{};  // units per ms
  TVector3 FSpin{};      // angular velocity times FRadius: surface speed, units per ms
  TGLTexture FTexture;
  TMatrix4 FOrientation = Mat4Identity();  // the turn accumulated from the spin

 private:
  void OnHit(const char *SoundFile, TDetectionInfo &Info);
};
