// Exact first contacts of a sphere moving in a straight line with a paddle and the wall.
//
// A paddle and a sphere meet when the sphere's centre comes within SphereRadius +
// HalfThickness of the paddle's disc. The distance from a point moving in a straight line to
// a convex set (the disc) is a convex function of time, so the times at which the centre is
// that near form one interval: its start is the contact. It is found by a golden-section
// search for the nearest approach and a bisection between the start and that approach, both
// in double to the last bit, after the faces' exact test and a cheap bounding test.
//
// Units: world units, milliseconds, world units per ms.
#include "sim/SweptContacts.h"

#include <algorithm>
#include <cmath>

namespace {

struct TPath {
  double px, py, pz, vx, vy, vz;
  double X(double t) const { return px + vx * t; }
  double Y(double t) const { return py + vy * t; }
  double Z(double t) const { return pz + vz * t; }
};

TPath MakePath(const TVector3 &P, const TVector3 &V) { return {P.x, P.y, P.z, V.x, V.y, V.z}; }

// Distance from the path's point at t to the disc of radius r in the plane z = 0.
double DiscDistance(const TPath &Path, double t, double r) {
  const double Beside = std::max(0.0, std::hypot(Path.X(t), Path.Y(t)) - r);
  return std::hypot(Beside, Path.Z(t));
}

// The unit normal of a thickened disc of radius r at the point nearest to Path(t) (pointing
// away from the disc), and whether that point is on the rim.
TVector3 DiscNormal(const TPath &Path, double t, double r, bool &Rim) {
  const double x = Path.X(t), y = Path.Y(t), z = Path.Z(t);
  const double Rho = std::hypot(x, y);
  Rim = Rho > r;
  if (!Rim || Rho == 0) return {0, 0, z >= 0 ? 1.0f : -1.0f};
  const double k = (Rho - r) / Rho;
  const double nx = x * k, ny = y * k;
  const double Length = std::sqrt(nx * nx + ny * ny + z * z);
  if (!(Length > 0)) return {static_cast<float>(x / Rho), static_cast<float>(y / Rho), 0};
  return {static_cast<float>(nx / Length), static_cast<float>(ny / Length), static_cast<float>(z / Length)};
}

// Clips [Lo, Hi] to the times at which the path is within Radius of the z axis; false when
// none are left.
bool ClipToCylinder(const TPath &Path, double Radius, double &Lo, double &Hi) {
  const double a = Path.vx * Path.vx + Path.vy * Path.vy;
  const double b = 2 * (Path.px * Path.vx + Path.py * Path.vy);
  const double c = Path.px * Path.px + Path.py * Path.py - Radius * Radius;
  if (!(a > 0)) return c <= 0;
  const double Disc = b * b - 4 * a * c;
  if (!(Disc >= 0)) return false;
  const double q = -0.5 * (b + std::copysign(std::sqrt(Disc), b));
  double r1 = q / a, r2 = q != 0 ? c / q : r1;
  if (r1 > r2) std::swap(r1, r2);
  Lo = std::max(Lo, r1);
  Hi = std::min(Hi, r2);
  return Lo <= Hi;
}

// Clips [Lo, Hi] to the times at which |z| <= Half.
bool ClipToSlab(const TPath &Path, double Half, double &Lo, double &Hi) {
  if (Path.vz == 0) return std::fabs(Path.pz) <= Half;
  double t1 = (-Half - Path.pz) / Path.vz, t2 = (Half - Path.pz) / Path.vz;
  if (t1 > t2) std::swap(t1, t2);
  Lo = std::max(Lo, t1);
  Hi = std::min(Hi, t2);
  return Lo <= Hi;
}

}  // namespace

bool SweptSphereFaces(const TVector3 &P, const TVector3 &V, double T, float SphereRadius, float DiscRadius,
                      float HalfThickness, TSweptContact &Contact) {
  const TPath Path = MakePath(P, V);
  const double H = static_cast<double>(SphereRadius) + HalfThickness;
  if (!(std::fabs(Path.pz) >= H) || Path.vz == 0 || Path.pz * Path.vz > 0) return false;
  const double Side = Path.pz > 0 ? 1 : -1;
  const double t = (Side * H - Path.pz) / Path.vz;
  if (!(t >= 0 && t <= T)) return false;
  if (!(std::hypot(Path.X(t), Path.Y(t)) <= DiscRadius)) return false;
  Contact.Time = t;
  Contact.Normal = {0, 0, static_cast<float>(Side)};
  Contact.Rim = false;
  return true;
}

