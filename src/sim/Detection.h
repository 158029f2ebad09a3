// The collision record one simulation sub-step passes between the moving objects, and what
// the ball reports of a contact it found.
//
// Times are milliseconds of game time, distances world units. A record lives for one sub-step
// and points into the world it was filled from; it is never part of a world's state.
#pragma once

#include <functional>
#include <memory>

#include "sim/Geometry.h"

// Where the ball reports the contact it found (the point on its surface and the direction
// the sparks fly).
class TBallCollisionInfo {
 public:
  virtual ~TBallCollisionInfo() = default;
  TVector3 Position{};
  TVector3 Normal{};
};

// The collision record of one sub-step. Each detector that finds a collision earlier than
// Time calls Reset, records its response and lowers Time to the collision's time, so after
// all detectors ran it holds the earliest collision.
class TDetectionInfo {
 public:
  using TCollisionEvent = std::function<void(TDetectionInfo &Info)>;
  // Clears the response: zero velocity and spin, no targets, no event, no CollisionInfo.
  // Time is left alone.
  void Reset();
  // Writes the new velocities and spin to their targets (when the sub-step ends).
  void ApplyResponse();
  // Frees the current CollisionInfo and takes Info.
  void SetCollisionInfo(std::unique_ptr<TBallCollisionInfo> Info) { CollisionInfo = std::move(Info); }
  std::unique_ptr<TBallCollisionInfo> CollisionInfo;  // valid until the next Reset
  TVector3 NewVelocity{};
  TVector3 NewSpin{};
  TVector3 *VelocityTarget = nullptr;  // where NewVelocity goes when the sub-step ends; not owned
  TVector3 *SpinTarget = nullptr;      // where NewSpin goes; not owned
  // The other body's velocity, when the response changes it too (a paddle held back by the
  // ball it pinches against the wall); not owned.
  TVector3 *HeldVelocityTarget = nullptr;
  TVector3 NewHeldVelocity{};
  TCollisionEvent OnCollision;  // called when the sub-step ends, if set
  float Time = 0;               // ms the sub-step may run without a collision
};

// One frame's simulation loop: each sub-step starts with Info reset and Info.Time set to
// the remaining time but at most 100 ms; Step may shorten Info.Time (a collision) and the
// remaining time drops by whatever Info.Time is after Step. Runs at least once, also for a
// Remaining of 0. However many steps a frame takes (a fast ball bounces many times a
// millisecond), all of its time is simulated: steps too short to show in the remaining time's
// rounding are added up apart (in double) and come off it once they reach a hundredth of a
// ms. A full step that no longer reduces the remaining time (an infinite or astronomically
// large time factor), or a sum that no longer does, ends the frame instead of looping
// forever; so do 16 steps in a row that Step shortened to nothing, contacts answering each
// other at one instant. Returns the time simulated, ms (the sum of the steps' lengths).
float RunSubSteps(float Remaining, TDetectionInfo &Info, const std::function<void(TDetectionInfo &Info)> &Step);
