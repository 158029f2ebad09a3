// Stuck states through the game's own frame update: a ball caught inside the near paddle
// against the wall (seen in the demo at time factor 10), a ball grazing a rim, a ball crossing
// the tube faster than the wall's sample, a ball pinched at the wall. The world moves on in
// every frame, every surface the ball meets answers with its burst and sound once, and what
// sends the ball out of a stuck state sends it no faster than it went.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../world_system/GLTestWindow.h"
#include "sim/NewGeometry.h"
#include "RecordingSound.h"
#include "sim/Ball.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "sim/Paddle.h"
#include "world/ParticleSystems.h"
#include "world/Walls.h"

namespace {

TEST(Wedge, TheGameLetsAWedgedBallOutWithOneBurstOfSparks) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);
  S.Restart(true);  // the demo: the computer at both ends

  TBall &Ball = S.World.Ball;
  TPaddle &Near = S.World.Paddles[0];
  TPaddle &Far = S.World.Paddles[1];
  Ball.FPosition = Vec3Make(-3.80940247f, 8.13794422f, -9.84932137f);
  Ball.FVelocity = Vec3Make(-0.00105458777f, -0.0213434212f, -0.0251276568f);
  Ball.FSpin = Vec3Make(0.0225912519f, 0.016313903f, -0.0103749624f);
  Near.FPosition = Vec3Make(-2.60342336f, 7.24269104f, -10);
  Near.FVelocity = Vec3Make(0.00138282776f, -0.00384712219f, 0);
  Near.FVelocityError = Vec3Make(1.0649035f, 0.604797244f, 1.31585562f);
  Near.FPositionError = Vec3Make(0.921863794f, 1.64306056f, 0.601528883f);
  Far.FPosition = Vec3Make(-3.72679138f, -4.02772951f, 10);
  Far.FVelocity = Vec3Make(-0.0121215563f, 0.00883560255f, 0);
  S.World.TimeFactor = 10;
  const TVector3 Errors = Far.FVelocityError;

  S.Update(7);
  // One contact (the ball sent out of the paddle): one burst, new aiming errors.
  EXPECT_EQ(S.Particles->Particles().Count, 100);  // slots ever handed out since the restart
  EXPECT_NE(Far.FVelocityError.x, Errors.x);
  // Out along the tube towards the middle, at the speed it came in with.
  EXPECT_NEAR(Ball.FVelocity.z, 0.0251276568f, 1e-6f);
  EXPECT_GT(Ball.FPosition.z, -9.84932137f + 1);
  EXPECT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.0f);

  // Clear of the paddle, it flies on as in any other frame.
  for (int Frame = 0; Frame < 100; ++Frame) {
    S.Update(7);
    const TVector3 D = Vec3Sub(Ball.FPosition, Near.FPosition);
    const float Radial = std::max(0.0f, std::hypot(D.x, D.y) - Near.FRadius);
    ASSERT_GE(std::hypot(Radial, D.z), Ball.FRadius + Near.FHalfThickness) << "frame " << Frame;
    if (std::fabs(Ball.FPosition.z) <= 13) {
      ASSERT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.0f) << "frame " << Frame;
    }
  }
  EXPECT_LE(S.Particles->Particles().LiveCount(), 1000);
}

// Seen in a long headless run at level 4: the ball a few hundredths clear of both the far
// paddle's rim and the wall, crossing that gap faster than one millisecond's sample, while
// it leaves the paddle's plane. Its path runs into the rim (the samples step over it): the
// rim answers, the ball goes to and fro between rim and wall for a few ms, and flies on.
TEST(Wedge, ABallBesideTheFarRimAndTheWallFliesOn) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);
  S.SetLevel(4);
  S.Restart(true);

  TBall &Ball = S.World.Ball;
  TPaddle &Near = S.World.Paddles[0];
  TPaddle &Far = S.World.Paddles[1];
  Ball.FPosition = Vec3Make(3.17025948f, -8.40699959f, 9.90190125f);
  Ball.FVelocity = Vec3Make(0.00530343596f, 0.131720588f, -0.0590505153f);
  Ball.FSpin = Vec3Make(0.0407587923f, 0.0167693049f, 0.0342615806f);
  Near.FPosition = Vec3Make(-1.80701351f, 7.47704315f, -10);
  Near.FVelocity = Vec3Make(0.0146870427f, 0.0030480749f, 0);
  Far.FPosition = Vec3Make(1.70047987f, -5.42053938f, 10);
  Far.FVelocity = Vec3Make(0.0044899052f, -0.0143122589f, 0);
  S.World.TimeFactor = 1.94f;

  const TVector3 Start = Ball.FPosition;
  S.Update(4.5f);
  EXPECT_GE(Ball.FRally, 1) << "the rim did not answer";
  // The world moves on: out along the tube, away from the far paddle, inside the wall.
  EXPECT_LT(Ball.FPosition.z, Start.z - 0.5f);
  EXPECT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.0f);
  for (int Frame = 0; Frame < 100; ++Frame) {
    const TVector3 Was = Ball.FPosition;
    S.Update(4.5f);
    ASSERT_FALSE(Ball.FPosition.x == Was.x && Ball.FPosition.y == Was.y && Ball.FPosition.z == Was.z)
        << "frame " << Frame << ": the ball stands still";
  }
}