bool SweptSpherePaddle(const TVector3 &P, const TVector3 &V, double T, float SphereRadius, float DiscRadius,
                       float HalfThickness, TSweptContact &Contact, float Tolerance) {
  if (!(T >= 0)) return false;
  const TPath Path = MakePath(P, V);
  const double H = static_cast<double>(SphereRadius) + HalfThickness;
  const double r = DiscRadius;
  auto Gap = [&](double t) { return DiscDistance(Path, t, r) - H; };

  // Touching or in at the start: a contact now when moving in; moving out, the distance only
  // grows from here.
  if (Gap(0) <= Tolerance) {
    bool Rim = false;
    const TVector3 N = DiscNormal(Path, 0, r, Rim);
    if (!(Path.vx * N.x + Path.vy * N.y + Path.vz * N.z < 0)) return false;
    Contact = {0, N, Rim};
    return true;
  }
  if (SweptSphereFaces(P, V, T, SphereRadius, DiscRadius, HalfThickness, Contact)) return true;

  // Only where the path is both within the paddle's slab and within the rim's outer radius.
  double Lo = 0, Hi = T;
  if (!ClipToSlab(Path, H, Lo, Hi) || !ClipToCylinder(Path, r + H, Lo, Hi)) return false;

  // The nearest approach within [Lo, Hi].
  constexpr double InvPhi = 0.6180339887498949;
  double a = Lo, b = Hi;
  double c = b - InvPhi * (b - a), d = a + InvPhi * (b - a);
  double Gc = Gap(c), Gd = Gap(d);
  for (int i = 0; i < 200 && b - a > 0 && Gc > 0 && Gd > 0; ++i) {
    if (Gc < Gd) {
      b = d;
      d = c;
      Gd = Gc;
      c = b - InvPhi * (b - a);
      Gc = Gap(c);
    } else {
      a = c;
      c = d;
      Gc = Gd;
      d = a + InvPhi * (b - a);
      Gd = Gap(d);
    }
    if (!(c < d)) break;
  }
  double Near = Gc <= Gd ? c : d;
  for (const double t : {a, b, Lo, Hi})
    if (Gap(t) < Gap(Near)) Near = t;
  if (!(Gap(Near) <= 0)) return false;

  // The start of the interval: Out always outside, In always inside.
  double Out = Lo, In = Near;
  if (Gap(Out) <= 0) {
    In = Out;  // at Lo already (it can only be a bounding test's end touching the solid)
  } else {
    for (int i = 0; i < 200; ++i) {
      const double Mid = 0.5 * (Out + In);
      if (!(Mid > Out && Mid < In)) break;
      (Gap(Mid) > 0 ? Out : In) = Mid;
    }
  }
  const double t = Gap(Out) > 0 ? Out : In;
  bool Rim = false;
  const TVector3 N = DiscNormal(Path, t, r, Rim);
  Contact = {t, N, Rim};
  return true;
}

bool SweptSphereTube(const TVector3 &P, const TVector3 &V, double T, float SphereRadius, float TubeRadius,
                     float HalfLength, TSweptContact &Contact) {
  if (!(T >= 0)) return false;
  const TPath Path = MakePath(P, V);
  const double Reach = static_cast<double>(TubeRadius) - SphereRadius;
  const double a = Path.vx * Path.vx + Path.vy * Path.vy;
  const double b = 2 * (Path.px * Path.vx + Path.py * Path.vy);
  const double c = Path.px * Path.px + Path.py * Path.py - Reach * Reach;
  if (!(a > 0)) return false;
  double t;
  if (c >= 0) {
    if (!(b > 0)) return false;  // beyond the reach but coming back in
    t = 0;
  } else {
    const double Disc = b * b - 4 * a * c;
    t = b >= 0 ? -2 * c / (b + std::sqrt(Disc)) : (-b + std::sqrt(Disc)) / (2 * a);
  }
  if (!(t >= 0 && t <= T)) return false;
  if (!(std::fabs(Path.Z(t)) <= HalfLength)) return false;
  const double x = Path.X(t), y = Path.Y(t), Rho = std::hypot(x, y);
  if (!(Rho > 0)) return false;
  Contact.Time = t;
  Contact.Normal = {static_cast<float>(-x / Rho), static_cast<float>(-y / Rho), 0};
  Contact.Rim = false;
  return true;
}
