// Event objects for the audio player thread and the audio callback, and a wait for any one
// of several events. (The window's events from the system become messages in EventTranslation.cpp.)
//
// An event is signalled or not. An auto-reset event is cleared by the wait that reports it;
// a manual-reset event stays signalled until ResetEvent. SetEvent may be called from any
// thread, including the audio callback: it takes one process-wide mutex for a few
// instructions and never waits for a waiter.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

class TEvent {
 public:
  explicit TEvent(bool ManualReset = false, bool InitialState = false);
  TEvent(const TEvent &) = delete;
  TEvent &operator=(const TEvent &) = delete;
  ~TEvent() = default;

  void SetEvent();
  void ResetEvent();
  // True when signalled, without waiting and without clearing it.
  bool Signaled() const;
  // Waits until signalled (clears an auto-reset event); TimeoutMs < 0 waits forever.
  // False on time-out.
  bool WaitFor(int TimeoutMs = -1);

  bool ManualReset() const { return FManualReset; }

 private:
  friend int WaitForAny(TEvent *const *Events, std::size_t Count, int TimeoutMs);
  const bool FManualReset;
  bool FSignaled;  // guarded by the process-wide event lock
};

// Waits until at least one of the events is signalled and returns the lowest index among
// the signalled ones; an auto-reset event reported is cleared, the others are left as they
// are. TimeoutMs < 0 waits forever; returns -1 on time-out or when Count is 0 and the wait
// has a time-out. There is no limit on the number of events.
int WaitForAny(TEvent *const *Events, std::size_t Count, int TimeoutMs = -1);
inline int WaitForAny(const std::vector<TEvent *> &Events, int TimeoutMs = -1) {
  return WaitForAny(Events.data(), Events.size(), TimeoutMs);
}
inline int WaitForAny(std::initializer_list<TEvent *> Events, int TimeoutMs = -1) {
  return WaitForAny(Events.begin(), Events.size(), TimeoutMs);
}
