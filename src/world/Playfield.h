// The game around the moving objects: everything the ball and the paddles read or call
// while they move, collide and steer (the arena, each other, the state of the point, the
// level, sounds and sparks, the lights).
//
// In the running game this is the game system (GlobalSystem). A simulation without a
// window or sound (a test, a replay) installs its own with SetPlayfield. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Geometry.h"

class TBall;
class TWall;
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
  // The ball left the arena at the far end (won) or the near end (lost).
  virtual void RoundWon() = 0;
  virtual void RoundLost() = 0;

  // A contact's sound ("Data\CollisionPaddle.mp3", "Data\CollisionWall.mp3"); may do nothing.
  virtual void PlaySound(const std::string &FileName) = 0;
  // A burst of sparks at a contact; does nothing while there is no particle system.
  virtual void EmitParticles(const TVector3 &Normal, const TVector3 &Position) = 0;
  // Position of light Index (0..5): 0..2 behind the far paddle, 3..5 behind the near one.
  virtual TVector3 LightPosition(int Index) = 0;
};

// The playfield in force: the one installed by SetPlayfield, otherwise the game system.
// Using the game system's playfield while GlobalSystem is nullptr raises EInvalidOperation.
TPlayfield &Playfield();
// Installs Field for every ball and paddle (nullptr: back to the game system). The caller
// keeps ownership and must uninstall it before it dies.
void SetPlayfield(TPlayfield *Field);

// Where light Index (0..5) is placed for paddles standing at NearZ (paddle 0) and FarZ
// (paddle 1): 9.5 units from the axis at Index * 30 degrees steps as listed below, one unit
// behind its paddle. Lights 0, 1, 2 at 30, 150, 270 degrees, z = FarZ + 1; lights 3, 4, 5 at
// 60, 180, 300 degrees, z = NearZ - 1. Angles use pi rounded to a float, as the lights do.
TVector3 PlacedLightPosition(int Index, float NearZ, float FarZ, float WallRadius);
