// The paddles: the computer's aim and speeds, the wall that holds them, their meshes.
#include <cmath>

#include "TestField.h"
#include "world/PaddleView.h"
#include "sim/NewGeometry.h"

namespace {

void ExactErrors(TPaddle &Pad) {
  Pad.FVelocityError = Vec3Make(1, 1, 1);
  Pad.FPositionError = Vec3Make(1, 1, 1);
}

TEST(PaddleReset, StartsInTheMiddleOfItsEndWithFreshErrors) {
  TTestField Field;
  for (int i = 0; i < 2; ++i) {
    TPaddle &Pad = *Field.FPaddles[i];
    Pad.FPosition = Vec3Make(3, 3, 3);
    Pad.FVelocity = Vec3Make(1, 1, 0);
    Pad.FAngle = 1.5f;
    Field.FRandom.Seed = 0;
    Pad.Reset();
    ExpectNear3(Pad.FPosition, Vec3Make(0, 0, i == 0 ? -10.0f : 10.0f), 0);
    ExpectNear3(Pad.FVelocity, Vec3Make(0, 0, 0), 0);
    EXPECT_EQ(Pad.FAngle, 1.5f);  // the spin angle is never reset
    // Velocity factors first (spread 0.6 at level 1), then position factors (0.4), x first.
    TRandom Check;
    const float Vx = static_cast<float>(Check.Gaussian(1, 0.6));
    for (int k = 0; k < 4; ++k) Check.Gaussian(1, 0.6);
    const float Pz = static_cast<float>(Check.Gaussian(1, 0.4));
    EXPECT_EQ(Pad.FVelocityError.x, Vx);
    EXPECT_EQ(Pad.FPositionError.z, Pz);
  }
}

TEST(PaddleControl, SpeedFollowsTheDistanceToThePredictedPoint) {
  struct TCase {
    float Offset;  // the predicted point's distance from the paddle's centre
    float Speed;
  };
  const TCase Cases[] = {
      {0.0f, 0.0f},    {0.5f, 0.0f},       {0.6f, 0.0f},  // close enough: stays
      {1.3f, 0.00975f},                                   // 1.3 * 0.015 * 0.7 / 1.4
      {1.999f, 0.0299636f},                                // just under twice the full speed
      {2.001f, 0.015f}, {2.5f, 0.015f},   {5.0f, 0.015f},  // full speed
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Offset);
    TTestField Field;
    TPaddle &Pad = *Field.FPaddles[1];
    ExactErrors(Pad);
    // A ball flying straight along the tube, crossing the paddle's plane at (Offset, 0)
    // from a paddle standing at (0, 1).
    Pad.FPosition = Vec3Make(0, 1, 10);
    Field.FBall->FPosition = Vec3Make(Case.Offset * 0.6f, 1 + Case.Offset * 0.8f, 0);
    Field.FBall->FVelocity = Vec3Make(0, 0, 0.02f);
    Pad.Control(16);
    EXPECT_NEAR(Vec3Length(Pad.FVelocity), Case.Speed, 2e-6f);
    EXPECT_EQ(Pad.FVelocity.z, 0);
    if (Case.Speed > 0) {  // heading for the point
      EXPECT_NEAR(Pad.FVelocity.x * 0.8f, Pad.FVelocity.y * 0.6f, 1e-7f);
      EXPECT_GT(Pad.FVelocity.x, 0);
    }
  }
}

TEST(PaddleControl, PredictsTheBounceOffTheWall) {
  TTestField Field;
  TPaddle &Pad = *Field.FPaddles[1];
  ExactErrors(Pad);
  // Straight on, the ball would cross the paddle's plane at x = 19.4, outside the tube;
  // bounced off the wall at x = 9 it comes back to about x = -1.4.
  Field.FBall->FPosition = Vec3Make(0, 0, 0);
  Field.FBall->FVelocity = Vec3Make(0.04f, 0, 0.02f);
  Pad.Control(16);
  EXPECT_LT(Pad.FVelocity.x, -0.002f);
  EXPECT_GT(Pad.FVelocity.x, -0.015f);
  EXPECT_NEAR(Pad.FVelocity.y, 0, 1e-7f);
}

