/*
 * Scalar helpers widen floats to double for the library math and narrow the result back. TRandom
 * steps a 32-bit linear congruential state in place, and Gaussian draws pairs of Uniform values
 * until one falls inside the unit disc.
 */
#include "sim/NewGeometry.h"

#include <cmath>
#include <cstring>

#include "sim/Exceptions.h"

// Beyond 2^63 radians the float argument has no fractional bits left: its sine means nothing.
static void CheckAngle(float X) {
  if (std::fabs(static_cast<double>(X)) > 9223372036854775808.0) throw EMathError("Domain check failure");
}

float Cos(float X) {
  CheckAngle(X);
  return static_cast<float>(std::cos(static_cast<double>(X)));
}

float Sin(float X) {
  CheckAngle(X);
  return static_cast<float>(std::sin(static_cast<double>(X)));
}

float SignedPower(float X, float Y) {
  if (Y == 0.0f) return 1.0f;
  if (X == 0.0f) return 0.0f;
  // Works on magnitudes through exp and log, then applies X's sign afterwards, so SignedPower(-8,
  // 1/3) gives about -2 where pow would give NaN.
  double R = std::exp(std::fabs(static_cast<double>(Y)) * std::log(std::fabs(static_cast<double>(X))));
  if (X < 0.0f) R = -R;
  if (Y < 0.0f) R = 1.0 / R;
  return static_cast<float>(R);
}

float Max(float A, float B) { return A >= B ? A : B; }

float CeilMod(float X, float Y) {
  const double N = std::ceil(static_cast<double>(X) / static_cast<double>(Y));
  return static_cast<float>(static_cast<double>(X) - static_cast<double>(Y) * N);
}

bool IsNaN(double D) {
  uint64_t Bits;
  std::memcpy(&Bits, &D, sizeof Bits);
  const uint64_t Exponent = (Bits >> 52) & 0x7FF;
  const uint64_t Mantissa = Bits & 0xFFFFFFFFFFFFFull;
  return Exponent == 0x7FF && Mantissa != 0;
}

double TRandom::Uniform() {
  Seed = Seed * 134775813u + 1u;
  return static_cast<double>(Seed) / 4294967296.0;
}

int TRandom::Int(int N) {
  Seed = Seed * 134775813u + 1u;
  if (N <= 0) return 0;
  // Multiplying by N and keeping the high 32 bits maps the state onto [0, N): a Seed of 2^31 with
  // N = 6 gives 3.
  return static_cast<int>((static_cast<uint64_t>(Seed) * static_cast<uint64_t>(N)) >> 32);
}

double TRandom::Gaussian(double Mean, double StdDev) {
  double U1, S;
  do {
    U1 = 2.0 * Uniform() - 1.0;
    const double U2 = 2.0 * Uniform() - 1.0;
    S = U1 * U1 + U2 * U2;
  } while (S >= 1.0 || S == 0.0);
  return U1 * std::sqrt(-2.0 * std::log(S) / S) * StdDev + Mean;
}
