// A paddle: a spinning translucent puck that moves across the tube in its plane. Paddle 0
// guards the near end (z = -10) and follows the cursor keys unless the computer plays it;
// paddle 1 guards the far end (z = +10) and is always the computer's. The computer predicts
// where the ball will cross the paddle's plane, bouncing its prediction off the wall, but
// sees the ball through error factors redrawn at every bounce.
//
// A plain value of the world (World.h), which gives it its playfield (Rebind) whenever the
// world is copied.
//
// Units: world units, milliseconds, units per ms, radians.
#pragma once

#include <cstdint>

#include "sim/Detection.h"
#include "sim/Geometry.h"
#include "sim/Playfield.h"

// Full speed of a paddle, keys and computer alike, units per ms.
inline constexpr float PaddleSpeed = 0.015f;

class TPaddle {
 public:
  // Index 0 near end, 1 far end. Field is kept, not owned.
  TPaddle(int Index, TPlayfield &Field);
  // The playfield this paddle now belongs to (its world was copied).
  void Rebind(TPlayfield &Field) { FField = &Field; }

  // Back in the middle of its end, standing still, with fresh error factors drawn from the
  // playfield's generator.
  void Reset();
  // Keeps the centre within 7.7 units of the axis (wall radius - radius - half thickness):
  // a paddle about to cross that circle is given the velocity that slides it along it.
  void DetectCollision(TDetectionInfo &Info);
  void Move(float DeltaTime);
  // The computer's aim; stops both paddles once the point is over.
  void Control(float DeltaTime);

  // Folds every field of the paddle's state into Hash (FNV-1a, 64 bit), but for the drawn
  // turn FAngle, which play never reads.
  uint64_t Hash(uint64_t Hash) const;

  TVector3 FPosition{};  // the centre, world coordinates
  float FFriction = 0.5f;
  float FHalfThickness = 0.3f;
  float FRadius = 2.0f;  // of the flat faces; the rounded rim reaches 2.3
  TVector3 FVelocity{};  // units per ms; z stays 0
  uint8_t FIndex = 0;
  bool ComputerControlled = false;
  float FAngularSpeed = 0.002f;  // radians per ms about +z
  float FAngle = 0;              // radians, never reset
  TVector3 FVelocityError{1, 1, 1};  // factors on the ball's perceived velocity
  TVector3 FPositionError{1, 1, 1};  // factors on the ball's perceived position

 private:
  TPlayfield *FField;  // not owned

  // Radius within which the centre stays: 7.7 in the standard arena.
  float FreeRadius() const;
};
