// The game around the moving objects: everything the ball and the paddles read or call
// while they move, collide and steer (the arena, each other, the state of the point, the
// level, the world's generator, sounds and sparks).
//
// The world (World.h) is the playfield of the game, of replays and of network matches; a
// test may build one of its own. Each ball and paddle is given its playfield when it is made
// and reaches nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "sim/Geometry.h"
#include "sim/NewGeometry.h"

struct TWall;
class TBall;
class TPaddle;

class TPlayfield {
 public:
  virtual ~TPlayfield() = default;

  virtual TWall &Walls() = 0;
  virtual TBall &Ball() = 0;
  virtual TPaddle &Paddle(int Index) = 0;  // 0: the near (player's) end, 1: the far end

  virtual uint8_t RoundState() = 0;  // 0 while the point is played
  virtual int32_t Level() = 0;       // 1..99
  // Standard deviations of the computer's velocity (A) and position (B) error factors.
  virtual float ErrorSpreadA() = 0;
  virtual float ErrorSpreadB() = 0;
  // The generator whose draws decide play (the computer's aim errors).
  virtual TRandom &Random() = 0;
  // The ball left the arena at the far end (won) or the near end (lost).
  virtual void RoundWon() = 0;
  virtual void RoundLost() = 0;

  // A contact's sound ("Data\CollisionPaddle.mp3", "Data\CollisionWall.mp3"); may do nothing.
  virtual void PlaySound(const std::string &FileName) = 0;
  // A burst of sparks at a contact; may do nothing. Sparks never touch play.
  virtual void EmitParticles(const TVector3 &Normal, const TVector3 &Position) = 0;
};
