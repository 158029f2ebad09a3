/*
 * Tests TRandom as a linear congruential generator: each draw sets Seed to Seed * 134775813 + 1
 * modulo 2^32 and derives its result from the new Seed. Uniform returns Seed / 2^32, and Int(N)
 * returns the high 32 bits of Seed * N. Uniform, Int and Gaussian all advance the one Seed, so
 * each expected value is replayed by hand from a known Seed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/NewGeometry.h"

namespace {

// A generator held by the test, from state 0.
class Random : public ::testing::Test {
 protected:
  TRandom R;
};

TEST_F(Random, FirstDrawsFromAFreshState) {
  // From state 0 the first step gives Seed 1, so Uniform returns 1/2^32; the second step gives
  // 134775813 + 1.
  EXPECT_EQ(R.Uniform(), 1.0 / 4294967296.0);
  EXPECT_EQ(R.Seed, 1u);
  EXPECT_EQ(R.Uniform(), (134775813.0 + 1.0) / 4294967296.0);
  EXPECT_EQ(R.Seed, 134775814u);
}

TEST_F(Random, StateStepWrapsModulo2To32) {
  const uint32_t Seeds[] = {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 123456789u};
  for (uint32_t Seed : Seeds) {
    R.Seed = Seed;
    // The product is taken in 64 bits and masked to 32, which reproduces the generator's
    // wraparound.
    const uint32_t Want = static_cast<uint32_t>((static_cast<uint64_t>(Seed) * 134775813u + 1u) & 0xFFFFFFFFu);
    EXPECT_EQ(R.Uniform(), Want / 4294967296.0);
    EXPECT_EQ(R.Seed, Want);
  }
}

TEST_F(Random, RandomIntIsTheHighWordOfTheProduct) {
  struct Case { uint32_t SeedBefore; int N; };
  const Case Cases[] = {{0, 10}, {0xFFFFFFFEu, 10}, {0x7FFFFFFFu, 2147483647}, {42, 1}, {99, 6}, {0x12345678u, 1000}};
  for (const Case &C : Cases) {
    R.Seed = C.SeedBefore;
    const uint64_t S = static_cast<uint32_t>(C.SeedBefore * 134775813u + 1u);
    // The step comes first, then (Seed * N) >> 32; this lies in [0, N) for any N > 0, because Seed
    // < 2^32.
    const int Want = static_cast<int>((S * static_cast<uint64_t>(C.N)) >> 32);
    const int Got = R.Int(C.N);
    EXPECT_EQ(Got, Want);
    EXPECT_GE(Got, 0);
    EXPECT_LT(Got, C.N);
  }
  // The largest state stays below N.
  R.Seed = 0xFFFFFFFEu * 3645876429u;  // the inverse of the multiplier: steps to 0xFFFFFFFF
  // (0xFFFFFFFF * 10) >> 32 is 9, the top of the range.
  EXPECT_EQ(R.Int(10), 9);
  EXPECT_EQ(R.Seed, 0xFFFFFFFFu);
}

TEST_F(Random, RandomIntOfNothingIsZeroButStillDraws) {
  // An N of 0 or less returns 0 but still steps Seed.
  EXPECT_EQ(R.Int(0), 0);
  EXPECT_EQ(R.Seed, 1u);
  EXPECT_EQ(R.Int(-5), 0);
  EXPECT_EQ(R.Seed, 134775814u);
}

TEST_F(Random, UniformAndIntShareOneSequence) {
  R.Uniform();
  const int A = R.Int(1000);
  R.Seed = 0;
  R.Int(7);
  const double U = R.Uniform();
  R.Seed = 0;
  R.Uniform();
  R.Uniform();
  const uint32_t Second = R.Seed;
  EXPECT_EQ(U, Second / 4294967296.0);
  // Each call, Uniform or Int, takes exactly one step, so the second draw from state 0 gives the
  // same Seed whichever function made the first.
  EXPECT_EQ(A, static_cast<int>((static_cast<uint64_t>(Second) * 1000) >> 32));
}

TEST_F(Random, GaussianWithZeroSpreadIsTheMeanAndStillDraws) {
  EXPECT_EQ(R.Gaussian(5, 0), 5.0);
  EXPECT_NE(R.Seed, 0u);
  EXPECT_NE(R.Seed, 1u);  // at least two draws
}

TEST_F(Random, GaussianPolarMethodUsesTheFirstDrawOnly) {
  // Replay the draws by hand: u1 first, u2 second, retry while s >= 1 or s == 0.
  for (uint32_t Start : {0u, 7u, 0xDEADBEEFu, 1234567u}) {
    R.Seed = Start;
    double U1, S;
    do {
      U1 = 2 * R.Uniform() - 1;
      const double U2 = 2 * R.Uniform() - 1;
      S = U1 * U1 + U2 * U2;
    } while (S >= 1 || S == 0);
    const uint32_t After = R.Seed;
    // This is the polar method: only U1 goes into the result and the second normal value is
    // dropped. Pairs are redrawn until 0 < S < 1.
    const double Want = U1 * std::sqrt(-2 * std::log(S) / S) * 3 + 10;
    R.Seed = Start;
    EXPECT_DOUBLE_EQ(R.Gaussian(10, 3), Want);
    EXPECT_EQ(R.Seed, After);
  }
}

TEST_F(Random, GaussianMomentsAreRoughlyRight) {
  double Sum = 0, Sum2 = 0;
  const int Count = 20000;
  for (int I = 0; I < Count; ++I) {
    const double G = R.Gaussian(2, 0.5);
    Sum += G;
    Sum2 += G * G;
  }
  const double Mean = Sum / Count;
  // With 20000 samples of spread 0.5, the standard error of the mean is about 0.0035, so 0.02
  // leaves a wide margin.
  EXPECT_NEAR(Mean, 2, 0.02);
  EXPECT_NEAR(std::sqrt(Sum2 / Count - Mean * Mean), 0.5, 0.02);
}

}  // namespace