TEST(PaddleControl, WithoutPredictionMovesOutwardOrStays) {
  struct TCase {
    TVector3 Position;
    TVector3 Velocity;  // expected
  };
  const TCase Cases[] = {
      {{0.5f, 0, 10}, {0, 0, 0}},                    // within 0.6 of the axis: stays
      {{1.0f, 0, 10}, {0.015f * 0.4f / 1.4f, 0, 0}},  // moves away from the axis
      {{0, -4, 10}, {0, -0.015f, 0}},                // full speed beyond 2
  };
  for (const TCase &Case : Cases) {
    TTestField Field;
    TPaddle &Pad = *Field.FPaddles[1];
    ExactErrors(Pad);
    Pad.FPosition = Case.Position;
    Field.FBall->FVelocity = Vec3Make(0.001f, 0, -0.02f);  // moving away from the far paddle
    Pad.Control(16);
    ExpectNear3(Pad.FVelocity, Case.Velocity, 1e-7f);
  }
}

TEST(PaddleControl, KeepsStillForABallFlyingAtItsCentreAndStopsAfterThePoint) {
  TTestField Field;
  TPaddle &Pad = *Field.FPaddles[1];
  ExactErrors(Pad);
  Field.FBall->FVelocity = Vec3Make(0, 0, 0.02f);
  Pad.Control(16);
  ExpectNear3(Pad.FVelocity, Vec3Make(0, 0, 0), 0);

  // A player's paddle keeps the velocity the keys gave it while the point runs...
  TPaddle &Player = *Field.FPaddles[0];
  Player.ComputerControlled = false;
  Player.FVelocity = Vec3Make(0.015f, 0, 0);
  Player.Control(16);
  ExpectNear3(Player.FVelocity, Vec3Make(0.015f, 0, 0), 0);
  // ...and both stop once it is over.
  Field.FRoundState = 1;
  Pad.FVelocity = Vec3Make(0.01f, 0, 0);
  Pad.Control(16);
  Player.Control(16);
  ExpectNear3(Pad.FVelocity, Vec3Make(0, 0, 0), 0);
  ExpectNear3(Player.FVelocity, Vec3Make(0, 0, 0), 0);
}

TEST(PaddleWall, ADrivenPaddleStopsJustInsideAndSlidesAlong) {
  TTestField Field;
  TPaddle &Pad = *Field.FPaddles[0];
  Pad.ComputerControlled = false;
  const float Rho = 10.0f - 2.0f - 0.3f;
  // (With long frames the slide velocity, meant for one ms, runs on for the rest of the
  // frame and the paddle settles less close to the wall.)
  for (float Frame : {1.0f, 16.0f}) {
    SCOPED_TRACE(Frame);
    Pad.FPosition = Vec3Make(0, 0, -10);
    // Straight at the wall (down key) for 2 s: held just inside 7.7.
    for (float T = 0; T < 2000; T += Frame) {
      Pad.FVelocity = Vec3Make(0.015f, 0, 0);
      Field.Frame(Frame, {&Pad});
      ASSERT_LE(std::hypot(Pad.FPosition.x, Pad.FPosition.y), Rho);
    }
    const float Radius = std::hypot(Pad.FPosition.x, Pad.FPosition.y);
    EXPECT_GT(Radius, 0.995f * Rho);
    EXPECT_NEAR(Pad.FPosition.y, 0, 1e-4f);
    // Down and left together: it slides around the wall towards +y.
    for (float T = 0; T < 1000; T += Frame) {
      Pad.FVelocity = Vec3Make(0.015f, 0.015f, 0);
      Field.Frame(Frame, {&Pad});
      ASSERT_LE(std::hypot(Pad.FPosition.x, Pad.FPosition.y), Rho);
    }
    const float Angle = std::atan2(Pad.FPosition.y, Pad.FPosition.x);
    EXPECT_GT(Angle, 0.5f);
    EXPECT_GT(std::hypot(Pad.FPosition.x, Pad.FPosition.y), 0.99f * Rho);
    EXPECT_EQ(Pad.FPosition.z, -10);
  }
}

