// The world as a value: a copy is a snapshot, an assignment a restore, and the checksum sees
// all of it. Linked against the simulation alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SimHands.h"
#include "sim/World.h"

namespace {

// Frames of FrameMs with Hands on the near paddle; a decided point is served again after a
// second. Returns the inputs given and the checksum after each frame.
struct TRun {
  std::vector<TFrameInput> Inputs;
  std::vector<uint64_t> Sums;
};
TRun Play(TWorld &World, TSimHands &Hands, float FrameMs, int Frames) {
  TRun Run;
  int Waited = 0;
  for (int Frame = 0; Frame < Frames; ++Frame) {
    TFrameInput Input;
    Input.DeltaTime = FrameMs;
    Input.Paddles[0] = Hands.Steer(World, FrameMs);
    Waited = World.PointRunning() ? 0 : Waited + 1;
    Input.Serve = Waited * FrameMs > 1000;
    World.Frame(Input);
    Run.Inputs.push_back(Input);
    Run.Sums.push_back(World.Checksum());
  }
  return Run;
}

TEST(World, RestoringASnapshotRunsTheSameFramesAgain) {
  struct TCase {
    int32_t Level;
    TSimHand Hand;
    float TimeFactor;
    float FrameMs;
  };
  const TCase Cases[] = {
      {1, TSimHand::Chase, 1, 16},    {1, TSimHand::Computer, 0.5f, 33}, {5, TSimHand::Corner, 3, 5},
      {12, TSimHand::Late, 1, 16},    {20, TSimHand::Jitter, 2, 70},     {30, TSimHand::Wall, 1, 16},
      {45, TSimHand::Chase, 1, 33},   {70, TSimHand::Jitter, 0.5f, 16},  {99, TSimHand::Computer, 1, 16},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(testing::Message() << "level " << Case.Level << ", hand " << static_cast<int>(Case.Hand)
                                    << ", time factor " << Case.TimeFactor);
    TWorld World;
    World.SetLevel(Case.Level);
    World.TimeFactor = Case.TimeFactor;
    World.Random.Seed = static_cast<uint32_t>(Case.Level * 7919);
    World.Restart(false);
    TSimHands Hands(Case.Hand, static_cast<uint32_t>(Case.Level));
    Play(World, Hands, Case.FrameMs, 200);  // somewhere in the middle of play

    const TWorld Snapshot = World;
    ASSERT_EQ(Snapshot.Checksum(), World.Checksum());
    const TRun First = Play(World, Hands, Case.FrameMs, 300);
    EXPECT_NE(World.Checksum(), Snapshot.Checksum()) << "the world moved";

    World = Snapshot;
    ASSERT_EQ(World.Checksum(), Snapshot.Checksum());
    for (size_t Frame = 0; Frame < First.Inputs.size(); ++Frame) {
      World.Frame(First.Inputs[Frame]);
      ASSERT_EQ(World.Checksum(), First.Sums[Frame]) << "frame " << Frame;
    }
  }
}

TEST(World, ACopyGoesItsOwnWay) {
  TWorld Original;
  Original.SetLevel(10);
  Original.Restart(false);
  TWorld Copy = Original;
  const uint64_t Before = Original.Checksum();
  TFrameInput Input;
  Input.DeltaTime = 16;
  Input.Paddles[0] = {true, PaddleSpeed, 0};
  for (int Frame = 0; Frame < 500; ++Frame) Copy.Frame(Input);
  EXPECT_EQ(Original.Checksum(), Before) << "stepping a copy moves nothing of the original";
  EXPECT_NE(Copy.Checksum(), Before);
  // The copy's ball meets the copy's paddles: the original's paddle stands where it stood.
  EXPECT_EQ(Original.Paddles[0].FPosition.y, 0);
}

TEST(World, TheChecksumSeesTheGeneratorTheCameraAndTheSettings) {
  const TWorld Base;
  const auto Changed = [&Base](auto Change) {
    TWorld World = Base;
    Change(World);
    return World.Checksum() != Base.Checksum();
  };
  EXPECT_TRUE(Changed([](TWorld &W) { W.Random.Seed += 1; }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.Camera.Position.z = std::nextafter(W.Camera.Position.z, 0.0f); }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.AutoMoveCamera = false; }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.TimeFactor = 2; }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.EnergyLoss = 0.3f; }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.ErrorSpreadA = 0.5f; }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.PointFrames += 1; }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.Paddles[1].FPositionError.z += 1; }));
  EXPECT_TRUE(Changed([](TWorld &W) { W.Ball.FSpin.x = -W.Ball.FSpin.x; }));
  EXPECT_FALSE(Changed([](TWorld &W) { W.Trail += 1; })) << "the trail is made of checksums";
}

}  // namespace
