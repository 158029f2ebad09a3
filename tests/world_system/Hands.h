// The near paddle played as people play it, for the long checks through the game system:
// the computer (the demo), held in a corner, chasing the ball, random keys, a jerky mouse,
// a follower reacting 150 to 300 ms late, left and right in turn every frame, and keys held
// towards the wall on the ball's side.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <utility>

#include "sim/Geometry.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "sim/Paddle.h"

// How the near paddle is played in a run.
enum class TPlayer { Computer, Corner, Chase, RandomKeys, Mouse, LateFollower, Jitter, WallPresser };
inline constexpr int PlayerKinds = 8;
inline constexpr const char *PlayerNames[] = {"the computer",      "held in a corner",  "chasing the ball",
                                              "random keys",       "a jerky mouse",     "a late follower",
                                              "left-right jitter", "pressing the wall"};

// A person's hands on the near paddle: the velocity written before each frame while a point
// runs (as the game window does), from keys at 0.015 units per ms an axis (up is -x, left
// is +y) or from mouse motion the paddle catches up with at that speed.
class THands {
 public:
  THands(TPlayer Player, std::mt19937 &Choice) : FPlayer(Player), FChoice(Choice) {
    FKeys[0] = Pick();
    FKeys[1] = Pick();
    if (FKeys[0] == 0 && FKeys[1] == 0) FKeys[0] = 1;  // a corner is somewhere
    if (Player == TPlayer::LateFollower) FLag = std::uniform_real_distribution<float>(150, 300)(Choice);
  }
  // DeltaTime real ms, GameTime what the world will move for.
  TVector3 Steer(const TSystem &S, float DeltaTime, float GameTime) {
    const TVector3 Ball = S.World.Ball.FPosition, Pad = S.World.Paddles[0].FPosition;
    switch (FPlayer) {
      case TPlayer::Computer:
        break;
      case TPlayer::Corner:
        return Keys(FKeys[0], FKeys[1]);
      case TPlayer::Chase: {
        auto Towards = [](float d) { return d > 0.5f ? 1 : d < -0.5f ? -1 : 0; };
        return Keys(Towards(Ball.x - Pad.x), Towards(Ball.y - Pad.y));
      }
      case TPlayer::RandomKeys:
        FHeld -= DeltaTime;
        if (FHeld <= 0) {
          FKeys[0] = Pick();
          FKeys[1] = Pick();
          FHeld = std::uniform_real_distribution<float>(100, 800)(FChoice);
        }
        return Keys(FKeys[0], FKeys[1]);
      case TPlayer::Mouse: {
        // Now and then a jerk towards the ball, overshooting or falling short, with a shake.
        if (std::uniform_real_distribution<float>(0, 1)(FChoice) < 0.2f) {
          std::normal_distribution<float> Shake(0, 1.5f);
          const float Reach = std::uniform_real_distribution<float>(0.3f, 1.8f)(FChoice);
          FLead[0] = std::clamp((Ball.x - Pad.x) * Reach + Shake(FChoice), -20.0f, 20.0f);
          FLead[1] = std::clamp((Ball.y - Pad.y) * Reach + Shake(FChoice), -20.0f, 20.0f);
        }
        TVector3 V{};
        if (GameTime > 0 && std::isfinite(GameTime)) {
          V.x = std::clamp(FLead[0] / GameTime, -PaddleSpeed, PaddleSpeed);
          V.y = std::clamp(FLead[1] / GameTime, -PaddleSpeed, PaddleSpeed);
          FLead[0] -= V.x * GameTime;
          FLead[1] -= V.y * GameTime;
        }
        return V;
      }
      case TPlayer::LateFollower: {
        // Chases where the ball was FLag real ms ago.
        FClock += DeltaTime;
        FSeen.push_back({FClock, Ball});
        while (FSeen.size() > 1 && FSeen[1].first <= FClock - FLag) FSeen.pop_front();
        const TVector3 Was = FSeen.front().second;
        auto Towards = [](float d) { return d > 0.5f ? 1 : d < -0.5f ? -1 : 0; };
        return Keys(Towards(Was.x - Pad.x), Towards(Was.y - Pad.y));
      }
      case TPlayer::Jitter:
        FFlip = !FFlip;
        return Keys(FKeys[0], FFlip ? 1 : -1);
      case TPlayer::WallPresser: {
        // Towards the wall on the ball's side, whatever the paddle is against already.
        auto Side = [](float d) { return d > 0 ? 1 : d < 0 ? -1 : 0; };
        return Keys(Side(Ball.x), Side(Ball.y));
      }
    }
    return S.World.Paddles[0].FVelocity;
  }

 private:
  int Pick() { return static_cast<int>(FChoice() % 3) - 1; }
  static TVector3 Keys(int Down, int Left) {
    return Vec3Make(PaddleSpeed * static_cast<float>(Down), PaddleSpeed * static_cast<float>(Left), 0);
  }
  TPlayer FPlayer;
  std::mt19937 &FChoice;
  int FKeys[2] = {0, 0};
  float FHeld = 0;
  float FLead[2] = {0, 0};
  float FLag = 0, FClock = 0;
  std::deque<std::pair<float, TVector3>> FSeen;  // real ms, ball position
  bool FFlip = false;
};
