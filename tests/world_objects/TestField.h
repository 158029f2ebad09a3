// A playfield without window, sound or particles: the arena, the ball and both paddles in
// their physics-only form, the state of the point as the game system keeps it, and the
// frame loop the game runs (sub-steps through RunSubSteps, objects in the game's order).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/Ball.h"
#include "sim/Paddle.h"
#include "sim/Playfield.h"
#include "sim/Wall.h"
#include "world/Lights.h"

struct TSparks {
  TVector3 Normal;
  TVector3 Position;
};

// A moving object of the field: the ball or a paddle.
struct TMover {
  TMover(TBall *ABall) : Ball(ABall) {}
  TMover(TPaddle *APaddle) : Paddle(APaddle) {}
  void DetectCollision(TDetectionInfo &Info) { Ball ? Ball->DetectCollision(Info) : Paddle->DetectCollision(Info); }
  void Move(float Time) { Ball ? Ball->Move(Time) : Paddle->Move(Time); }
  void Control(float Time) { Ball ? Ball->Control(Time) : Paddle->Control(Time); }
  TBall *Ball = nullptr;
  TPaddle *Paddle = nullptr;
};

class TTestField : public TPlayfield {
 public:
  explicit TTestField(int32_t ALevel = 1, uint32_t Seed = 0) : FLevel(ALevel) {
    FRandom.Seed = Seed;  // before the paddles draw their error factors
    FWall = std::make_unique<TWall>();
    FBall = std::make_unique<TBall>(*this);
    FPaddles[0] = std::make_unique<TPaddle>(0, *this);
    FPaddles[1] = std::make_unique<TPaddle>(1, *this);
    FPaddles[0]->ComputerControlled = true;
    FPaddles[1]->ComputerControlled = true;
  }

  TWall &Walls() override { return *FWall; }
  TBall &Ball() override { return *FBall; }
  TPaddle &Paddle(int Index) override { return *FPaddles[Index]; }
  uint8_t RoundState() override { return FRoundState; }
  int32_t Level() override { return FLevel; }
  float ErrorSpreadA() override { return 0.6f * std::pow(0.8f, static_cast<float>(FLevel - 1)); }
  float ErrorSpreadB() override { return 0.4f * std::pow(0.8f, static_cast<float>(FLevel - 1)); }
  TRandom &Random() override { return FRandom; }
  void RoundWon() override {
    ++WonCalls;
    if (FRoundState == 0) FRoundState = 2;
  }
  void RoundLost() override {
    ++LostCalls;
    if (FRoundState == 0) FRoundState = 1;
  }
  void PlaySound(const std::string &FileName) override { Sounds.push_back(FileName); }
  void EmitParticles(const TVector3 &Normal, const TVector3 &Position) override { Sparks.push_back({Normal, Position}); }
  TVector3 LightPosition(int Index) {
    return PlacedLightPosition(Index, FPaddles[0]->FPosition.z, FPaddles[1]->FPosition.z, FWall->FRadius);
  }

  // One frame of DeltaTime ms as the game runs it: paddle 0, paddle 1, ball detect, move
  // and (for a non-zero step) steer; then the recorded response is applied.
  void Frame(float DeltaTime, std::vector<TMover> Objects) {
    TDetectionInfo Info;
    RunSubSteps(DeltaTime, Info, [&](TDetectionInfo &Step) {
      for (TMover &Object : Objects) Object.DetectCollision(Step);
      for (TMover &Object : Objects) Object.Move(Step.Time);
      if (Step.Time != 0)
        for (TMover &Object : Objects) Object.Control(Step.Time);
      Step.ApplyResponse();
      if (Step.OnCollision) Step.OnCollision(Step);
      ++SubSteps;
    });
  }
  void Frame(float DeltaTime) { Frame(DeltaTime, {FPaddles[0].get(), FPaddles[1].get(), FBall.get()}); }

  // A new point: ball and paddles back to their start.
  void Restart() {
    FRoundState = 0;
    FBall->Reset();
    FPaddles[0]->Reset();
    FPaddles[1]->Reset();
  }

  std::unique_ptr<TWall> FWall;
  std::unique_ptr<TBall> FBall;
  std::array<std::unique_ptr<TPaddle>, 2> FPaddles;
  uint8_t FRoundState = 0;
  int32_t FLevel = 1;
  int WonCalls = 0;
  int LostCalls = 0;
  long SubSteps = 0;
  std::vector<std::string> Sounds;
  std::vector<TSparks> Sparks;
  TRandom FRandom;  // the field's generator, 0 at start
};

inline void ExpectNear3(const TVector3 &Actual, const TVector3 &Expected, float Tolerance) {
  EXPECT_NEAR(Actual.x, Expected.x, Tolerance);
  EXPECT_NEAR(Actual.y, Expected.y, Tolerance);
  EXPECT_NEAR(Actual.z, Expected.z, Tolerance);
}
