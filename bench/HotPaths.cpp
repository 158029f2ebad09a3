// Kelto3DHotPaths: the game's per-sub-step and per-frame CPU work, and the mesh building
// of start-up, timed with Google Benchmark. No window, no OpenGL: the objects run in their
// physics-only form on a playfield of our own, and the meshes are filled but not compiled.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/KeltoEngine.h"
#include "sim/NewGeometry.h"
#include "engine/TriangleMeshes.h"
#include "options/KeltoOptions.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "world/Lights.h"
#include "sim/Paddle.h"
#include "world/ParticleSystems.h"
#include "sim/Playfield.h"
#include "sim/World.h"
#include "world/Walls.h"
#include "world/BallView.h"
#include "world/PaddleView.h"

namespace {

// Arena, ball and both paddles, computer-controlled, in a point that is being played.
// Sounds and sparks go nowhere.
class TBenchField : public TPlayfield {
 public:
  TBenchField() {
    FWall = std::make_unique<TWall>();
    FBall = std::make_unique<TBall>(*this);
    for (int I = 0; I < 2; ++I) {
      FPaddles[I] = std::make_unique<TPaddle>(I, *this);
      FPaddles[I]->ComputerControlled = true;
    }
  }
  TBenchField(const TBenchField &) = delete;
  TBenchField &operator=(const TBenchField &) = delete;

  TWall &Walls() override { return *FWall; }
  TBall &Ball() override { return *FBall; }
  TPaddle &Paddle(int Index) override { return *FPaddles[Index]; }
  uint8_t RoundState() override { return 0; }
  int32_t Level() override { return 1; }
  float ErrorSpreadA() override { return 0.6f; }
  float ErrorSpreadB() override { return 0.4f; }
  TRandom &Random() override { return FRandom; }
  void RoundWon() override {}
  void RoundLost() override {}
  void PlaySound(const std::string &FileName) override {}
  void EmitParticles(const TVector3 &Normal, const TVector3 &Position) override {}
  TVector3 LightPosition(int Index) {
    return PlacedLightPosition(Index, FPaddles[0]->FPosition.z, FPaddles[1]->FPosition.z, FWall->FRadius);
  }

  // The ball off-centre at depth Z, flying towards the far paddle and drifting towards the
  // wall: no contact within 100 ms, so every stepping test runs its full length. The
  // computer sees the ball without error, so each run predicts the same path.
  void PlaceBall(float Z) {
    FBall->FPosition = Vec3Make(3, 2, Z);
    FBall->FVelocity = Vec3Make(0.006f, 0.004f, 0.02f);
    FBall->FSpin = Vec3Make(0.0006f, 0.0012f, 0);
    for (auto &Pad : FPaddles) Pad->FVelocityError = Pad->FPositionError = Vec3Make(1, 1, 1);
  }

