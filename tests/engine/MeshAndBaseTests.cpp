// Triangle-mesh adjacency and storage, the camera, the collision record and the
// moving-object base, without OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/KeltoEngine.h"
#include "engine/TriangleMeshes.h"
#include "sim/Exceptions.h"

namespace {

// Copies only the first Count indices, the part of the list that is in use.
std::vector<int32_t> List(const TIndexList &L) { return std::vector<int32_t>(L.Indices.begin(), L.Indices.begin() + L.Count); }

// A mesh with N vertices placed and nothing else.
void SizeVertices(TTriangleMesh &Mesh, int32_t N) {
  // Gives each vertex flag 1; positions stay as SetCount leaves them.
  Mesh.FVertices.SetCount(N);
  for (int32_t i = 0; i < N; ++i) Mesh.FVertices.Flags[static_cast<size_t>(i)] = 1;
}

// A closed latitude-longitude sphere: one vertex per pole, no repeated seam column.
void BuildClosedSphere(TTriangleMesh &Mesh, int Slices, int Stacks) {
  // Stacks bands give Stacks - 1 rings of Slices vertices plus two poles: 8 x 6 gives 2 + 5 * 8 =
  // 42 vertices.
  const int Rings = Stacks - 1;
  SizeVertices(Mesh, 2 + Rings * Slices);
  const int North = 0, South = 1;
  // Slice % Slices wraps the last column back to the first, which closes the seam without a
  // duplicate column.
  auto V = [&](int Ring, int Slice) { return 2 + Ring * Slices + (Slice % Slices); };
  for (int r = 0; r < Rings; ++r)
    for (int s = 0; s < Slices; ++s) {
      // Ring r sits at polar angle pi * (r + 1) / Stacks, so the rings stop short of both poles;
      // the pole vertices keep whatever positions SetCount gave them, which the topology checks
      // never use.
      const float Phi = static_cast<float>(M_PI) * (r + 1) / Stacks, Theta = 2 * static_cast<float>(M_PI) * s / Slices;
      Mesh.FVertices.Vertices[static_cast<size_t>(V(r, s))].Position = {std::sin(Phi) * std::cos(Theta),
                                                                        std::sin(Phi) * std::sin(Theta), std::cos(Phi)};
    }
  // Two cap triangles per slice plus two per slice between each pair of neighbouring rings make
  // exactly 2 * Slices * Rings triangles, 80 for 8 x 6.
  Mesh.FTriangles.SetCapacity(2 * Slices * Rings);
  for (int s = 0; s < Slices; ++s) {
    Mesh.AddTriangle(North, V(0, s), V(0, s + 1));
    // The south cap lists its ring vertices in the order opposite to the north cap's, so that each
    // shared edge is run in opposite directions by its two triangles.
    Mesh.AddTriangle(South, V(Rings - 1, s + 1), V(Rings - 1, s));
  }
  for (int r = 0; r + 1 < Rings; ++r)
    for (int s = 0; s < Slices; ++s) {
      Mesh.AddTriangle(V(r, s), V(r + 1, s + 1), V(r, s + 1));
      Mesh.AddTriangle(V(r, s), V(r + 1, s), V(r + 1, s + 1));
    }
}

}  // namespace

TEST(TriangleMesh, OppositeTrianglesShareOneEdgeInTheOrderAdded) {
  TTriangleMesh Mesh;
  SizeVertices(Mesh, 4);
  EXPECT_EQ(Mesh.AddTriangle(0, 1, 2), 0);
  // The second triangle reuses edge 0-1 in reverse, so it adds only two new edges: five in all.
  EXPECT_EQ(Mesh.AddTriangle(1, 0, 3), 1);

  ASSERT_EQ(Mesh.FEdges.Count, 5);
  // Edges in creation order, each in the vertex order of the triangle that made it.
  const std::vector<TEdgeIndices> Edges = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 1}};
  const std::vector<std::vector<int32_t>> Users = {{0, 1}, {0}, {0}, {1}, {1}};
  for (size_t e = 0; e < Edges.size(); ++e) {
    EXPECT_EQ(Mesh.FEdges.Vertices[e], Edges[e]) << "edge " << e;
    EXPECT_EQ(List(Mesh.FEdges.TriangleLists[e]), Users[e]) << "edge " << e;
    EXPECT_EQ(Mesh.FEdges.Flags[e], 1);
  }
  EXPECT_EQ(Mesh.FTriangles.Vertices[1], (TTriangleIndices{1, 0, 3}));
  EXPECT_EQ(Mesh.FTriangles.Edges[0], (TTriangleIndices{0, 1, 2}));
  // Triangle 1's edges are 0 (the shared one), then 3 (0-3) and 4 (3-1), in the order its own
  // sides run.
  EXPECT_EQ(Mesh.FTriangles.Edges[1], (TTriangleIndices{0, 3, 4}));
  EXPECT_EQ(Mesh.FTriangles.Flags[1], 1);
  // Each vertex lists the edges that touch it, in the order they were created.
  const std::vector<std::vector<int32_t>> VertexEdges = {{0, 2, 3}, {0, 1, 4}, {1, 2}, {3, 4}};
  for (size_t v = 0; v < VertexEdges.size(); ++v)
    EXPECT_EQ(List(Mesh.FVertices.EdgeLists[v]), VertexEdges[v]) << "vertex " << v;
}

