// The ball: start speeds, movement along the tube, the round's end, wall and paddle contacts.
#include <cmath>

#include "TestField.h"
#include "world/BallView.h"
#include "sim/NewGeometry.h"

namespace {

// A field where the paddles are parked far from the ball's path (they never touch it).
struct TBallOnly : TTestField {
  TBallOnly() {
    FPaddles[0]->FPosition = Vec3Make(0, 0, -1000);
    FPaddles[1]->FPosition = Vec3Make(0, 0, 1000);
    FBall->FSpin = Vec3Make(0, 0, 0);
  }
};

TEST(BallReset, StartsAtTheOriginTowardsThePlayerFasterPerLevel) {
  struct TCase {
    int32_t Level;
    float Vz;
  };
  for (const TCase &Case : {TCase{1, -0.02f}, TCase{2, -0.025f}, TCase{3, -0.03125f}}) {
    SCOPED_TRACE(Case.Level);
    TTestField Field(Case.Level);
    Field.FBall->FPosition = Vec3Make(3, 4, 5);
    Field.FBall->Reset();
    ExpectNear3(Field.FBall->FPosition, Vec3Make(0, 0, 0), 0);
    ExpectNear3(Field.FBall->FVelocity, Vec3Make(0, 0, Case.Vz), 1e-7f);
    ExpectNear3(Field.FBall->FSpin, Vec3Make(0.0006f, 0.0012f, 0), 0);
    EXPECT_EQ(Field.FBall->FOrientation, Mat4Identity());
  }
}

TEST(BallMove, VelocityAlongTheTubeCreepsTowards002) {
  struct TCase {
    float Vz;
    float Expected;  // after 30 s of 16 ms steps (tolerance below)
    float Tolerance;
  };
  // Time constant about 10 s: after 30 s 1 - e^-3 of the gap is closed.
  const TCase Cases[] = {
      {-0.01f, -0.01950f, 0.0002f},  // speeds up towards -0.02
      {0.0f, 0.01900f, 0.0002f},     // standing still along z: leaves towards +z
      {0.01f, 0.01950f, 0.0002f},
      {-0.03f, -0.03f, 0},  // faster than 0.02: never slowed
      {0.05f, 0.05f, 0},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Vz);
    TBallOnly Field;
    Field.FRoundState = 1;  // no round end checks
    Field.FBall->FVelocity = Vec3Make(0.001f, -0.002f, Case.Vz);
    for (int i = 0; i < 30000 / 16; ++i) Field.FBall->Move(16);
    EXPECT_NEAR(Field.FBall->FVelocity.z, Case.Expected, Case.Tolerance);
    EXPECT_EQ(Field.FBall->FVelocity.x, 0.001f);
    EXPECT_EQ(Field.FBall->FVelocity.y, -0.002f);
  }
}

TEST(BallMove, SpinTurnsTheOrientationByItsAngularSpeedTimesTime) {
  TBallOnly Field;
  Field.FRoundState = 1;
  Field.FBall->FSpin = Vec3Make(0, 0, 0.001f);  // 0.001 rad per ms about z
  Field.FBall->Move(0);
  EXPECT_EQ(Field.FBall->FOrientation, Mat4Identity());
  for (int i = 0; i < 100; ++i) Field.FBall->Move(5);  // 0.5 rad in all
  // Right-handed about the spin: +x turns towards +y.
  const TVector3 X = Vec3TransformAffine(Vec3Make(1, 0, 0), Field.FBall->FOrientation);
  ExpectNear3(X, Vec3Make(std::cos(0.5f), std::sin(0.5f), 0), 1e-4f);
}

