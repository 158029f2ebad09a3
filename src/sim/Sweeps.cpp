// The swept tests of the moving objects: where a point moving in a straight line meets the
// tube's cylinder or a paddle's rounded rim, sampled once a millisecond, and the exact time
// at which it reaches the cylinder when a sample is too coarse to see it.
//
// Units: world units, milliseconds, world units per ms.
#include "sim/Sweeps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim/NewGeometry.h"

namespace {

bool InsideRadius(const TVector3 &Q, float Radius) { return Radius * Radius > Q.x * Q.x + Q.y * Q.y; }

// The point's position at whole millisecond s, rounded exactly as every test of it is.
TVector3 SampleAt(const TVector3 &P, const TVector3 &V, int64_t s) {
  return Vec3Add(P, Vec3Scale(V, static_cast<float>(s)));
}

// A crossing met at sample s, the point having been on side WasInside at s - 1: T := s - 1,
// N := the radial direction back to that side.
bool ReportCrossing(const TVector3 &Q, int64_t s, bool WasInside, float &T, TVector3 &N) {
  T = static_cast<float>(s - 1);
  N = Vec3Make(Q.x, Q.y, 0);
  Vec3Normalize(N);
  if (WasInside) N = Vec3Negate(N);
  return true;
}

// Roots of a s^2 + b s + c (a > 0) in increasing order; false when there are none.
bool QuadraticRoots(double a, double b, double c, double &Lo, double &Hi) {
  const double Disc = b * b - 4 * a * c;
  if (!(Disc >= 0)) return false;
  const double q = -0.5 * (b + std::copysign(std::sqrt(Disc), b));
  const double r1 = q / a;
  const double r2 = q != 0 ? c / q : r1;
  Lo = std::min(r1, r2);
  Hi = std::max(r1, r2);
  return true;
}

// floor(s) or ceil(s) as a whole number, kept within [Least, Most] (NaN gives Least).
int64_t WholeWithin(double s, bool Up, int64_t Least, int64_t Most) {
  if (!(s > static_cast<double>(Least))) return Least;
  if (s >= static_cast<double>(Most)) return Most;
  return static_cast<int64_t>(Up ? std::ceil(s) : std::floor(s));
}

// Up to this many samples the stepping loop is quicker than the shortcut below.
constexpr float SteppingIsCheaper = 4;

enum class TCylinderAnswer { NotApplicable, Missed, Crossed };

// The stepping loop's answer, bit for bit, without visiting every sample.
//
// Sample s (1 <= s <= Count) is inside when R2 > f(s), f(s) the float sum Qx*Qx + Qy*Qy of
// its rounded position. With the exact g(s) = (Px + s Vx)^2 + (Py + s Vy)^2 and
// M(s)^2 = (|Px| + s|Vx|)^2 + (|Py| + s|Vy|)^2, rounding keeps |f(s) - g(s)| below
// 6.01 u M(s)^2 plus three underflow steps (u = 2^-24; s up to 2^24 is exact in float; the
// bounds checked on entry keep s*V from underflowing and every square from overflowing).
// So with E(s) = 8 u M(s)^2 + 2^-100 a sample with g + E < R2 is surely inside and one with
// g - E > R2 surely outside. g + E and g - E are convex quadratics in s (s >= 0): the sure
// inside samples form one interval, the sure outside ones at most two. Their ends come from
// the roots in double and are then proved on the clipped run itself: a convex function is
// below a level on an interval when it is at both ends, and its least value there is at the
// vertex clamped into the interval. The double evaluations err by about 1e-15 M^2, far
// inside the 2 u M^2 held in reserve. Within a proved run only its first sample can cross;
// the samples between the runs (a few where the path meets the wall), and any run whose
// proof fails, are tested one by one with the very same float expressions as the loop.
TCylinderAnswer FastCylinderCrossing(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength,
                                     float Radius) {
  if (!(T > 0)) return TCylinderAnswer::Missed;  // not a single sample (NaN included)
  if (!(T <= 0x1p24f)) return TCylinderAnswer::NotApplicable;
  // Zero, or a magnitude within [Least, Most]; false for NaN and the infinities.
  auto Tame = [](float x, float Least, float Most) {
    const float a = std::fabs(x);
    return a == 0 || (a >= Least && a <= Most);
  };
  if (!Tame(P.x, 0, 0x1p40f) || !Tame(P.y, 0, 0x1p40f) || !Tame(V.x, 0x1p-100f, 0x1p15f) ||
      !Tame(V.y, 0x1p-100f, 0x1p15f) || !Tame(Radius, 0, 0x1p40f))
    return TCylinderAnswer::NotApplicable;
  // Not moving across the axis: every sample has P's own x and y (up to the sign of a zero).
  if (V.x == 0 && V.y == 0) return TCylinderAnswer::Missed;

  const int64_t Count = static_cast<int64_t>(std::ceil(static_cast<double>(T)));
  const double R2 = static_cast<double>(Radius * Radius);
  const double px = P.x, py = P.y, vx = V.x, vy = V.y;
  constexpr double k = 8 * 0x1p-24, Delta = 0x1p-100;
  // g(s) = A s^2 + B s + C and M(s)^2 = A s^2 + Bm s + C.
  const double A = vx * vx + vy * vy, B = 2 * (px * vx + py * vy), C = px * px + py * py;
  const double Bm = 2 * (std::fabs(px * vx) + std::fabs(py * vy));
  auto Bound = [&](double s, double Sign) {  // g(s) + Sign * E(s), from the coordinates
    const double x = px + s * vx, y = py + s * vy;
    const double mx = std::fabs(px) + s * std::fabs(vx), my = std::fabs(py) + s * std::fabs(vy);
    return x * x + y * y + Sign * (k * (mx * mx + my * my) + Delta);
  };
  const double LowestAt = -(B - k * Bm) / (2 * (1 - k) * A);  // vertex of g - E
  auto ProvedOutside = [&](int64_t First, int64_t Last) {  // g - E is least at the clamped vertex
    return Bound(std::clamp(LowestAt, static_cast<double>(First), static_cast<double>(Last)), -1) > R2;
  };
  auto ProvedInside = [&](int64_t First, int64_t Last) {
    return Bound(static_cast<double>(First), 1) < R2 && Bound(static_cast<double>(Last), 1) < R2;
  };

  // 1..Count split at E1 <= E2 <= E3 <= E4 into: outside (1..E1), tested (..E2), inside
  // (..E3), tested (..E4), outside (..Count); every sample in exactly one part.
  int64_t E1 = Count, E2 = Count, E3 = Count, E4 = Count;
  double l1, l2, h1, h2;
  if (QuadraticRoots((1 - k) * A, B - k * Bm, (1 - k) * C - Delta - R2, l1, l2)) {
    const int64_t Least = -4, Most = Count + 4;
    E1 = WholeWithin(l1, false, Least, Most) - 1;
    E4 = WholeWithin(l2, true, Least, Most);
    if (QuadraticRoots((1 + k) * A, B + k * Bm, (1 + k) * C + Delta - R2, h1, h2)) {
      E2 = WholeWithin(h1, false, Least, Most);
      E3 = WholeWithin(h2, true, Least, Most) - 1;
    } else {
      E2 = E3 = E1;
    }
    E1 = std::clamp<int64_t>(E1, 0, Count);
    E2 = std::clamp<int64_t>(E2, E1, Count);
    E3 = std::clamp<int64_t>(E3, E2, Count);
    E4 = std::clamp<int64_t>(E4, E3, Count);
  }
  enum TSide { Unknown, Outside, Inside };
  struct TRun {
    int64_t First, Last;
    TSide Side;  // what the run was chosen to be; proved only when the search gets there
  };
  const TRun Runs[5] = {
      {1, E1, Outside}, {E1 + 1, E2, Unknown}, {E2 + 1, E3, Inside}, {E3 + 1, E4, Unknown}, {E4 + 1, Count, Outside}};

  bool WasInside = InsideRadius(P, Radius);  // the side of the sample before the next one tested
  for (const TRun &Run : Runs) {
    if (Run.First > Run.Last) continue;
    const bool Proved = Run.Side == Outside  ? ProvedOutside(Run.First, Run.Last)
                        : Run.Side == Inside ? ProvedInside(Run.First, Run.Last)
                                             : false;
    for (int64_t s = Run.First; s <= Run.Last; ++s) {
      const TVector3 Q = SampleAt(P, V, s);
      const bool InsideQ = InsideRadius(Q, Radius);
      if (InsideQ != WasInside) {
        if (!(std::fabs(Q.z) > HalfLength)) return ReportCrossing(Q, s, WasInside, T, N), TCylinderAnswer::Crossed;
        WasInside = InsideQ;  // crossed beyond an end of the tube: not a contact
      }
      if (Proved) break;  // the rest of the run is on the same side as this sample
    }
  }
  return TCylinderAnswer::Missed;
}

}  // namespace