  std::unique_ptr<TWall> FWall;
  std::unique_ptr<TBall> FBall;
  std::array<std::unique_ptr<TPaddle>, 2> FPaddles;
  TRandom FRandom;
};

// The ball's collision search for one sub-step of range(0) ms (the wall and the paddle
// rims are searched one millisecond at a time).
void BM_BallDetectCollision(benchmark::State &State) {
  TBenchField Field;
  Field.PlaceBall(-4);
  const float SubStep = static_cast<float>(State.range(0));
  TDetectionInfo Info;
  for (auto _ : State) {
    Info.Reset();
    Info.Time = SubStep;
    Field.Ball().DetectCollision(Info);
    benchmark::DoNotOptimize(Info.Time);
  }
}
BENCHMARK(BM_BallDetectCollision)->ArgName("substep_ms")->Arg(1)->Arg(16)->Arg(100);

// The far paddle's aim for one 16 ms sub-step, the ball at depth range(0) flying towards
// it (the prediction follows the ball to the paddle's plane, bounces included).
void BM_PaddleControl(benchmark::State &State) {
  TBenchField Field;
  Field.PlaceBall(static_cast<float>(State.range(0)));
  TPaddle &Pad = Field.Paddle(1);
  for (auto _ : State) {
    Pad.Control(16);
    benchmark::DoNotOptimize(Pad.FVelocity);
  }
}
BENCHMARK(BM_PaddleControl)->ArgName("ball_z")->Arg(-9)->Arg(0)->Arg(7);

// Heap bytes of the adjacency (edges, per-vertex edge lists, per-edge triangle lists),
// which only the ball's silhouette search reads.
double AdjacencyBytes(const TTriangleMesh &Mesh) {
  auto ListBytes = [](const std::vector<TIndexList> &Lists) {
    double Bytes = static_cast<double>(Lists.capacity() * sizeof(TIndexList));
    for (const TIndexList &List : Lists) Bytes += static_cast<double>(List.Indices.capacity() * sizeof(int32_t));
    return Bytes;
  };
  const TMeshEdges &E = Mesh.FEdges;
  return ListBytes(Mesh.FVertices.EdgeLists) + ListBytes(E.TriangleLists) +
         static_cast<double>(E.Vertices.capacity() * sizeof(TEdgeIndices) + E.Flags.capacity()) +
         static_cast<double>(Mesh.FTriangles.Edges.capacity() * sizeof(TTriangleIndices));
}

void MeshCounters(benchmark::State &State, const TTriangleMesh &Mesh) {
  State.counters["vertices"] = Mesh.FVertices.Count;
  State.counters["triangles"] = Mesh.FTriangles.Count;
  State.counters["edges"] = Mesh.FEdges.Count;
  State.counters["adjacency_kB"] = AdjacencyBytes(Mesh) / 1024;
}

// Mesh building as the objects' constructors do it, display list aside; range(0) is the
// model detail (1 mdNormal, 3 mdVeryHigh). Only the ball keeps its adjacency in the game.
template <class Fill>
void FillMeshBenchmark(benchmark::State &State, Fill FillMesh, bool KeepsAdjacency = false) {
  const auto Detail = static_cast<TModelDetail>(State.range(0));
  for (auto _ : State) {
    auto Mesh = std::make_unique<TTriangleMesh>();
    Mesh->FKeepsAdjacency = KeepsAdjacency;
    FillMesh(*Mesh, Detail);
    benchmark::DoNotOptimize(Mesh->FTriangles.Count);
    State.PauseTiming();  // freeing it is not part of building
    Mesh.reset();
    State.ResumeTiming();
  }
  TTriangleMesh Mesh;
  Mesh.FKeepsAdjacency = KeepsAdjacency;
  FillMesh(Mesh, Detail);
  MeshCounters(State, Mesh);
}

void BM_FillBallMesh(benchmark::State &State) {
  FillMeshBenchmark(
      State, [](TTriangleMesh &Mesh, TModelDetail Detail) { TBallView::FillMesh(Mesh, Detail, 1.0f); }, true);
}
void BM_FillNearPaddleMesh(benchmark::State &State) {
  FillMeshBenchmark(State,
                    [](TTriangleMesh &Mesh, TModelDetail Detail) { TPaddleView::FillMesh(Mesh, 0, Detail, 2.0f, 0.3f); });
}
void BM_FillFarPaddleMesh(benchmark::State &State) {
  FillMeshBenchmark(State,
                    [](TTriangleMesh &Mesh, TModelDetail Detail) { TPaddleView::FillMesh(Mesh, 1, Detail, 2.0f, 0.3f); });
}
void BM_FillTubeMesh(benchmark::State &State) {
  FillMeshBenchmark(State,
                    [](TTriangleMesh &Mesh, TModelDetail Detail) { TWallView::FillTubeMesh(Mesh, Detail, 10.0f, 13.0f); });
}
void BM_FillRingMesh(benchmark::State &State) {
  FillMeshBenchmark(State,
                    [](TTriangleMesh &Mesh, TModelDetail Detail) { TWallView::FillRingMesh(Mesh, Detail, 10.0f, 13.0f); });
}
BENCHMARK(BM_FillBallMesh)->ArgName("detail")->Arg(mdNormal)->Arg(mdVeryHigh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillNearPaddleMesh)->ArgName("detail")->Arg(mdNormal)->Arg(mdVeryHigh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillFarPaddleMesh)->ArgName("detail")->Arg(mdNormal)->Arg(mdVeryHigh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillTubeMesh)->ArgName("detail")->Arg(mdNormal)->Arg(mdVeryHigh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRingMesh)->ArgName("detail")->Arg(mdNormal)->Arg(mdVeryHigh)->Unit(benchmark::kMicrosecond);

// The CPU side of one stencil shadow volume: the light brought into the ball's frame and
// the ball's silhouette searched from it. The frame draws each light's volume in two
// passes and searches the silhouette in each.
void BM_FindSilhouette(benchmark::State &State) {
  TBenchField Field;
  Field.PlaceBall(-4);
  TTriangleMesh Mesh;
  TBallView::FillMesh(Mesh, static_cast<TModelDetail>(State.range(0)), 1.0f);
  const TBall &Ball = Field.Ball();
  const TVector3 LightPos = Field.LightPosition(4);
  std::vector<TEdgeIndices> Silhouette;
  for (auto _ : State) {
    TMatrix4 Inverse = Ball.FOrientation;
    Mat4Transpose(Inverse);
    const TVector3 L = Vec3TransformAffine(Vec3Sub(LightPos, Ball.FPosition), Inverse);
    FindSilhouette(Mesh, L, Silhouette);
    benchmark::DoNotOptimize(Silhouette.data());
  }
  State.counters["silhouette_edges"] = static_cast<double>(Silhouette.size());
}
BENCHMARK(BM_FindSilhouette)->ArgName("detail")->Arg(mdNormal)->Arg(mdVeryHigh);

// A spark system without a texture.
class TBenchSparks : public TParticleSystem {
 public:
  TBenchSparks() : TParticleSystem(TNoTexture{}) {}
};

// One burst of 100 sparks into a pool whose slots are free again (as between contacts in
// play); releasing them afterwards is not timed.
void BM_EmitParticles(benchmark::State &State) {
  TBenchSparks Sparks;
  TParticleTuning Tuning;
  Tuning.NewParticles = static_cast<int32_t>(State.range(0));
  const TVector3 Normal = Vec3Make(0, 0, 1);
  const TVector3 Position = Vec3Make(3, 2, 8.7f);
  TParticleList &Pool = Sparks.Particles();
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    Sparks.EmitParticles(Normal, Position, Tuning);
    const auto End = std::chrono::steady_clock::now();
    State.SetIterationTime(std::chrono::duration<double>(End - Start).count());
    for (int32_t I = 0; I < Pool.Count; ++I)
      if (Pool.Items[I].Next == -1) Pool.Release(I);
  }
}
BENCHMARK(BM_EmitParticles)->ArgName("sparks")->Arg(100)->UseManualTime();

