// Scalar helpers and the game's pseudo-random generator.
//
// A generator is a 32-bit state held by whoever draws from it (TRandom), 0 unless seeded, so
// a holder that meets the same events draws the same numbers. Pure functions; any thread.
#pragma once

#include <cstdint>

// Cosine and sine of X radians. Raise EMathError when |X| > 2^63 (NaN passes through).
float Cos(float X);
float Sin(float X);
// |X|^|Y| with the sign of X, inverted when Y < 0: SignedPower(-2, 2) = -4,
// SignedPower(2, -1) = 0.5. Y = 0 gives 1 (also for X = 0); otherwise X = 0 gives 0.
float SignedPower(float X, float Y);
// A when A >= B, otherwise B (so Max(x, x) is its first argument, and a NaN A yields B).
float Max(float A, float B);
// X - Y * ceil(X / Y); for Y > 0 the result lies in (-Y, 0]. CeilMod(370, 360) = -350.
float CeilMod(float X, float Y);
// True for a quiet or signalling NaN; infinities are not NaN.
bool IsNaN(double D);

// A pseudo-random generator held by value: a copy draws what the original would. The world
// owns one (its draws decide play), the sparks another, the music order a third; none of them
// ever steps another's. Each draw first steps Seed: S := S * 134775813 + 1 (mod 2^32).
struct TRandom {
  uint32_t Seed = 0;

  // S / 2^32 of the stepped state, in [0, 1).
  double Uniform();
  // Integer part of S * N / 2^32 of the stepped state, in [0, N) for N > 0; 0 for N <= 0.
  int Int(int N);
  // Normally distributed (polar method). Draws at least two uniforms per attempt.
  double Gaussian(double Mean, double StdDev);
};