bool CylinderCrossingByStepping(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength,
                                float Radius) {
  bool Inside = InsideRadius(P, Radius);
  for (int64_t t = 0; static_cast<float>(t) < T; ++t) {
    const TVector3 Q = SampleAt(P, V, t + 1);
    const bool InsideQ = InsideRadius(Q, Radius);
    if (InsideQ == Inside) continue;
    if (std::fabs(Q.z) > HalfLength) {
      Inside = InsideQ;  // crossed beyond an end of the tube: not a contact
      continue;
    }
    return ReportCrossing(Q, t + 1, Inside, T, N);
  }
  return false;
}

bool CylinderCrossing(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength, float Radius) {
  // A few samples (a sub-step's own test) cost less than the roots.
  if (T <= SteppingIsCheaper) return CylinderCrossingByStepping(P, V, T, N, HalfLength, Radius);
  switch (FastCylinderCrossing(P, V, T, N, HalfLength, Radius)) {
    case TCylinderAnswer::Crossed:
      return true;
    case TCylinderAnswer::Missed:
      return false;
    case TCylinderAnswer::NotApplicable:
      break;
  }
  return CylinderCrossingByStepping(P, V, T, N, HalfLength, Radius);
}


namespace {

// The rim's samples: the first t < T whose next position (t + 1) lies in the torus; with
// RunningIn, only where V runs into the torus's surface there.
bool RimSamples(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius,
                bool RunningIn) {
  for (int64_t t = 0; static_cast<float>(t) < T; ++t) {
    const TVector3 Q = Vec3Add(Q0, Vec3Scale(V, static_cast<float>(t + 1)));
    const float d = std::sqrt(Q.x * Q.x + Q.y * Q.y) - RingRadius;
    if (TubeRadius * TubeRadius >= d * d + Q.z * Q.z) {
      // d < 0: inside the ring, where the direction to the nearest ring point is Q's own.
      const float k = d < 0 ? d / RingRadius : d / (RingRadius + d);
      TVector3 M = Vec3Make(Q.x * k, Q.y * k, Q.z);
      Vec3Normalize(M);
      if (RunningIn && !(Vec3Dot(M, V) < 0)) continue;
      T = static_cast<float>(t);
      N = M;
      return true;
    }
  }
  return false;
}

}  // namespace

