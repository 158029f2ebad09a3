// Scalar helpers and the game's one pseudo-random generator.
//
// The generator is a single process-wide 32-bit state, 0 at start and never reseeded, so a run
// that meets the same events draws the same numbers. Particles, the computer's aim errors and
// the world's other draws advance it. The music order draws from a generator of its own
// (MusicRandomInt): the audio thread picks the next piece whenever one ends, and a draw of
// its between two of the world's would make the same inputs give another world (replays).
#pragma once

#include <atomic>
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

// The generator's state. Each draw first steps it: S := S * 134775813 + 1 (mod 2^32).
// Any thread may draw, but only the main thread does: the world's order of draws is fixed.
extern std::atomic<uint32_t> RandSeed;
// S / 2^32 of the stepped state, in [0, 1).
double RandomUniform();
// Integer part of S * N / 2^32 of the stepped state, in [0, N) for N > 0; 0 for N <= 0.
int RandomInt(int N);
// Normally distributed (polar method). Draws at least two uniforms per attempt.
double RandomGaussian(double Mean, double StdDev);

// The music order's generator: stepped as RandSeed, from 0 at start, never touching it.
// RandomInt's result for its own state; the audio thread draws here.
extern std::atomic<uint32_t> MusicSeed;
int MusicRandomInt(int N);
