#include "sim/Detection.h"

#include <cmath>

namespace {

constexpr float MaxSubStep = 100;    // ms
constexpr int MaxStalledSteps = 16;  // sub-steps in a row at one instant before the frame ends
constexpr double MaxDebt = 0.01;     // ms of rounding a frame's time may carry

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
  double Simulated = 0;  // summed apart: its steps may be far below a float step of it
  int Stalled = 0;  // steps in a row that did not bring the end of the frame nearer
  // Game time simulated beyond what came off Remaining, ms: the rounding of Remaining's
  // subtractions. A fast ball's steps (a bounce every fraction of a microsecond) round off
  // much of their own length, or all of it; once that adds up to a hundredth of a ms, it
  // comes off Remaining, so that the frame simulates its whole length and no more.
  double Debt = 0;
  for (;;) {
    Info.Reset();
    const float Full = Remaining > MaxSubStep ? MaxSubStep : Remaining;
    Info.Time = Full;
    Step(Info);
    const float Next = Remaining - Info.Time;
    if (!(Next < Remaining)) {
      // Beyond about 2^31 ms a whole 100 ms step vanishes in the rounding: stop rather than spin.
      if (Info.Time > 0 && Info.Time == Full && Full == MaxSubStep) break;
      // A contact at this very instant. The answer to it may be another one at the same
      // instant; a world that keeps answering itself ends the frame here instead of never.
      if (!(Info.Time > 0) && ++Stalled >= MaxStalledSteps) break;
    } else {
      Stalled = 0;
    }
    Simulated += Info.Time;
    if (Info.Time > 0) Debt += static_cast<double>(Info.Time) - (static_cast<double>(Remaining) - Next);
    Remaining = Next;
    if (std::fabs(Debt) > MaxDebt) {
      const float Paid = static_cast<float>(static_cast<double>(Remaining) - Debt);
      // Beyond about 2^18 ms the debt vanishes in the rounding of what is left: stop rather than spin.
      if (Paid == Remaining) break;
      Debt -= static_cast<double>(Remaining) - Paid;
      Remaining = Paid;
    }
    if (!(Remaining > 0)) break;
  }
  return static_cast<float>(Simulated);
}