TEST(TriangleMesh, ClosedSphereSharesEveryEdgeBetweenTwoTriangles) {
  for (auto [Slices, Stacks] : {std::pair{3, 2}, std::pair{8, 6}, std::pair{24, 12}}) {
    TTriangleMesh Mesh;
    BuildClosedSphere(Mesh, Slices, Stacks);
    const int32_t V = Mesh.FVertices.Count, E = Mesh.FEdges.Count, F = Mesh.FTriangles.Count;
    // Euler's formula for a closed surface with no holes: V - E + F = 2, which for 3 x 2 is 5 - 9
    // + 6.
    EXPECT_EQ(V - E + F, 2) << Slices << "x" << Stacks;
    EXPECT_EQ(Mesh.FTriangles.Capacity, F) << "the reserved capacity was enough";
    for (int32_t e = 0; e < E; ++e) {
      const TIndexList &Users = Mesh.FEdges.TriangleLists[static_cast<size_t>(e)];
      // On a closed surface every edge lies on exactly two triangles.
      ASSERT_EQ(Users.Count, 2) << "edge " << e;
      // Each user names the edge, and the two run along it in opposite directions.
      const TEdgeIndices Ends = Mesh.FEdges.Vertices[static_cast<size_t>(e)];
      int Forward = 0;
      for (int32_t t : Users.Indices) {
        const TTriangleIndices &Tv = Mesh.FTriangles.Vertices[static_cast<size_t>(t)];
        const TTriangleIndices &Te = Mesh.FTriangles.Edges[static_cast<size_t>(t)];
        bool Found = false;
        for (int k = 0; k < 3; ++k)
          if (Te[k] == e) {
            Found = true;
            // Counts the users whose side k runs from the edge's first end to its second; exactly
            // one may do so, which means the other runs the edge backwards.
            Forward += Tv[k] == Ends[0] && Tv[(k + 1) % 3] == Ends[1];
          }
        EXPECT_TRUE(Found);
      }
      EXPECT_EQ(Forward, 1) << "edge " << e;
    }
    // No vertex of the closed sphere may have fewer than three edges.
    for (int32_t v = 0; v < V; ++v) EXPECT_GE(Mesh.FVertices.EdgeLists[static_cast<size_t>(v)].Count, 3);
  }
}

TEST(TriangleMesh, WithoutAdjacencyKeepsTrianglesAndNoEdges) {
  TTriangleMesh Mesh;
  // With adjacency off, AddTriangle still records the triangles but builds no edges; the result is
  // compared with the same sphere built with adjacency.
  Mesh.FKeepsAdjacency = false;
  BuildClosedSphere(Mesh, 8, 6);
  TTriangleMesh Full;
  BuildClosedSphere(Full, 8, 6);
  ASSERT_EQ(Mesh.FTriangles.Count, Full.FTriangles.Count);
  for (int32_t t = 0; t < Mesh.FTriangles.Count; ++t) {
    EXPECT_EQ(Mesh.FTriangles.Vertices[static_cast<size_t>(t)], Full.FTriangles.Vertices[static_cast<size_t>(t)]);
    // Every edge slot of every triangle holds -1.
    EXPECT_EQ(Mesh.FTriangles.Edges[static_cast<size_t>(t)], (TTriangleIndices{-1, -1, -1}));
    EXPECT_EQ(Mesh.FTriangles.Flags[static_cast<size_t>(t)], 1);
  }
  EXPECT_EQ(Mesh.FEdges.Count, 0);
  for (const TIndexList &Edges : Mesh.FVertices.EdgeLists) EXPECT_EQ(Edges.Count, 0);
  Mesh.Clear();
  EXPECT_FALSE(Mesh.FKeepsAdjacency) << "Clear keeps the choice";
}