// What --check does with a point: the world alone (no window, driver or sound) stepping
// frames of 16 ms. The counter game_s_per_s is game time simulated a second of real time on
// one core; the demo plays both ends at the level given.
void BM_WorldFramesAlone(benchmark::State &State) {
  TWorld World;
  World.SetLevel(static_cast<int32_t>(State.range(0)));
  World.Restart(true);
  TFrameInput Input;
  Input.DeltaTime = 16;
  double GameMs = 0;
  for (auto _ : State) {
    World.Frame(Input);
    GameMs += Input.DeltaTime;
  }
  State.counters["game_s_per_s"] = benchmark::Counter(GameMs / 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldFramesAlone)->ArgName("level")->Arg(1)->Arg(30)->Arg(60)->Arg(99);

// Counts what a world tells of its frames: sub-steps and decided points (the demo's too).
class TCountingEvents : public TWorldEvents {
 public:
  void SubStepSimulated(float) override { ++SubSteps; }
  void PointEnding(bool) override { ++Points; }
  double SubSteps = 0, Points = 0;
};

// A second of game time at level range(0), the demo playing both ends, in frames of 16 ms
// through the world's frame (detection, swept contacts, movement, aim, the contacts'
// answers, the camera). The time of one iteration is the processor time a game second
// costs; counters: sub-steps and points per game second, and the share of the frames' game
// time simulated (100 % unless a frame dropped some).
void BM_GameSecond(benchmark::State &State) {
  TWorld World;
  TCountingEvents Events;
  World.Events = &Events;
  World.SetLevel(static_cast<int32_t>(State.range(0)));
  World.Random.Seed = 12345;
  World.Restart(true);
  Events.Points = 0;
  TFrameInput Input;
  Input.DeltaTime = 16;
  constexpr int Frames = 62;  // 0.992 s
  double Simulated = 0, Asked = 0;
  for (auto _ : State) {
    for (int Frame = 0; Frame < Frames; ++Frame) {
      Simulated += World.Frame(Input);
      Asked += Input.DeltaTime;
    }
  }
  const double Seconds = Asked / 1000;
  State.counters["substeps_per_s"] = Events.SubSteps / Seconds;
  State.counters["points_per_s"] = Events.Points / Seconds;
  State.counters["simulated_pct"] = 100 * Simulated / Asked;
}
BENCHMARK(BM_GameSecond)->ArgName("level")->Arg(1)->Arg(30)->Arg(60)->Arg(99)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