TEST(BallMove, TheRoundEndsOnceWhenTheCentrePassesTwelve) {
  struct TCase {
    float StartZ;
    float Vz;
    int Won;
    int Lost;
    int EndStep;  // 1 ms step at which the state changes
  };
  const TCase Cases[] = {
      {11.0f, 0.03f, 1, 0, 34},    // z = 12.02 after 34 ms: the front is beyond 13
      {-11.0f, -0.03f, 0, 1, 34},  // and the near end
      {0.0f, 0.07f, 1, 0, 172},    // 11.97 after 171 ms, 12.04 after 172
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.StartZ);
    TBallOnly Field;
    Field.FBall->FPosition = Vec3Make(0, 0, Case.StartZ);
    Field.FBall->FVelocity = Vec3Make(0, 0, Case.Vz);
    int EndedAt = -1;
    for (int Step = 1; Step <= 2000; ++Step) {
      Field.FBall->Move(1);
      if (EndedAt < 0 && Field.FRoundState != 0) EndedAt = Step;
    }
    EXPECT_EQ(Field.WonCalls, Case.Won);
    EXPECT_EQ(Field.LostCalls, Case.Lost);
    EXPECT_EQ(EndedAt, Case.EndStep);
  }
}

TEST(CylinderCrossing, FindsTheLastSampleBeforeTheCrossing) {
  struct TCase {
    const char *Name;
    TVector3 P, V;
    float T;
    bool Found;
    float ExpectedT;
    TVector3 ExpectedN;
  };
  const TCase Cases[] = {
      {"inside out", {8, 0, 0}, {0.25f, 0, 0}, 100, true, 3, {-1, 0, 0}},
      {"along y", {0, 6, 0}, {0, 1, 0}, 100, true, 2, {0, -1, 0}},
      {"outside in", {10, 0, 0}, {-0.25f, 0, 0}, 100, true, 4, {1, 0, 0}},
      {"first millisecond", {8.9f, 0, 0}, {0.2f, 0, 0}, 100, true, 0, {-1, 0, 0}},
      {"beyond the end", {8, 0, 12.5f}, {0.25f, 0, 0.25f}, 100, false, 100, {}},
      {"not within T", {8, 0, 0}, {0.25f, 0, 0}, 3, false, 3, {}},
      {"along the axis", {0, 0, -12}, {0, 0, 0.02f}, 100, false, 100, {}},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    float T = Case.T;
    TVector3 N{7, 7, 7};
    EXPECT_EQ(CylinderCrossing(Case.P, Case.V, T, N, 13, 9), Case.Found);
    EXPECT_EQ(T, Case.ExpectedT);
    if (Case.Found) ExpectNear3(N, Case.ExpectedN, 1e-6f);
  }
}

TEST(BallWallHit, ReversesTheRadialPartAndTradesTangentialSpeedForSpin) {
  struct TCase {
    const char *Name;
    TVector3 V;
  };
  const TCase Cases[] = {
      {"tangential part along z", {0.25f, 0, 0.02f}},
      {"tangential part along y and z", {0.25f, 0.01f, -0.03f}},
      {"purely radial", {0.25f, 0, 0}},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TBallOnly Field;
    Field.FBall->FPosition = Vec3Make(8, 0, 0);
    Field.FBall->FVelocity = Case.V;
    TDetectionInfo Info;
    Info.Time = 100;
    Field.FBall->DetectCollision(Info);
    // Sample 4 (x = 9) is the first beyond radius 9: the ball stops at sample 3.
    EXPECT_EQ(Info.Time, 3);
    ASSERT_EQ(Info.VelocityTarget, &Field.FBall->FVelocity);
    ASSERT_EQ(Info.SpinTarget, &Field.FBall->FSpin);
    TVector3 N = Vec3Make(-(8 + 4 * Case.V.x), -4 * Case.V.y, 0);
    Vec3Normalize(N);
    const TVector3 Vn = Vec3Scale(N, Vec3Dot(N, Case.V));
    const TVector3 Vt = Vec3Sub(Case.V, Vn);
    ExpectNear3(Info.NewVelocity, Vec3Add(Vec3Negate(Vn), Vec3Scale(Vt, 0.9f)), 1e-7f);
    ExpectNear3(Info.NewSpin, Vec3Scale(Vec3Cross(N, Vt), 0.25f), 1e-7f);
    ASSERT_NE(Info.CollisionInfo, nullptr);
    ExpectNear3(Info.CollisionInfo->Normal, N, 0);
    ExpectNear3(Info.CollisionInfo->Position, Vec3Sub(Vec3Make(8, 0, 0), N), 1e-6f);
    if (Case.V.y == 0) {
      ExpectNear3(Info.NewVelocity, Vec3Make(-0.25f, 0, 0.9f * Case.V.z), 1e-7f);
      ExpectNear3(Info.NewSpin, Vec3Make(0, 0.25f * Case.V.z, 0), 1e-7f);
    }

    ASSERT_TRUE(Info.OnCollision);
    Info.OnCollision(Info);
    ASSERT_EQ(Field.Sounds.size(), 1u);
    EXPECT_EQ(Field.Sounds[0], "Data\\CollisionWall.mp3");
    ASSERT_EQ(Field.Sparks.size(), 1u);
    ExpectNear3(Field.Sparks[0].Normal, N, 0);
  }
}