TEST(TriangleMesh, StorageGrowsToExactlyTheSizeAskedFor) {
  TTriangleMesh Mesh;
  TMeshVertices &Vs = Mesh.FVertices;
  Vs.SetCount(5);
  EXPECT_EQ(Vs.Count, 5);
  EXPECT_EQ(Vs.Capacity, 5);
  EXPECT_EQ(Vs.Vertices.size(), 5u);
  EXPECT_EQ(Vs.EdgeLists.size(), 5u);
  EXPECT_TRUE(Vs.TexCoords2.empty()) << "no second coordinates unless asked for";
  Vs.Vertices[4].Position = {1, 2, 3};
  // Lowering Count keeps the storage and its data, so Vertices[4] still holds (1, 2, 3).
  Vs.SetCount(2);
  EXPECT_EQ(Vs.Count, 2);
  EXPECT_EQ(Vs.Capacity, 5) << "a smaller count only lowers Count";
  EXPECT_EQ(Vs.Vertices[4].Position.z, 3);
  Vs.HasTexCoords2 = true;
  // Growing the capacity also sizes TexCoords2, because HasTexCoords2 is now set.
  Vs.SetCapacity(7);
  EXPECT_EQ(Vs.Capacity, 7);
  EXPECT_EQ(Vs.TexCoords2.size(), 7u);
  EXPECT_EQ(Vs.Vertices[6].Position.x, 0) << "new entries are zero";
  // Shrinking the capacity below Count pulls Count down with it, here to 1.
  Vs.SetCapacity(1);
  EXPECT_EQ(Vs.Count, 1) << "Count never exceeds Capacity";

  TTriangleMesh M;
  SizeVertices(M, 3);
  M.FTriangles.SetCapacity(2);
  M.AddTriangle(0, 1, 2);
  M.AddTriangle(0, 2, 1);
  EXPECT_EQ(M.FTriangles.Capacity, 2);
  // A third triangle beyond capacity 2 grows the storage by exactly one entry.
  M.AddTriangle(1, 2, 0);
  EXPECT_EQ(M.FTriangles.Capacity, 3) << "one entry more, no growth factor";
  EXPECT_EQ(M.FTriangles.Count, 3);
}

TEST(TriangleMesh, ClearEmptiesEverythingButKeepsTheListName) {
  TTriangleMesh Mesh;
  Mesh.FVertices.HasTexCoords2 = true;
  SizeVertices(Mesh, 3);
  Mesh.AddTriangle(0, 1, 2);
  Mesh.FDisplayList.Reset(42);  // as if compiled (OpenGL is not loaded here)
  Mesh.Clear();
  // Clear resets counts, capacities, adjacency lists and HasTexCoords2, but leaves the display
  // list name.
  EXPECT_EQ(Mesh.FDisplayList, 42u);
  EXPECT_FALSE(Mesh.FVertices.HasTexCoords2);
  for (auto [Count, Capacity] : {std::pair{Mesh.FVertices.Count, Mesh.FVertices.Capacity},
                                 std::pair{Mesh.FTriangles.Count, Mesh.FTriangles.Capacity},
                                 std::pair{Mesh.FEdges.Count, Mesh.FEdges.Capacity}}) {
    EXPECT_EQ(Count, 0);
    EXPECT_EQ(Capacity, 0);
  }
  EXPECT_TRUE(Mesh.FVertices.EdgeLists.empty());
  EXPECT_TRUE(Mesh.FEdges.TriangleLists.empty());
  // Released before the mesh is destroyed, since 42 was never made by OpenGL, which is not loaded
  // here.
  Mesh.FDisplayList.Release();
}

