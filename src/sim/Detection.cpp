#include "sim/Detection.h"

namespace {

constexpr float MaxSubStep = 100;    // ms
constexpr int MaxStalledSteps = 16;  // sub-steps in a row at one instant before the frame ends
constexpr int MaxSubSteps = 2000;    // sub-steps a frame

}  // namespace

void TDetectionInfo::Reset() {
  NewVelocity = {0, 0, 0};
  NewSpin = {0, 0, 0};
  VelocityTarget = nullptr;
  SpinTarget = nullptr;
  HeldVelocityTarget = nullptr;
  NewHeldVelocity = {0, 0, 0};
  OnCollision = nullptr;
  SetCollisionInfo(nullptr);
}

void TDetectionInfo::ApplyResponse() {
  if (VelocityTarget != nullptr) *VelocityTarget = NewVelocity;
  if (SpinTarget != nullptr) *SpinTarget = NewSpin;
  if (HeldVelocityTarget != nullptr) *HeldVelocityTarget = NewHeldVelocity;
}

float RunSubSteps(float Remaining, TDetectionInfo &Info, const std::function<void(TDetectionInfo &Info)> &Step) {
  float Simulated = 0;
  int Stalled = 0;  // steps in a row that did not bring the end of the frame nearer
  for (int Steps = 1;; ++Steps) {
    Info.Reset();
    const float Full = Remaining > MaxSubStep ? MaxSubStep : Remaining;
    Info.Time = Full;
    Step(Info);
    const float Next = Remaining - Info.Time;
    if (!(Next < Remaining)) {
      // Beyond about 2^31 ms a whole 100 ms step vanishes in the rounding: stop rather than spin.
      if (Info.Time > 0 && Info.Time == Full) break;
      // A contact at this very instant (or too soon after it to count). The answer to it
      // may be another one at the same instant; a world that keeps answering itself ends
      // the frame here instead of never.
      if (++Stalled >= MaxStalledSteps) break;
    } else {
      Stalled = 0;
    }
    Simulated += Info.Time;
    Remaining = Next;
    if (!(Remaining > 0)) break;
    // A ball crossing the arena in a fraction of a millisecond (the highest levels) bounces
    // thousands of times a frame: past the budget the rest of the frame is dropped.
    if (Steps >= MaxSubSteps) break;
  }
  return Simulated;
}
