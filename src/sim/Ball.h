// The ball: a sphere of radius 1 flying along the arena tube with a velocity and a
// spin. Collisions are found ahead of time once per sub-step (against the wall by stepping
// along the path one millisecond at a time, against each paddle's faces exactly and its
// rounded rim by stepping). Where those samples step over a surface (a ball faster than a
// paddle's rim is wide a millisecond, or one crossing the tube within a sample), the path's
// exact first contact with the paddle as a solid or with the wall (SweptContacts.h) stands
// in; where they find one, it is theirs. A bounce reverses the normal part of the velocity
// without loss and applies sliding friction that trades linear speed for spin as for a solid
// sphere.
//
// A plain value of the world (World.h): copying it copies the ball, and the world it belongs
// to gives it its playfield (Rebind) whenever the world is copied.
//
// Units: world units, milliseconds of game time, world units per ms, radians.
#pragma once

#include <cstdint>
#include <limits>

#include "sim/Detection.h"
#include "sim/Geometry.h"
#include "sim/Playfield.h"
#include "sim/Sweeps.h"

class TPaddle;

// The level whose ball is the fastest: from level 41 to 99 the ball starts as fast as at
// level 40 (120 units per ms, seven bounces a millisecond from paddle to paddle), not at
// 0.02 * 1.25^(Level - 1). A level-99 ball would start at about 6e7 units per ms: a frame
// would hold millions of contacts, and the ball's sideways motion between two of them would
// vanish in the rounding of its position, so that it could not be simulated at all.
inline constexpr int32_t FastestLevel = 40;

// The surfaces the ball meets, one bit each. A contact plays its sound, throws its sparks and
// redraws the computer's aim once a surface and instant.
enum class TBallSurface : uint8_t { Wall = 1, NearPaddle = 2, FarPaddle = 4 };

class TBall {
 public:
  // Resets from the playfield's level. Field is kept, not owned.
  explicit TBall(TPlayfield &Field);
  // The playfield this ball now belongs to (its world was copied).
  void Rebind(TPlayfield &Field) { FField = &Field; }

  // At the origin, heading for the player at 0.02 * 1.25^(Level - 1) units per ms, beyond
  // level FastestLevel as fast as at that level.
  void Reset();
  // Wall first, then paddle 0, then paddle 1; keeps the earliest contact in Info.
  void DetectCollision(TDetectionInfo &Info);
  void Move(float DeltaTime);
  void Control(float DeltaTime) {}

  // Exact face test, then the stepping rim test, against one paddle; then the exact swept
  // test of the whole path against the paddle, whose contact is taken only where the first
  // two found none or one later than the path reached the paddle.
  // A ball already inside the paddle (by more than rounding) is not tested: unless it
  // leaves the paddle's plane at least at PaddleSpeed, it is sent out along the axis (a
  // contact at time 0).
  void DetectPaddleCollision(TPaddle &Pad, TDetectionInfo &Info);
  // How deep a ball whose centre is at RelP from the paddle's centre reaches into the paddle
  // (a disc of radius FRadius thickened by FHalfThickness all round); negative when clear.
  float PaddleOverlap(const TVector3 &RelP, const TPaddle &Pad) const;
  // Bounce off a surface with unit normal N (pointing to the ball's side), moving with
  // velocity S, friction coefficient F: records the new velocity and spin, and the contact
  // point and direction, in Info (which is reset first). Time and OnCollision are the caller's.
  void CollisionResponse(const TVector3 &N, const TVector3 &S, float F, TDetectionInfo &Info);

  // Contact handlers, run when the sub-step with the contact ends: sound, new aiming errors
  // for both paddles, sparks (Info must carry the ball's collision info), unless the same
  // surface already answered at this instant. OnPaddleHit's paddle is the one at the end of
  // the tube where the contact is.
  void OnPaddleHit(TDetectionInfo &Info);
  void OnWallHit(TDetectionInfo &Info);

  // Redraws both paddles' error factors from the playfield's generator (paddle 0 first;
  // velocity then position; x, y, z).
  void RandomizePaddleErrors();

  // Folds every field of the ball's state into Hash (FNV-1a, 64 bit), but for the counters
  // since the ball was made (FDistanceTravelled, FContacts), which play never reads.
  uint64_t Hash(uint64_t Hash) const;

  TVector3 FPosition{};  // the centre, world coordinates
  float FRadius = 1.0f;
  TVector3 FVelocity{};  // units per ms
  TVector3 FSpin{};      // angular velocity times FRadius: surface speed, units per ms
  TMatrix4 FOrientation = Mat4Identity();  // the turn accumulated from the spin

  // Path length the ball has flown since it was made, units.
  double FDistanceTravelled = 0;
  // Contacts answered since the ball was made, those answering others at one instant included.
  int64_t FContacts = 0;
  // Since the last Reset: paddle bounces (the rally) and the fastest the ball left the near
  // paddle, units per ms.
  int64_t FRally = 0;
  float FFastestReturn = 0;
  // Contacts answered where the sampled tests missed the surface (the exact swept test's),
  // since the ball was made; like FContacts, an observation play never reads.
  int64_t FSweptContacts = 0;

 private:
  // The instant of the latest contacts: contacts answering each other while the ball moves
  // less than a hundred-thousandth of a unit.
  struct TInstant {
    float SinceContact = std::numeric_limits<float>::infinity();  // units flown since the last contact
    int Contacts = 0;                                              // answered at this instant
    uint8_t Answered = 0;                                          // TBallSurface bits
    TVector3 VelocityBefore{};  // the ball's velocity before the instant's first contact
    bool Escaped = false;       // sent out along the tube; valid with ClearingTime
    float ClearingTime = 0;     // ms the escape runs before anything may answer again
  };

  // Whether Surface answered at the present instant.
  bool AtInstantOf(TBallSurface Surface) const;
  // Sends a ball stuck at one instant out along the tube: a contact at time 0.
  void Escape(TDetectionInfo &Info);
  // Resets Info to a contact that sets the ball's velocity: its collision info holds Normal
  // and the point of the ball facing -Towards.
  void RecordContact(TDetectionInfo &Info, const TVector3 &NewVelocity, const TVector3 &Normal,
                     const TVector3 &Towards);
  // Records the contact (Record fills Info), its time and its handler.
  template <class TRecord>
  void Answer(TDetectionInfo &Info, float Time, TBallSurface Surface, const TRecord &Record, bool Swept = false);
  void OnHit(TBallSurface Surface, const char *SoundFile, TDetectionInfo &Info);

  TPlayfield *FField;  // not owned
  TInstant FInstant;
  TVector3 FVelocityAtDetection{};  // the velocity the latest detection saw
  bool FAnswerSwept = false;        // the latest contact found is the swept test's
};
