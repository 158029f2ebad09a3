// People's hands on the near paddle of a world alone, frame by frame, from what they see:
// held in a corner, chasing the ball, following it 150-300 ms late, jittering left and right
// every frame, pressing into the wall, and the computer's own aim (the demo's). Each hand is
// repeatable from its generator.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>

#include "sim/Input.h"
#include "sim/Paddle.h"
#include "sim/World.h"

enum class TSimHand { Computer, Corner, Chase, Late, Jitter, Wall };

class TSimHands {
 public:
  TSimHands(TSimHand Hand, uint32_t Seed) : FHand(Hand), FChoice(Seed) {}

  // The near paddle's steering for the next frame of World (not steered for the computer).
  TPaddleSteering Steer(const TWorld &World, float FrameMs) {
    if (FHand == TSimHand::Computer || !World.PointRunning()) return {};
    const TVector3 Ball = World.Ball.FPosition, Pad = World.Paddles[0].FPosition;
    FSeen.push_back(Ball);
    TVector3 Target = Ball;
    switch (FHand) {
      case TSimHand::Corner:
        Target = Vec3Make(6, 6, 0);
        break;
      case TSimHand::Late: {
        const size_t Behind = static_cast<size_t>(std::uniform_int_distribution<int>(150, 300)(FChoice) / FrameMs) + 1;
        while (FSeen.size() > Behind + 1) FSeen.pop_front();
        Target = FSeen.front();
        break;
      }
      case TSimHand::Jitter:
        FFlip = !FFlip;
        return {true, 0, FFlip ? PaddleSpeed : -PaddleSpeed};
      case TSimHand::Wall:
        Target = Vec3Make(Pad.x * 10, Pad.y * 10 + 1, 0);
        break;
      default:
        break;
    }
    const float Dx = Target.x - Pad.x, Dy = Target.y - Pad.y;
    const auto Key = [](float D) { return D > 0.3f ? PaddleSpeed : D < -0.3f ? -PaddleSpeed : 0.0f; };
    return {true, Key(Dx), Key(Dy)};
  }

 private:
  TSimHand FHand;
  std::mt19937 FChoice;
  std::deque<TVector3> FSeen;
  bool FFlip = false;
};