// The near paddle steered by a player (its velocity written before every frame, as the
// game window does), the far one by the computer.
struct TPlayerState {
  const char *Name;
  int32_t Level;
  float Frame, TimeFactor;  // ms of real time a frame, and the game's time factor
  TVector3 BallPosition, BallVelocity, BallSpin;
  TVector3 NearPosition, NearVelocity;  // the player's steering, held
  TVector3 FarPosition, FarVelocity;
};

// Each stood still for 300 of 300 frames before: the rim (or the wall, sampled once a
// millisecond) answered at time 0 in every sub-step.
const TPlayerState StillStates[] = {
    {"a ball grazing the far rim, level 1",
     1,
     16,
     1,
     {3.56769204f, -1.11691093f, 9.33433342f},
     {-0.00842618197f, -0.0132690631f, 0.0374593213f},
     {-0.047172308f, -0.0313080065f, 0.00255866395f},
     {0, 0, -10},
     {0, 0, 0},
     {3.12061381f, 1.96764398f, 10},
     {-0.00351140532f, 0.00853982009f, 0}},
    {"a ball grazing the far rim beside the wall, level 10",
     10,
     16,
     1,
     {-7.25458145f, 2.11335397f, 8.94308376f},
     {-0.079646647f, 0.0392987505f, 0.0604293346f},
     {0.0616477057f, 0.0836798325f, 0.00930754282f},
     {-5.43927717f, 5.43927717f, -10},
     {-0.015f, 0.015f, 0},
     {-4.52735472f, 1.69352102f, 10},
     {-0.0146317584f, 0.00330327032f, 0}},
    {"wall to wall across the tube within a millisecond, level 30",
     30,
     5,
     10,
     {-0.269979f, 0.271835327f, -5.0914712f},
     {-6.67463112f, 6.72053528f, -1.35618075e-06f},
     {-0.00390643114f, 0.00393329654f, 0},
     {-5.22015619f, 5.22015619f, -10},
     {-0.015f, 0.015f, 0},
     {-0.168919146f, 0.169479132f, 10},
     {0, 0, 0}},
};

struct TPlayedGame {
  TGLTestWindow Window{160, 120};
  TKeltoCallback Callback;
  TSystem S{&Callback};
  TRecordingSound *Sound = nullptr;

  explicit TPlayedGame(const TPlayerState &State) {
    auto Recording = std::make_unique<TRecordingSound>();
    Sound = Recording.get();
    S.Sound = std::move(Recording);
    S.SetLevel(State.Level);
    S.Restart(false);  // a player at the near end
    S.World.TimeFactor = State.TimeFactor;
    S.World.Ball.FPosition = State.BallPosition;
    S.World.Ball.FVelocity = State.BallVelocity;
    S.World.Ball.FSpin = State.BallSpin;
    S.World.Paddles[0].FPosition = State.NearPosition;
    S.World.Paddles[1].FPosition = State.FarPosition;
    S.World.Paddles[1].FVelocity = State.FarVelocity;
  }
  void Frame(const TPlayerState &State) {
    if (S.PointRunning()) S.World.Paddles[0].FVelocity = State.NearVelocity;
    S.Update(State.Frame);
  }
};

