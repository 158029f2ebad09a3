// Bounces through the game's own frame update: the wall, the face of either paddle and a
// paddle's rim. Each leaves the ball with the velocity and spin its contact computes, asks
// for the contact's sound once, throws one burst of sparks and gives the computer new aiming
// errors at both ends.
#include <cstdlib>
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

namespace {

struct TBounce {
  const char *Name;
  TVector3 Position, Velocity, Spin;  // the ball's; Position relative to the centre of Paddle
  int Paddle;
  TVector3 Normal;  // of the contact, within 0.01: keeps each case the bounce it names
  const char *Sound;
};

// Paddles stand at z = -10 (near) and +10 (far), faces 0.3 from their centre, 2 in radius;
// the ball (radius 1) meets the wall 9 from the axis.
const TBounce Bounces[] = {
    {"wall", {7.5f, 0.4f, 10}, {0.02f, 0.004f, -0.03f}, {0.001f, -0.002f, 0.003f}, 0, {-0.997f, -0.077f, 0},
     "Data\\CollisionWall.mp3"},
    {"near face", {0.5f, -0.3f, 1.9f}, {0.003f, -0.002f, -0.03f}, {0.002f, 0.001f, -0.001f}, 0, {0, 0, 1},
     "Data\\CollisionPaddle.mp3"},
    {"far face", {-0.4f, 0.6f, -1.9f}, {-0.002f, 0.003f, 0.03f}, {-0.001f, 0.002f, 0.002f}, 1, {0, 0, -1},
     "Data\\CollisionPaddle.mp3"},
    {"near rim", {2.4f, 0.2f, 2.8f}, {0.001f, 0.0f, -0.03f}, {0.0015f, -0.001f, 0.002f}, 0, {0.355f, 0.024f, 0.934f},
     "Data\\CollisionPaddle.mp3"},
};

TEST(HitHandlers, EveryKindOfBounceThroughTheFrameUpdateAnswersWithResponseSoundSparksAndNewAimErrors) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TGLTestWindow Window(160, 120);
  TKeltoCallback Callback;
  TSystem S(&Callback);
  auto Recording = std::make_unique<TRecordingSound>();
  TRecordingSound &Sound = *Recording;
  S.Sound = std::move(Recording);

  for (const TBounce &B : Bounces) {
    SCOPED_TRACE(B.Name);
    S.Restart(true);  // the demo: the computer at both ends
    S.World.TimeFactor = 1;
    Sound.Requests.clear();
    TBall &Ball = S.World.Ball;
    for (TPaddle &Pad : S.World.Paddles) Pad.FVelocity = Vec3Make(0, 0, 0);
    Ball.FPosition = Vec3Add(S.World.Paddles[B.Paddle].FPosition, B.Position);
    Ball.FVelocity = B.Velocity;
    Ball.FSpin = B.Spin;

    // What the contact computes, found as the frame update will find it.
    TDetectionInfo Contact;
    Contact.Time = 100;
    Ball.DetectCollision(Contact);
    ASSERT_TRUE(Contact.OnCollision) << "no contact within 100 ms";
    ASSERT_GT(Contact.Time, 1);
    ASSERT_NE(Contact.CollisionInfo, nullptr);
    const TVector3 Normal = Contact.CollisionInfo->Normal;  // less the surface's velocity, a few thousandths
    EXPECT_NEAR(Normal.x, B.Normal.x, 0.01f);
    EXPECT_NEAR(Normal.y, B.Normal.y, 0.01f);
    EXPECT_NEAR(Normal.z, B.Normal.z, 0.01f);
    const TVector3 Velocity = Contact.NewVelocity, Spin = Contact.NewSpin;
    ASSERT_TRUE(Vec3Dot(Vec3Sub(Velocity, B.Velocity), Vec3Sub(Velocity, B.Velocity)) > 0);

    ASSERT_EQ(S.Particles->Particles().Count, 0);  // the restart cleared the sparks
    TVector3 Errors[2][2];
    for (int i = 0; i < 2; ++i) Errors[i][0] = S.World.Paddles[i].FVelocityError, Errors[i][1] = S.World.Paddles[i].FPositionError;

    // A frame that ends just after the contact (the ball leaves faster than 0.02 along the
    // tube, so nothing alters its velocity afterwards).
    S.Update(Contact.Time + 0.01f);

    EXPECT_EQ(Ball.FVelocity.x, Velocity.x);
    EXPECT_EQ(Ball.FVelocity.y, Velocity.y);
    EXPECT_EQ(Ball.FVelocity.z, Velocity.z);
    EXPECT_EQ(Ball.FSpin.x, Spin.x);
    EXPECT_EQ(Ball.FSpin.y, Spin.y);
    EXPECT_EQ(Ball.FSpin.z, Spin.z);
    EXPECT_EQ(Sound.Requests, std::vector<std::string>{B.Sound});
    // Slots handed out since the restart: one burst (sparks born without energy may
    // already have died, so the live ones are not counted).
    EXPECT_EQ(S.Particles->Particles().Count, S.Executor->ParticleTuning().NewParticles);
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_NE(S.World.Paddles[i].FVelocityError[k], Errors[i][0][k]) << "paddle " << i << " velocity " << k;
        EXPECT_NE(S.World.Paddles[i].FPositionError[k], Errors[i][1][k]) << "paddle " << i << " position " << k;
      }
  }
}

}  // namespace
