#include "platform/AudioEvents.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// One lock and one condition for every event of the process: a wait for any of several
// events then needs no registration with each of them. Waiters are few (the audio player
// thread, tests), so waking all of them on every signal costs nothing worth a finer scheme.
std::mutex &EventLock() {
  static std::mutex Lock;
  return Lock;
}

std::condition_variable &EventSignal() {
  static std::condition_variable Signal;
  return Signal;
}

}  // namespace

TEvent::TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState) {}

void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> Guard(EventLock());
    FSignaled = true;
  }
  EventSignal().notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> Guard(EventLock());
  FSignaled = false;
}

bool TEvent::Signaled() const {
  std::lock_guard<std::mutex> Guard(EventLock());
  return FSignaled;
}

bool TEvent::WaitFor(int TimeoutMs) {
  TEvent *Self = this;
  return WaitForAny(&Self, 1, TimeoutMs) == 0;
}

int WaitForAny(TEvent *const *Events, std::size_t Count, int TimeoutMs) {
  auto FirstSignaled = [&]() -> int {
    for (std::size_t I = 0; I < Count; ++I) {
      if (Events[I]->FSignaled) {
        if (!Events[I]->FManualReset) Events[I]->FSignaled = false;
        return static_cast<int>(I);
      }
    }
    return -1;
  };
  std::unique_lock<std::mutex> Guard(EventLock());
  if (TimeoutMs < 0) {
    for (;;) {
      int Index = FirstSignaled();
      if (Index >= 0) return Index;
      EventSignal().wait(Guard);
    }
  }
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    int Index = FirstSignaled();
    if (Index >= 0) return Index;
    if (EventSignal().wait_until(Guard, Deadline) == std::cv_status::timeout) return FirstSignaled();
  }
}