TEST(Stuck, EveryRecordedStillStateMovesInEveryFrame) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (const TPlayerState &State : StillStates) {
    SCOPED_TRACE(State.Name);
    TPlayedGame Game(State);
    TBall &Ball = Game.S.World.Ball;
    const size_t BurstSize = static_cast<size_t>(Game.S.Executor->ParticleTuning().NewParticles);
    for (int Frame = 0; Frame < 300; ++Frame) {
      const double Flown = Ball.FDistanceTravelled;
      const int32_t Slots = Game.S.Particles->Particles().Count;
      const size_t Sounds = Game.Sound->Requests.size();
      Game.Frame(State);
      ASSERT_GT(Ball.FDistanceTravelled, Flown + 1e-4) << "frame " << Frame << ": the ball stands still";
      // However many contacts answer each other at an instant, each surface there asks for
      // its sound once, with its burst: at most two an instant for the wall and a paddle,
      // and at most two instants a millisecond for a ball crossing the tube within one.
      const size_t NewSounds = Game.Sound->Requests.size() - Sounds;
      ASSERT_LE(NewSounds, static_cast<size_t>(std::max(4.0f, 2 * State.Frame * State.TimeFactor))) << "frame " << Frame;
      const int32_t NewSlots = Game.S.Particles->Particles().Count - Slots;  // below 0 after a restart
      ASSERT_LE(static_cast<size_t>(std::max(NewSlots, 0)), NewSounds * BurstSize) << "frame " << Frame;
      if (std::fabs(Ball.FPosition.z) <= 13) {
        ASSERT_LE(std::hypot(Ball.FPosition.x, Ball.FPosition.y), 9.001f) << "frame " << Frame;
      }
    }
  }
}

// A paddle parked at its limit and pushing outward makes sub-steps of no length without a
// contact; the wall bounce that follows is a bounce like any other.
TEST(Stuck, AWallBounceBesideAPaddleParkedAtItsLimitThrowsItsBurstAndAsksForItsSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (const bool Parked : {false, true}) {
    SCOPED_TRACE(Parked ? "far paddle pushing at its limit" : "far paddle at rest");
    const TPlayerState State{"", 1, 16, 1, {0, 8.995f, 0}, {0, 0.01f, -0.02f}, {0, 0, 0}, {0, 0, -10}, {0, 0, 0},
                             {7.6923f, 0, 10}, {Parked ? 0.015f : 0.0f, 0, 0}};
    TPlayedGame Game(State);
    Game.S.World.Paddles[1].ComputerControlled = false;  // keeps its push
    Game.S.World.Paddles[1].FVelocity = State.FarVelocity;
    const TVector3 Errors = Game.S.World.Paddles[1].FVelocityError;
    Game.Frame(State);
    EXPECT_EQ(Game.S.Particles->Particles().Count, Game.S.Executor->ParticleTuning().NewParticles);
    EXPECT_EQ(Game.Sound->Requests, std::vector<std::string>{"Data\\CollisionWall.mp3"});
    EXPECT_NE(Game.S.World.Paddles[1].FVelocityError.x, Errors.x) << "new aiming errors";
    EXPECT_LT(Game.S.World.Ball.FVelocity.y, 0) << "the ball bounced";
  }
}

// Seen at level 5 in a 13.1 ms frame: up to eight bounces between rim and wall at one
// instant pumped the ball, and the way out sent it at seven times the serve's speed.
TEST(Stuck, TheWayOutOfAStuckInstantIsNoFasterThanTheBallWent) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const TPlayerState State{"",
                           5,
                           13.1f,
                           1,
                           {4.65723562f, -7.60202217f, 9.83227634f},
                           {-0.0951469764f, 0.10218408f, -0.0184409469f},
                           {0.00480636f, 0.0180158f, -0.00823209f},
                           {2.53779674f, -7.25883675f, -10},
                           {0.00659857f, -0.01347067f, 0},
                           {3.20712042f, -4.49449825f, 10},
                           {0.00871275f, -0.01221016f, 0}};
  TPlayedGame Game(State);
  TBall &Ball = Game.S.World.Ball;
  const float Before = Vec3Length(State.BallVelocity);
  for (int Frame = 0; Frame < 20; ++Frame) {
    const double Flown = Ball.FDistanceTravelled;
    Game.Frame(State);
    ASSERT_GT(Ball.FDistanceTravelled, Flown + 1e-4) << "frame " << Frame;
    // Bounces trade speed for spin and back, by a few per cent at most.
    ASSERT_LE(Vec3Length(Ball.FVelocity), 1.1f * Before) << "frame " << Frame;
  }
}

}  // namespace
