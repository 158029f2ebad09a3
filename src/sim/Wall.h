// The arena's surface as the moving objects meet it: the inside of a tube of radius 10 around
// the z axis, from z = -13 to z = +13. A plain value; the picture of it is the game's.
#pragma once

struct TWall {
  float FFriction = 0.1f;     // the ball's friction coefficient at the wall
  float FRadius = 10.0f;      // world units
  float FHalfLength = 13.0f;  // the tube spans z in [-FHalfLength, FHalfLength]
};
