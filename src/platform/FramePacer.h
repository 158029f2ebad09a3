// Frame pacing: a steady schedule of frame starts at a chosen rate, kept by sleeping.
//
// Frames are due at fixed steps of 1/rate seconds from the first one, so short sleeps
// and long frames even out; a frame that starts more than one step late starts a new
// schedule from itself instead of rushing to catch up. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>

class TFramePacer {
 public:
  using TClock = std::chrono::steady_clock;

  // Frames per second; 0 (or less) paces nothing. A new rate starts a new schedule.
  void SetRate(int32_t FramesPerSecond);
  int32_t Rate() const { return FRate; }
  // Microseconds until the next frame is due; 0 when it is due or nothing is paced.
  int64_t MicrosecondsToNextFrame() const;
  // Sleeps until the next frame is due; returns at once when it is, or nothing is paced.
  void SleepUntilDue() const;
  // A frame starts now: the next one is due one step after this one was.
  void FrameStarted();
  // Forgets the schedule: the next frame is due at once (after a pause, say).
  void Restart() { FScheduled = false; }

 private:
  int32_t FRate = 0;
  bool FScheduled = false;
  TClock::time_point FNext;  // when the next frame is due; valid while FScheduled
};