TEST(TriangleMesh, RejectsVertexIndicesOutsideTheMesh) {
  TTriangleMesh Mesh;
  SizeVertices(Mesh, 3);
  Mesh.FVertices.SetCapacity(10);  // room beyond Count does not make an index valid
  // An index one past the last vertex, a negative index, an index inside the capacity but past
  // Count, and INT32_MAX each throw.
  for (auto [A, B, C] : {std::tuple{0, 1, 3}, std::tuple{-1, 1, 2}, std::tuple{0, 9, 1}, std::tuple{0, 1, INT32_MAX}}) {
    EXPECT_THROW(Mesh.AddTriangle(A, B, C), EInvalidOperation);
    // A rejected call adds neither a triangle nor an edge.
    EXPECT_EQ(Mesh.FTriangles.Count, 0);
    EXPECT_EQ(Mesh.FEdges.Count, 0);
  }
}

// --- Camera ----------------------------------------------------------------------------

namespace {

// Compares each component within Tolerance, since the view transform uses float arithmetic.
void ExpectNear(const TVector3 &A, const TVector3 &B, float Tolerance = 1e-5f) {
  EXPECT_NEAR(A.x, B.x, Tolerance);
  EXPECT_NEAR(A.y, B.y, Tolerance);
  EXPECT_NEAR(A.z, B.z, Tolerance);
}

}  // namespace

TEST(Camera, FreshCameraGivesTheIdentity) {
  TCamera Camera;
  const TMatrix4 M = Camera.GetViewMatrix();
  const TMatrix4 I = Mat4Identity();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(M[i], I[i]) << i;
}

TEST(Camera, MapsWorldPointsToEyeCoordinates) {
  const struct {
    TVector3 Position, Right, Up, Back, World, Eye;
  } Cases[] = {
      {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {0, 0, 0}},
      {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 2}, {0, 0, -1}},
      {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 2, 3}, {1, 0, 0}},
      // Looking down -x: world +y is screen up, world -z is screen right.
      {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {-5, 1, -2}, {2, 1, -5}},
  };
  // Eye coordinates are the dot products of World - Position with Right, Up and Back. In the last
  // case World - Position = (-5, 1, -2) gives (2, 1, -5); a negative eye z lies in front of the
  // camera, which looks along -Back.
  for (const auto &C : Cases) {
    TCamera Camera;
    Camera.Position = C.Position;
    Camera.Right = C.Right;
    Camera.Up = C.Up;
    Camera.Back = C.Back;
    TMatrix4 M;
    Camera.GetViewMatrix(M);
    ExpectNear(Vec3TransformAffine(C.World, M), C.Eye);
  }
}

TEST(Camera, StartCameraLooksIntoTheArena) {
  TCamera Camera;
  Camera.Right = {0, -1, 0};
  Camera.Up = {-0.9378986f, 0, -0.3469202f};
  Camera.Back = {0.3469202f, 0, -0.9378986f};
  Camera.Position = {9.8f, 0, -27.27f};
  const TMatrix4 M = Camera.GetViewMatrix();
  // A point one unit along -Back from the camera lands at eye (0, 0, -1), straight ahead; the
  // world origin also ends up in front, at negative eye z.
  ExpectNear(Vec3TransformAffine(Vec3Sub(Camera.Position, Camera.Back), M), {0, 0, -1});
  EXPECT_LT(Vec3TransformAffine({0, 0, 0}, M).z, 0);
}

// --- Base system, collision record, moving objects ------------------------------------

namespace {

// Counts its own destructions through a reference, so the tests can see when a record frees its
// contact.
class TCountedInfo : public TBallCollisionInfo {
 public:
  explicit TCountedInfo(int &Freed) : FFreed(Freed) {}
  ~TCountedInfo() override { ++FFreed; }

 private:
  int &FFreed;
};

}  // namespace

