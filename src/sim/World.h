// The world: the simulation of the game, a value. It holds everything the next frame depends
// on (ball, paddles, arena, level and the computer's error spreads, scores, the state of the
// point, demo and match modes, the frame counter, the simulated camera, the time factor, the
// energy loss the sparks read, and the generator whose draws decide play), and nothing else.
// Copying a world is a snapshot, assigning one a restore; Checksum covers all of it.
//
// A frame (Frame) takes one input record and reads nothing but the world and that record: no
// clock, window, driver, sound, console or global. What the world gives the senses (sounds,
// sparks, a decided point, a new point) leaves through the events object it is given, which
// is not part of its state: a copy has none, an assignment keeps the target's.
//
// Units: world units, milliseconds of game time (DeltaTime is real ms, scaled by TimeFactor),
// radians. One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/Ball.h"
#include "sim/Camera.h"
#include "sim/Input.h"
#include "sim/NewGeometry.h"
#include "sim/Paddle.h"
#include "sim/Playfield.h"
#include "sim/Wall.h"

// How a point of the player's ended, told once the world's scores count it.
struct TPointDecided {
  enum class TOutcome : uint8_t {
    Point,       // one point more for either side
    LevelWon,    // the player won the level; the world is at the next (99 stays 99)
    GameOver,    // the computer won the level; the world is back at level 1
    MatchPoint,  // a point of a match of two players
    MatchWon,    // a point that decided the match; its scores are back at 0-0
  };
  bool NearEndWon = false;  // the near end's player (player one) took the point
  TOutcome Outcome = TOutcome::Point;
  int32_t Level = 1;  // the level the point was played at
  int32_t WinsBefore = 0, LossesBefore = 0;
  int64_t Rally = 0;         // paddle bounces of the point
  float FastestReturn = 0;   // the fastest the ball left the near paddle, units per ms
  bool Played = false;       // frames moved the point (it was not decided by hand)
};

// What the world tells its keeper. Every method may do nothing.
class TWorldEvents {
 public:
  virtual ~TWorldEvents() = default;
  // A contact's sound ("Data\CollisionPaddle.mp3", "Data\CollisionWall.mp3").
  virtual void PlaySound(const std::string &FileName) {}
  // A burst of sparks at a contact, TimeLeft ms of the frame's game time after it.
  virtual void EmitSparks(const TVector3 &Normal, const TVector3 &Position, float TimeLeft) {}
  // A point of players (not the demo's) was decided; the world's scores already count it.
  virtual void PointDecided(const TPointDecided &Point) {}
  // A sub-step of the frame is over, Time game ms long: the objects have moved and its
  // contact is answered. For observers of the ball's whole path; it must not change the world.
  virtual void SubStepSimulated(float Time) {}
  // A frame's simulation is done, before a finished point may hand over to the demo.
  virtual void FrameSimulated() {}
  // The world is about to restart into a new point (Demo: the computer plays both ends).
  virtual void PointEnding(bool Demo) {}
  // The world has restarted into a new point; Seed is its generator before the restart.
  virtual void PointBegun(bool Demo, uint32_t Seed) {}
};

class TWorld {
  // The world as the ball and paddles see it.
  class TField final : public TPlayfield {
   public:
    explicit TField(TWorld &World) : FWorld(&World) {}
    TWall &Walls() override { return FWorld->Wall; }
    TBall &Ball() override { return FWorld->Ball; }
    TPaddle &Paddle(int Index) override { return FWorld->Paddles[Index == 0 ? 0 : 1]; }
    uint8_t RoundState() override { return FWorld->RoundState; }
    int32_t Level() override { return FWorld->Level; }
    float ErrorSpreadA() override { return FWorld->ErrorSpreadA; }
    float ErrorSpreadB() override { return FWorld->ErrorSpreadB; }
    TRandom &Random() override { return FWorld->Random; }
    void RoundWon() override { FWorld->RoundWon(); }
    void RoundLost() override { FWorld->RoundLost(); }
    void PlaySound(const std::string &FileName) override;
    void EmitParticles(const TVector3 &Normal, const TVector3 &Position) override;
    TWorld *FWorld;  // not owned: the world this field is part of
  };

