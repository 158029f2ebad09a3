#include "options/KeltoOptions.h"
#include "world/BallView.h"
#include "world/Lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace {

class TBareLights : public TLights {
 public:
  TBareLights() : TLights(TNoTexture{}) {}
};

TEST(LightPlacement, AfterAReset) {
  TBareLights Lights;
  Lights.PlaceLights(-10, 10);
  TVector4 V;
  Lights.GetLight(4, V);
  EXPECT_NEAR(V.x, -9.5f, 1e-5f);
  EXPECT_NEAR(V.y, 0, 1e-5f);
  EXPECT_FLOAT_EQ(V.z, -11);
  EXPECT_FLOAT_EQ(V.w, 1);
  Lights.GetLight(2, V);
  EXPECT_NEAR(V.x, 0, 1e-5f);
  EXPECT_NEAR(V.y, -9.5f, 1e-5f);
  EXPECT_FLOAT_EQ(V.z, 11);
  // Lights 0..2 sit beyond the far paddle, 3..5 beyond the near one.
  for (int I = 0; I < 6; ++I) {
    Lights.GetLight(I, V);
    EXPECT_FLOAT_EQ(V.z, I < 3 ? 11.0f : -11.0f) << I;
    EXPECT_NEAR(std::hypot(V.x, V.y), 9.5f, 1e-5f) << I;
  }
}

TEST(BallShadowVolume, TriangleFacingTheLight) {
  // Counter-clockwise seen from +z: its front faces +z.
  const TVector3 A = Vec3Make(0, 0, 0), B = Vec3Make(1, 0, 0), C = Vec3Make(0, 1, 0);
  EXPECT_TRUE(IsTriangleLit(A, B, C, Vec3Make(0, 0, 5)));
  EXPECT_FALSE(IsTriangleLit(A, B, C, Vec3Make(0, 0, -5)));
  EXPECT_FALSE(IsTriangleLit(A, B, C, Vec3Make(3, 3, 0)));  // in its plane: not strictly in front
}

// The sphere repeats its seam column and its pole vertices, so one place on the ball may
// carry several vertex indices. Silhouette edges are compared by position: an edge along
// the seam or at a pole that shows up once in each direction draws two coincident quads of
// opposite winding, which cancel in the stencil count.
TEST(BallShadowVolume, SilhouetteOfTheBallIsOneLoopNearTheTangentCircle) {
  const std::pair<TModelDetail, float> Cases[] = {{mdLow, 0.75f}, {mdNormal, 0.4f}, {mdVeryHigh, 0.1f}};
  for (const auto &[Detail, Tolerance] : Cases) {
    TTriangleMesh Mesh;
    TBallView::FillMesh(Mesh, Detail, 1.0f);
    std::vector<TEdgeIndices> Silhouette;
    FindSilhouette(Mesh, Vec3Make(10, 0, 0), Silhouette);
    ASSERT_FALSE(Silhouette.empty());

    std::map<std::tuple<long, long, long>, int32_t> PlaceOf;
    auto Place = [&](int32_t V) {
      const TVector3 &P = Mesh.FVertices.Vertices[V].Position;
      const auto Key = std::make_tuple(std::lround(P.x * 1e4), std::lround(P.y * 1e4), std::lround(P.z * 1e4));
      return PlaceOf.emplace(Key, static_cast<int32_t>(PlaceOf.size())).first->second;
    };
    std::multiset<std::pair<int32_t, int32_t>> Edges;
    std::map<int32_t, float> XOf;
    for (const TEdgeIndices &E : Silhouette) {
      const std::pair<int32_t, int32_t> Edge{Place(E[0]), Place(E[1])};
      const auto Opposite = Edges.find({Edge.second, Edge.first});
      if (Opposite != Edges.end())
        Edges.erase(Opposite);
      else
        Edges.insert(Edge);
      XOf[Edge.first] = Mesh.FVertices.Vertices[E[0]].Position.x;
    }
    // Following the remaining edges from any one of them visits all of them: one loop.
    std::map<int32_t, int32_t> NextOf;
    for (const auto &[From, To] : Edges) {
      EXPECT_TRUE(NextOf.emplace(From, To).second) << "branching loop";
      EXPECT_NEAR(XOf[From], 0.1f, Tolerance) << "detail " << int(Detail);
    }
    ASSERT_FALSE(Edges.empty());
    const int32_t Start = Edges.begin()->first;
    size_t Steps = 0;
    int32_t V = Start;
    do {
      ASSERT_TRUE(NextOf.count(V)) << "open chain, detail " << int(Detail);
      V = NextOf[V];
      ++Steps;
    } while (V != Start && Steps <= Edges.size());
    EXPECT_EQ(Steps, Edges.size()) << "detail " << int(Detail);
  }
}

