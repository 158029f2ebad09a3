// The whole game system in a real window: a new game is played point by point with the
// player's paddle steered the way the cursor keys steer it, every frame drawn.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "../world_system/GLTestWindow.h"
#include "sim/NewGeometry.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "world/OutputMessages.h"
#include "sim/Paddle.h"

namespace {

// What a player holding the cursor keys does: full speed along x and y towards the ball
// while it comes, nothing while it goes.
TVector3 KeysTowardsBall(const TBall &Ball, const TPaddle &Pad) {
  TVector3 V{0, 0, 0};
  if (Ball.FVelocity.z >= 0) return V;
  const float Dx = Ball.FPosition.x - Pad.FPosition.x;
  const float Dy = Ball.FPosition.y - Pad.FPosition.y;
  if (Dx > 0.5f) V.x += PaddleSpeed;
  if (Dx < -0.5f) V.x -= PaddleSpeed;
  if (Dy > 0.5f) V.y += PaddleSpeed;
  if (Dy < -0.5f) V.y -= PaddleSpeed;
  return V;
}

TEST(GamePlay, ANewGameIsPlayedPointByPoint) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TGLTestWindow Window(320, 240);
  TKeltoCallback Callback;
  TSystem System(&Callback);
  System.NewGame();
  ASSERT_FALSE(System.World.DemoMode);
  ASSERT_FALSE(System.World.Paddles[0].ComputerControlled);

  const std::set<std::string> Titles = {"You won!", "You lost!", "Level 2!", "GAME OVER!"};
  int Points = 0, LevelPoints = 0, PlayerReturns = 0, ComputerReturns = 0;
  float LastVz = System.World.Ball.FVelocity.z;
  for (int Frame = 0; Frame < 20000 && Points < 6; ++Frame) {
    if (System.World.RoundState == 0) System.World.Paddles[0].FVelocity = KeysTowardsBall(System.World.Ball, System.World.Paddles[0]);
    System.Update(16);
    System.Render();
    Window.Swap();

    const TBall &Ball = System.World.Ball;
    if (LastVz < 0 && Ball.FVelocity.z > 0 && Ball.FPosition.z < -5) ++PlayerReturns;
    if (LastVz > 0 && Ball.FVelocity.z < 0 && Ball.FPosition.z > 5) ++ComputerReturns;
    LastVz = Ball.FVelocity.z;
    for (const TPaddle &Pad : System.World.Paddles) ASSERT_LE(std::hypot(Pad.FPosition.x, Pad.FPosition.y), 7.7f);

    if (System.World.RoundState != 0) {
      ++Points;
      EXPECT_EQ(Titles.count(System.MessageText), 1u) << System.MessageText;
      // Scores count the points of the level; a decided level starts again at 0-0.
      const bool LevelDecided = System.MessageText == "Level 2!" || System.MessageText == "GAME OVER!";
      LevelPoints = LevelDecided ? 0 : LevelPoints + 1;
      EXPECT_EQ(System.World.Wins + System.World.Losses, LevelPoints);
      // After the point both paddles stand still; space starts the next one.
      System.Update(16);
      for (const TPaddle &Pad : System.World.Paddles) EXPECT_EQ(Vec3Length(Pad.FVelocity), 0);
      System.Restart(false);
      LastVz = System.World.Ball.FVelocity.z;
    }
  }
  EXPECT_EQ(Points, 6);
  EXPECT_GT(PlayerReturns, 0);
  EXPECT_GT(ComputerReturns, 0);
  // Without a second texture unit the wall is drawn at half brightness and the paddles
  // translucent, with no light map or light spot; that draws without OpenGL errors too.
  const bool Multitexture = kgl::ARB_multitexture;
  kgl::ARB_multitexture = false;
  for (int Frame = 0; Frame < 20; ++Frame) {
    System.Update(16);
    System.Render();
  }
  kgl::ARB_multitexture = Multitexture;
  for (int i = 0; i < System.Messages->MessageCount(); ++i)
    ADD_FAILURE() << "message during play: " << System.Messages->GetMessage(i);
}

}  // namespace
