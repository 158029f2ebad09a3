#include "platform/FramePacer.h"

#include <thread>

namespace {

TFramePacer::TClock::duration Step(int32_t Rate) {
  return std::chrono::duration_cast<TFramePacer::TClock::duration>(std::chrono::duration<double>(1.0 / Rate));
}

}  // namespace

void TFramePacer::SetRate(int32_t FramesPerSecond) {
  const int32_t Rate = FramesPerSecond > 0 ? FramesPerSecond : 0;
  if (Rate != FRate) FScheduled = false;
  FRate = Rate;
}

int64_t TFramePacer::MicrosecondsToNextFrame() const {
  if (FRate == 0 || !FScheduled) return 0;
  const auto Left = std::chrono::duration_cast<std::chrono::microseconds>(FNext - TClock::now()).count();
  return Left > 0 ? Left : 0;
}

void TFramePacer::SleepUntilDue() const {
  if (FRate == 0 || !FScheduled) return;
  // An absolute deadline on the monotonic clock: the sleep ends within the kernel's timer
  // slack (about 50 microseconds) after it, however long the thread took to get here.
  std::this_thread::sleep_until(FNext);
}

void TFramePacer::FrameStarted() {
  if (FRate == 0) return;
  const TClock::time_point Now = TClock::now();
  const TClock::duration Period = Step(FRate);
  if (!FScheduled || Now - FNext > Period)
    FNext = Now + Period;
  else
    FNext += Period;
  FScheduled = true;
}