bool RimTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius) {
  if (Q0.z * V.z > 0) return false;
  return RimSamples(Q0, V, T, N, TubeRadius, RingRadius, false);
}

bool EntersTheDisc(const TVector3 &Q0, const TVector3 &V, float HalfThickness, float Radius) {
  if (!(std::fabs(Q0.z) < HalfThickness) || V.z == 0) return false;
  // While it is within HalfThickness of the plane: the solid is every point nearer the
  // disc than HalfThickness. Looked at in 64 steps and at the nearest approach to the axis.
  const double Until = (HalfThickness - std::fabs(Q0.z)) / std::fabs(static_cast<double>(V.z));
  if (!(Until > 0) || !std::isfinite(Until)) return false;
  auto Inside = [&](double t) {
    const double Rho = std::hypot(Q0.x + V.x * t, Q0.y + V.y * t);
    const double Beside = std::max(0.0, Rho - Radius);
    return std::hypot(Beside, Q0.z + V.z * t) < HalfThickness;
  };
  const double a = static_cast<double>(V.x) * V.x + static_cast<double>(V.y) * V.y;
  const double b = static_cast<double>(Q0.x) * V.x + static_cast<double>(Q0.y) * V.y;
  if (Inside(a > 0 ? std::clamp(-b / a, 0.0, Until) : 0.0)) return true;
  for (int k = 0; k <= 64; ++k)
    if (Inside(Until * k / 64)) return true;
  return false;
}

bool RimSweepTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius,
                  float HalfThickness) {
  if (!(Q0.z * V.z > 0) || !EntersTheDisc(Q0, V, HalfThickness, RingRadius)) return false;
  return RimSamples(Q0, V, T, N, TubeRadius, RingRadius, true);
}

bool TimeToCylinder(const TVector3 &P, const TVector3 &V, float Radius, float &T) {
  // |Pxy + Vxy t|^2 = R^2, in double: a t^2 + b t + c = 0 with c < 0 has one positive root.
  const double px = P.x, py = P.y, vx = V.x, vy = V.y, R = Radius;
  const double a = vx * vx + vy * vy, b = 2 * (px * vx + py * vy), c = px * px + py * py - R * R;
  if (!(c < 0) || !(a > 0)) return false;
  const double Disc = b * b - 4 * a * c;
  // The stable form of the positive root: -2c / (b + sqrt(Disc)) when b >= 0.
  const double Root = b >= 0 ? -2 * c / (b + std::sqrt(Disc)) : (-b + std::sqrt(Disc)) / (2 * a);
  if (!(Root > 0) || !std::isfinite(Root)) return false;
  // Stop short of the cylinder, where every later test (all in float) still sees the point
  // inside: back by a ten-thousandth of a unit, then halving what is left until it holds.
  const double Speed = std::sqrt(a);
  float t = static_cast<float>(std::max(0.0, Root - 1e-4 / Speed));
  for (int Halvings = 0; Halvings < 64 && t > 0; ++Halvings) {
    if (InsideRadius(Vec3Add(P, Vec3Scale(V, t)), Radius)) {
      T = t;
      return true;
    }
    t *= 0.5f;
  }
  return false;
}