TEST(BallPaddleHit, FaceHitAtTheCentreOfARestingPaddleReturnsStraight) {
  struct TCase {
    int Paddle;
    float StartZ;
    float Vz;
    float ExpectedT;
  };
  // Face at z = -10 + 0.3 (+ radius 1) for paddle 0, 10 - 0.3 (- 1) for paddle 1.
  for (const TCase &Case : {TCase{0, -8, -0.02f, 35}, TCase{1, 8.2f, 0.02f, 25}}) {
    SCOPED_TRACE(Case.Paddle);
    TTestField Field;
    Field.FRandom.Seed = 12345;  // not the state the paddles drew their factors from
    Field.FBall->FSpin = Vec3Make(0, 0, 0);
    Field.FBall->FPosition = Vec3Make(0, 0, Case.StartZ);
    Field.FBall->FVelocity = Vec3Make(0, 0, Case.Vz);
    TDetectionInfo Info;
    Info.Time = 100;
    Field.FBall->DetectCollision(Info);
    EXPECT_NEAR(Info.Time, Case.ExpectedT, 1e-3f);
    ExpectNear3(Info.NewVelocity, Vec3Make(0, 0, -Case.Vz), 1e-9f);
    ExpectNear3(Info.NewSpin, Vec3Make(0, 0, 0), 1e-9f);

    const TVector3 Errors = Field.FPaddles[1]->FVelocityError;
    ASSERT_TRUE(Info.OnCollision);
    Info.OnCollision(Info);
    ASSERT_EQ(Field.Sounds.size(), 1u);
    EXPECT_EQ(Field.Sounds[0], "Data\\CollisionPaddle.mp3");
    EXPECT_EQ(Field.Sparks.size(), 1u);
    EXPECT_NE(Field.FPaddles[1]->FVelocityError.x, Errors.x);  // aiming errors redrawn
  }
}

TEST(BallPaddleHit, SpinningPaddleGivesOffCentreHitsSideSpin) {
  TTestField Field;
  Field.FBall->FSpin = Vec3Make(0, 0, 0);
  Field.FBall->FPosition = Vec3Make(1, 0, -8);
  Field.FBall->FVelocity = Vec3Make(0, 0, -0.02f);
  TDetectionInfo Info;
  Info.Time = 100;
  Field.FBall->DetectCollision(Info);
  // Surface velocity at (1, 0): 0.002 * (0, 1, 0); friction drags the ball along +y and spins it.
  EXPECT_NEAR(Info.NewVelocity.z, 0.02f, 1e-7f);
  EXPECT_GT(Info.NewVelocity.y, 0);
  EXPECT_LT(Info.NewVelocity.y, 0.002f);
  EXPECT_GT(Vec3Length(Info.NewSpin), 0);
}