 public:
  // Level 1, the demo, generator state 0, the point restarted once (as the game opens).
  TWorld();
  TWorld(const TWorld &Other);
  TWorld &operator=(const TWorld &Other);

  // One frame: a serve, the steering, the free camera, then DeltaTime * TimeFactor ms of game
  // time in collision-safe sub-steps (FrameGameTime, RunSubSteps); a finished point whose ball
  // has flown out of range hands over to the demo. Returns the game time simulated, ms.
  float Frame(const TFrameInput &Input);
  // The steered paddles of Input take their velocities (z 0). A far paddle steered outside
  // the demo makes the world a match of two players.
  void ApplySteering(const TFrameInput &Input);

  // Starts a new point (Demo: the computer plays both ends). Scores and level stay.
  void Restart(bool Demo);
  // The ball left the arena at the player's end / at the computer's end.
  void RoundLost();
  void RoundWon();
  // Accepts 1..99 only: the level and the computer's error spreads, 0.6 and 0.4 * 0.8^(Level - 1).
  void SetLevel(int32_t NewLevel);
  void SetDemoMode(bool Demo);
  // Turns and moves the camera so that ball and paddles stay framed; T in ms.
  void AutoMoveCameraStep(float T);

  // Folds every field of the world's state into FNV-1a, 64 bit, from Fnv64Start.
  uint64_t Checksum() const;
  // A player plays the point: not the demo, not after it.
  bool PointRunning() const { return !DemoMode && RoundState == 0; }

  // The events' receiver, not owned; nullptr: nobody hears.
  TWorldEvents *Events = nullptr;

  // The state. The scalars come first: the bodies read them as they are made.
  int32_t Level = 1;              // 1..99
  float ErrorSpreadA = 0.6f;      // standard deviation of the computer's velocity error factors
  float ErrorSpreadB = 0.4f;      // and of its position error factors
  int32_t Wins = 0;               // the player's points in the level (player one's in a match)
  int32_t Losses = 0;             // the computer's (player two's)
  uint8_t RoundState = 0;         // 0 point running, 1 the near end lost it, 2 the near end won it
  bool DemoMode = true;           // the computer plays both ends
  bool TwoPlayers = false;        // a match: the far paddle is steered, points go to players 1 and 2
  int64_t PointFrames = 0;        // frames since the last Restart
  float TimeFactor = 1;           // game ms per real ms
  float EnergyLoss = 0.2f;        // sparks' energy lost per ms (the sparks read it)
  bool AutoMoveCamera = true;     // the camera frames the play; off: the free camera's moves
  TRandom Random;                 // the generator whose draws decide play

 private:
  TField FField{*this};  // before the bodies, which keep it

 public:
  TWall Wall;
  TBall Ball{FField};
  std::array<TPaddle, 2> Paddles{TPaddle(0, FField), TPaddle(1, FField)};  // [0] near end (z = -10), [1] far end (z = +10)
  TCamera Camera;
  // The world's checksum after every frame since the trail was last set to Fnv64Start, folded
  // in order (FNV-1a): what a replay compares. Copied with the world, outside its checksum.
  uint64_t Trail = 0xcbf29ce484222325ull;

 private:
  // Points the field and the bodies at this world (after a copy).
  void Rebind();
  // A point of players ends: the scores, a decided level or match, the event.
  void PointOver(bool NearEndWon);

  float FFrameTimeLeft = 0;  // game ms of the running frame after the current sub-step; 0 between frames
};

// The game time one frame simulates: DeltaTime real ms scaled by TimeFactor, but at most
// MaxFrameGameTime (a larger time factor then runs the game slower than asked instead of
// freezing it while a frame works through millions of sub-steps), and 0 when the product is
// not a number (an infinite factor in a frame of 0 ms). Negative products pass unchanged.
inline constexpr float MaxFrameGameTime = 100000;  // ms: 1000 sub-steps of 100 ms
float FrameGameTime(float DeltaTime, float TimeFactor);