TEST(PaddleMesh, PuckCountsClosedSurfaceAndOutwardWinding) {
  struct TCase {
    int Index;
    TModelDetail Detail;
    int Vertices, Triangles;
  };
  const TCase Cases[] = {
      {0, mdNormal, 162, 320}, {1, mdNormal, 98, 192}, {0, mdLow, 50, 96}, {1, mdLow, 38, 72},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Index * 10 + Case.Detail);
    TTriangleMesh Mesh;
    TPaddleView::FillMesh(Mesh, Case.Index, Case.Detail, 2.0f, 0.3f);
    EXPECT_EQ(Mesh.FVertices.Count, Case.Vertices);
    EXPECT_EQ(Mesh.FTriangles.Count, Case.Triangles);
    EXPECT_TRUE(Mesh.FVertices.HasTexCoords2);
    for (int e = 0; e < Mesh.FEdges.Count; ++e) ASSERT_EQ(Mesh.FEdges.TriangleLists[e].Count, 2) << "edge " << e;
    for (int t = 0; t < Mesh.FTriangles.Count; ++t) {
      const auto &Tri = Mesh.FTriangles.Vertices[t];
      const TVector3 A = Mesh.FVertices.Vertices[Tri[0]].Position;
      const TVector3 B = Mesh.FVertices.Vertices[Tri[1]].Position;
      const TVector3 C = Mesh.FVertices.Vertices[Tri[2]].Position;
      const TVector3 Normal = Vec3Cross(Vec3Sub(B, A), Vec3Sub(C, A));
      ASSERT_GT(Vec3Dot(Normal, Vec3Add(Vec3Add(A, B), C)), 0) << "triangle " << t;
    }
    // Light-map coordinates are the vertex's own x, y; the texture's rim ring reaches 0.5.
    for (int v = 0; v < Mesh.FVertices.Count; ++v) {
      const TMeshVertex &V = Mesh.FVertices.Vertices[v];
      EXPECT_EQ(Mesh.FVertices.TexCoords2[v].u, V.Position.x);
      EXPECT_EQ(Mesh.FVertices.TexCoords2[v].v, V.Position.y);
      EXPECT_LE(std::hypot(V.TexCoord.u - 0.5f, V.TexCoord.v - 0.5f), 0.5f + 1e-6f);
    }
  }
}

// The lights placed for paddles at their ends, without a texture.
struct TPlacedLights : TLights {
  TPlacedLights() : TLights(TNoTexture{}) { PlaceLights(-10, 10, 10); }
};

TEST(PaddleLight, NearestLightOfItsOwnEnd) {
  TTestField Field;
  const TPlacedLights Lights;
  struct TCase {
    int Paddle;
    TVector3 Position;
    int Light;
  };
  const TCase Cases[] = {
      {0, {3, 5, -10}, 3},        // light 3 at 60 degrees
      {0, {-5, 0, -10}, 4},       // light 4 at 180 degrees
      {0, {2, -6, -10}, 5},       // light 5 at 300 degrees
      {1, {0, -6, 10}, 2},        // light 2 at 270 degrees
      {1, {-6, 3, 10}, 1},        // light 1 at 150 degrees
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Light);
    Field.FPaddles[Case.Paddle]->FPosition = Case.Position;
    EXPECT_EQ(TPaddleView::NearestLight(*Field.FPaddles[Case.Paddle], Lights), Case.Light);
  }
  ExpectNear3(PlacedLightPosition(4, -10, 10, 10), Vec3Make(-9.5f, 0, -11), 1e-5f);
  ExpectNear3(PlacedLightPosition(2, -10, 10, 10), Vec3Make(0, -9.5f, 11), 1e-5f);
}

}  // namespace
