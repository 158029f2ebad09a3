/*
 * Checks TEvent and WaitForAny: zero-timeout polling, auto- versus manual-reset behaviour, initial
 * state, and an endless wait woken from another thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/AudioEvents.h"

TEST(Events, WaitForAnyReportsLowestSignalledAndClearsOnlyIt) {
  TEvent A, B, C(true), D;
  B.SetEvent();
  C.SetEvent();
  D.SetEvent();
  // C is manual-reset: it stays signalled after being reported.
  struct TCase {
    int Expected;
  } Cases[] = {{1}, {2}, {2}};
  // With B, C and D set, B (index 1) is reported and cleared first; C (2) is then reported twice,
  // because reporting it does not clear it.
  for (const TCase &Case : Cases) EXPECT_EQ(WaitForAny({&A, &B, &C, &D}, 0), Case.Expected);
  C.ResetEvent();
  // Once C is reset, only D (3) is left; taking it clears it, so the next zero-timeout poll
  // returns -1.
  EXPECT_EQ(WaitForAny({&A, &B, &C, &D}, 0), 3);
  EXPECT_EQ(WaitForAny({&A, &B, &C, &D}, 0), -1);
  EXPECT_FALSE(D.Signaled());
}

TEST(Events, InitialStateAndResetAndSingleWait) {
  // The second argument starts the event signalled; WaitFor(0) then consumes the signal of the
  // auto-reset one but not of the manual one.
  TEvent Set(false, true), Manual(true, true);
  EXPECT_TRUE(Set.WaitFor(0));
  EXPECT_FALSE(Set.WaitFor(0));
  EXPECT_TRUE(Manual.WaitFor(0));
  EXPECT_TRUE(Manual.WaitFor(0));
  Manual.ResetEvent();
  EXPECT_FALSE(Manual.WaitFor(0));
}

TEST(Events, SignalFromAnotherThreadWakesAnEndlessWait) {
  TEvent A, B;
  std::thread Signaller([&] { B.SetEvent(); });
  EXPECT_EQ(WaitForAny({&A, &B}), 1);
  Signaller.join();
}