// The silhouette as the definition reads: walk every edge's triangle list, count its lit
// triangles, orient the edge along the lit one.
std::vector<TEdgeIndices> SilhouetteByEdgeLists(const TTriangleMesh &Mesh, const TVector3 &L) {
  const auto &Vertices = Mesh.FVertices.Vertices;
  const auto &Triangles = Mesh.FTriangles.Vertices;
  const auto Lit = [&](int32_t T) {
    const TTriangleIndices &V = Triangles[T];
    const TVector3 N = Vec3Cross(Vec3Sub(Vertices[V[1]].Position, Vertices[V[0]].Position),
                                 Vec3Sub(Vertices[V[2]].Position, Vertices[V[1]].Position));
    return Vec3Dot(N, L) > Vec3Dot(N, Vertices[V[0]].Position);
  };
  std::vector<TEdgeIndices> Result;
  for (int32_t E = 0; E < Mesh.FEdges.Count; ++E) {
    const TEdgeIndices &Ends = Mesh.FEdges.Vertices[E];
    int LitCount = 0;
    bool RunsAToB = false;
    for (const int32_t T : Mesh.FEdges.TriangleLists[E].Indices) {
      if (!Lit(T)) continue;
      ++LitCount;
      const TTriangleIndices &V = Triangles[T];
      for (int C = 0; C < 3; ++C)
        if (V[C] == Ends[0] && V[(C + 1) % 3] == Ends[1]) RunsAToB = true;
    }
    if (LitCount == 1) Result.push_back(RunsAToB ? Ends : TEdgeIndices{Ends[1], Ends[0]});
  }
  return Result;
}

// Vertices 0-4 spread over a bent sheet: triangles 0-2 share edge (0, 1) (three on one
// edge), triangle 3 is degenerate (a repeated vertex), triangle 4 is wound the other way
// round from its neighbour.
void FillIrregularMesh(TTriangleMesh &Mesh) {
  const TVector3 Points[] = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0.2f}, {0.5f, -1, 0.1f}, {0.4f, 0.2f, 1}, {1.5f, 1, 0.5f}};
  Mesh.FVertices.SetCount(6);
  for (int I = 0; I < 6; ++I) Mesh.FVertices.Vertices[I].Position = Points[I];
  Mesh.FTriangles.SetCapacity(6);
  Mesh.AddTriangle(0, 1, 2);
  Mesh.AddTriangle(1, 0, 3);
  Mesh.AddTriangle(0, 1, 4);
  Mesh.AddTriangle(2, 1, 2);
  Mesh.AddTriangle(1, 5, 2);
  Mesh.AddTriangle(2, 5, 4);
}

TEST(BallShadowVolume, SilhouetteMatchesTheEdgeListsEverywhere) {
  std::mt19937 Random(20261214);
  std::uniform_real_distribution<float> Coordinate(-15, 15), Near(-1.2f, 1.2f);
  struct TCase {
    const char *Name;
    std::function<void(TTriangleMesh &)> Fill;
  };
  const TCase Cases[] = {
      {"mdLow", [](TTriangleMesh &M) { TBallView::FillMesh(M, mdLow, 1.0f); }},
      {"mdNormal", [](TTriangleMesh &M) { TBallView::FillMesh(M, mdNormal, 1.0f); }},
      {"mdVeryHigh", [](TTriangleMesh &M) { TBallView::FillMesh(M, mdVeryHigh, 1.0f); }},
      {"irregular", FillIrregularMesh},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTriangleMesh Mesh;
    Case.Fill(Mesh);
    size_t Found = 0;
    std::vector<TEdgeIndices> Silhouette;
    for (int I = 0; I < 200; ++I) {
      // Far lights, lights close to (or inside) the surface, and a vertex itself.
      const TVector3 L = I % 3 == 0   ? Vec3Make(Coordinate(Random), Coordinate(Random), Coordinate(Random))
                         : I % 3 == 1 ? Vec3Make(Near(Random), Near(Random), Near(Random))
                                      : Mesh.FVertices.Vertices[I % Mesh.FVertices.Count].Position;
      FindSilhouette(Mesh, L, Silhouette);
      ASSERT_EQ(Silhouette, SilhouetteByEdgeLists(Mesh, L)) << "light " << L.x << ", " << L.y << ", " << L.z;
      Found += Silhouette.size();
    }
    EXPECT_GT(Found, 0u);
  }
  // Without adjacency there are no edges and so no silhouette.
  TTriangleMesh Bare;
  Bare.FKeepsAdjacency = false;
  FillIrregularMesh(Bare);
  std::vector<TEdgeIndices> Silhouette = {{1, 2}};
  FindSilhouette(Bare, Vec3Make(0, 0, 5), Silhouette);
  EXPECT_TRUE(Silhouette.empty());
}

TEST(BallShadowVolume, LightAtTheCentreCastsNothing) {
  TTriangleMesh Mesh;
  TBallView::FillMesh(Mesh, mdNormal, 1.0f);
  std::vector<TEdgeIndices> Silhouette;
  FindSilhouette(Mesh, Vec3Make(0, 0, 0), Silhouette);
  EXPECT_TRUE(Silhouette.empty());
}

}  // namespace