TEST(DetectionInfo, ResetClearsTheResponseAndFreesTheContact) {
  int Freed = 0;
  TVector3 Target{};
  TDetectionInfo Info;
  Info.Time = 37;
  Info.NewVelocity = {1, 2, 3};
  Info.NewSpin = {4, 5, 6};
  Info.VelocityTarget = &Target;
  Info.SpinTarget = &Target;
  Info.HeldVelocityTarget = &Target;
  Info.OnCollision = [](TDetectionInfo &) {};
  Info.SetCollisionInfo(std::make_unique<TCountedInfo>(Freed));
  Info.SetCollisionInfo(std::make_unique<TCountedInfo>(Freed));
  EXPECT_EQ(Freed, 1) << "replacing frees the previous contact";

  // Reset frees the contact, clears all three targets and the callback, and zeroes the new
  // velocity and spin.
  Info.Reset();
  EXPECT_EQ(Freed, 2);
  EXPECT_EQ(Info.CollisionInfo, nullptr);
  EXPECT_EQ(Info.VelocityTarget, nullptr);
  EXPECT_EQ(Info.SpinTarget, nullptr);
  EXPECT_EQ(Info.HeldVelocityTarget, nullptr);
  EXPECT_FALSE(Info.OnCollision);
  EXPECT_EQ(Info.NewVelocity.x + Info.NewVelocity.y + Info.NewVelocity.z, 0);
  EXPECT_EQ(Info.NewSpin.x + Info.NewSpin.y + Info.NewSpin.z, 0);
  EXPECT_EQ(Info.Time, 37) << "Time is not touched";
  // A second Reset, with nothing held, frees nothing more.
  Info.Reset();
  EXPECT_EQ(Freed, 2);

  {
    TDetectionInfo Owner;
    Owner.SetCollisionInfo(std::make_unique<TCountedInfo>(Freed));
  }
  EXPECT_EQ(Freed, 3) << "the record frees its contact";
}

TEST(DetectionInfo, TheResponseGoesToEachTargetSet) {
  TVector3 Velocity{}, Spin{}, Held{};
  TDetectionInfo Info;
  Info.NewVelocity = {1, 2, 3};
  Info.NewSpin = {4, 5, 6};
  Info.NewHeldVelocity = {7, 8, 9};
  Info.ApplyResponse();  // no targets: nothing written
  EXPECT_EQ(Velocity.x + Spin.x + Held.x, 0);
  Info.VelocityTarget = &Velocity;
  Info.SpinTarget = &Spin;
  Info.HeldVelocityTarget = &Held;
  // Each target that is set receives its own value: velocity, spin and held velocity.
  Info.ApplyResponse();
  EXPECT_EQ(Velocity.z, 3);
  EXPECT_EQ(Spin.z, 6);
  EXPECT_EQ(Held.z, 9);
}

TEST(Object3D, OperationsNotOverriddenRaiseTheAbstractError) {
  class TOnlyMoves : public T3DObject {
   public:
    void Move(float DeltaTime) override { FPosition.z += DeltaTime; }
  } Object;
  // A fresh object already owns an empty mesh.
  ASSERT_NE(Object.FMesh, nullptr);
  EXPECT_EQ(Object.FMesh->FTriangles.Count, 0);
  Object.Move(2);
  EXPECT_EQ(Object.FPosition.z, 2);

  TDetectionInfo Info;
  // Each base operation that is not overridden throws EAbstractError with the same message, and so
  // does Move when called through the base.
  const std::pair<const char *, std::function<void()>> Calls[] = {
      {"DetectCollision", [&] { Object.DetectCollision(Info); }},
      {"Control", [&] { Object.Control(1); }},
      {"Render", [&] { Object.Render(); }},
      {"Reset", [&] { Object.Reset(); }},
      {"Move on the base", [&] { Object.T3DObject::Move(1); }},
  };
  for (const auto &[Name, Call] : Calls) {
    try {
      Call();
      ADD_FAILURE() << Name << " did not raise";
    } catch (const EAbstractError &E) {
      EXPECT_STREQ(E.what(), "Abstract Error") << Name;
    }
  }
}

TEST(BasicSystem, OwnsACameraAndKeepsTheCallback) {
  TKeltoCallback Callback;
  TBasicSystem System(&Callback);
  EXPECT_EQ(System.Callback, &Callback);
  ASSERT_NE(System.Camera, nullptr);
  // The owned camera starts with Back = (0, 0, 1), as a fresh TCamera does; both matrices start
  // all zero.
  EXPECT_EQ(System.Camera->Back.z, 1);
  for (float F : System.ProjectionMatrix) EXPECT_EQ(F, 0);
  for (float F : System.ViewMatrix) EXPECT_EQ(F, 0);
  EXPECT_EQ(System.ClassName(), "TBasicSystem");
  // InitGL runs here with no OpenGL loaded; the test only needs it to return without throwing.
  System.InitGL();
}
