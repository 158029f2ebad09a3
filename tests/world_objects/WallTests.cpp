// The arena: tube and ring meshes, the projection of shadow points onto the wall.
#include <cmath>

#include "TestField.h"
#include "world/Walls.h"

namespace {

// Around the tube the detail sets the segments; along it each third is one row of quads,
// since the surface and its texture coordinates are linear there.
TEST(WallMesh, TubeAndRingCountsPerDetail) {
  struct TCase {
    TModelDetail Detail;
    int TubeVertices, TubeTriangles, RingVertices, RingTriangles;
  };
  const TCase Cases[] = {
      {mdLow, 180, 144, 60, 48},
      {mdNormal, 324, 288, 108, 96},
      {mdHigh, 612, 576, 204, 192},
      {mdVeryHigh, 2340, 2304, 780, 768},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Detail);
    TTriangleMesh Tube, Ring;
    TWallView::FillTubeMesh(Tube, Case.Detail, 10, 13);
    TWallView::FillRingMesh(Ring, Case.Detail, 10, 13);
    EXPECT_EQ(Tube.FVertices.Count, Case.TubeVertices);
    EXPECT_EQ(Tube.FTriangles.Count, Case.TubeTriangles);
    EXPECT_TRUE(Tube.FVertices.HasTexCoords2);
    EXPECT_EQ(Ring.FVertices.Count, Case.RingVertices);
    EXPECT_EQ(Ring.FTriangles.Count, Case.RingTriangles);
    EXPECT_FALSE(Ring.FVertices.HasTexCoords2);
  }
}

TEST(WallMesh, TubeFacesTheAxisAndCarriesBothTextureCoordinates) {
  TTriangleMesh Tube;
  TWallView::FillTubeMesh(Tube, mdLow, 10, 13);
  for (int v = 0; v < Tube.FVertices.Count; ++v) {
    const TMeshVertex &V = Tube.FVertices.Vertices[v];
    ASSERT_NEAR(std::hypot(V.Position.x, V.Position.y), 10, 1e-4f);
    ASSERT_LE(std::fabs(V.Position.z), 13 + 1e-5f);
    ASSERT_NEAR(Vec3Dot(V.Normal, V.Position), -10, 1e-4f);  // pointing at the axis
    const TVector2 L = Tube.FVertices.TexCoords2[v];
    ASSERT_GE(L.u, 0);
    ASSERT_LE(L.u, 1);
    ASSERT_NEAR(L.v, (V.Position.z + 13) / 26, 1e-5f);  // the light map covers the tube once
  }
  // The first and last rows reach both ends.
  EXPECT_NEAR(Tube.FVertices.Vertices[0].Position.z, -13, 1e-5f);
  EXPECT_NEAR(Tube.FVertices.Vertices[Tube.FVertices.Count - 1].Position.z, 13, 1e-5f);
  // Every triangle faces the axis (the inside is the front).
  for (int t = 0; t < Tube.FTriangles.Count; ++t) {
    const auto &Tri = Tube.FTriangles.Vertices[t];
    const TVector3 A = Tube.FVertices.Vertices[Tri[0]].Position;
    const TVector3 B = Tube.FVertices.Vertices[Tri[1]].Position;
    const TVector3 C = Tube.FVertices.Vertices[Tri[2]].Position;
    const TVector3 Normal = Vec3Cross(Vec3Sub(B, A), Vec3Sub(C, A));
    ASSERT_LT(Normal.x * (A.x + B.x + C.x) + Normal.y * (A.y + B.y + C.y), 0) << "triangle " << t;
  }
  // The ring faces -z, towards the camera.
  TTriangleMesh Ring;
  TWallView::FillRingMesh(Ring, mdLow, 10, 13);
  for (int t = 0; t < Ring.FTriangles.Count; ++t) {
    const auto &Tri = Ring.FTriangles.Vertices[t];
    const TVector3 A = Ring.FVertices.Vertices[Tri[0]].Position;
    const TVector3 B = Ring.FVertices.Vertices[Tri[1]].Position;
    const TVector3 C = Ring.FVertices.Vertices[Tri[2]].Position;
    ASSERT_LT(Vec3Cross(Vec3Sub(B, A), Vec3Sub(C, A)).z, 0) << "ring triangle " << t;
  }
}

TEST(WallShadow, ProjectOntoWall) {
  struct TCase {
    const char *Name;
    TVector3 Q, L, Expected;
  };
  const TCase Cases[] = {
      {"from the axis", {5, 0, 2}, {0, 0, 2}, {10, 0, 2}},
      {"along the ray", {0, 3, 1}, {0, -3, -1}, {0, 10, 1 + 7.0f / 6 * 2}},
      {"from a light in the wall", {0, 0, 0}, {-9.5f, 0, -11}, {10, 0, 11.0f / 9.5f * 19.5f - 11}},
      {"ray along the axis, ahead", {0.5f, 0, 3}, {0, 0, -11}, {0.5f, 0, 50}},
      {"ray along the axis, behind", {0.2f, 0.2f, -12}, {0, 0, 11}, {0.2f, 0.2f, -50}},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ExpectNear3(TWallView::ProjectOntoWall(Case.Q, Case.L, 10), Case.Expected, 1e-4f);
  }
}

}  // namespace