TEST(BallPaddleHit, RimCatchesABallPassingBesideThePaddle) {
  struct TCase {
    float Offset;  // distance of the ball's path from the paddle's axis
    bool Rim;      // caught by the rim (false: by the face, or not at all)
    bool Face;
  };
  const TCase Cases[] = {
      {1.0f, false, true}, {2.1f, true, false}, {2.5f, true, false},
      {3.2f, true, false}, {3.4f, false, false},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Offset);
    TTestField Field;
    Field.FBall->FSpin = Vec3Make(0, 0, 0);
    Field.FBall->FPosition = Vec3Make(Case.Offset, 0, -6);
    Field.FBall->FVelocity = Vec3Make(0, 0, -0.047f);
    TDetectionInfo Info;
    Info.Time = 100;
    Field.FBall->DetectCollision(Info);
    if (!Case.Rim && !Case.Face) {
      EXPECT_EQ(Info.Time, 100);
      EXPECT_FALSE(Info.OnCollision);
      continue;
    }
    ASSERT_TRUE(Info.OnCollision);
    ASSERT_NE(Info.CollisionInfo, nullptr);
    // The contact direction recorded for the sparks is N - S, with S the paddle's surface
    // velocity: recover N and check the normal part of the velocity was reversed.
    const TVector3 Contact = Vec3Sub(Field.FBall->FPosition, Info.CollisionInfo->Position);  // = N
    const TVector3 N = Contact;
    EXPECT_NEAR(Vec3Length(N), 1, 1e-5f);
    const TVector3 S = Vec3Sub(N, Info.CollisionInfo->Normal);
    EXPECT_NEAR(Vec3Dot(Vec3Sub(Info.NewVelocity, S), N), -Vec3Dot(Vec3Sub(Field.FBall->FVelocity, S), N), 1e-6f);
    if (Case.Face) {
      ExpectNear3(N, Vec3Make(0, 0, 1), 0);
    } else {
      EXPECT_GT(N.x, 0);  // deflected away from the paddle's axis
      EXPECT_GT(N.z, 0);
      EXPECT_GT(Info.NewVelocity.x, 0);
      // The sample stopped at is the last one before the torus of tube radius 1.3.
      const TVector3 Next = Vec3Add(Field.FBall->FPosition, Vec3Scale(Field.FBall->FVelocity, Info.Time + 1));
      const float d = Next.x - 2;
      EXPECT_LE(d * d + (Next.z + 10) * (Next.z + 10), 1.69f);
      const TVector3 At = Vec3Add(Field.FBall->FPosition, Vec3Scale(Field.FBall->FVelocity, Info.Time));
      const float d0 = At.x - 2;
      EXPECT_GT(d0 * d0 + (At.z + 10) * (At.z + 10), 1.69f);
    }
  }
}

TEST(RimTest, IgnoresAPointMovingAwayFromThePlane) {
  float T = 100;
  TVector3 N{};
  EXPECT_FALSE(RimTest(Vec3Make(2.5f, 0, 0.5f), Vec3Make(0, 0, 0.1f), T, N, 1.3f, 2));
  EXPECT_TRUE(RimTest(Vec3Make(2.5f, 0, 0.5f), Vec3Make(0, 0, -0.1f), T, N, 1.3f, 2));
  EXPECT_EQ(T, 0);
}

TEST(BallMesh, SphereCountsAndOutwardWinding) {
  struct TCase {
    TModelDetail Detail;
    int Vertices, Triangles;
  };
  for (const TCase &Case : {TCase{mdLow, 5 * 9, 2 * 8 * 3}, TCase{mdNormal, 9 * 17, 2 * 16 * 7}}) {
    SCOPED_TRACE(Case.Detail);
    TTriangleMesh Mesh;
    TBallView::FillMesh(Mesh, Case.Detail, 1);
    EXPECT_EQ(Mesh.FVertices.Count, Case.Vertices);
    EXPECT_EQ(Mesh.FTriangles.Count, Case.Triangles);
    // Outward winding: every triangle's normal points away from the centre.
    for (int t = 0; t < Mesh.FTriangles.Count; ++t) {
      const auto &Tri = Mesh.FTriangles.Vertices[t];
      const TVector3 A = Mesh.FVertices.Vertices[Tri[0]].Position;
      const TVector3 B = Mesh.FVertices.Vertices[Tri[1]].Position;
      const TVector3 C = Mesh.FVertices.Vertices[Tri[2]].Position;
      const TVector3 Normal = Vec3Cross(Vec3Sub(B, A), Vec3Sub(C, A));
      ASSERT_GT(Vec3Dot(Normal, Vec3Add(Vec3Add(A, B), C)), 0) << "triangle " << t;
    }
  }
}

}  // namespace
