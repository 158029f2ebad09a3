// Exact times of first contact of a sphere moving in a straight line: against a paddle (a
// flat disc thickened all round: two faces and a rounded rim) and against the inside of the
// tube's wall. Where the sampled tests look once a millisecond, these follow the whole path,
// so that no speed carries the ball through a surface between two samples.
//
// Every function takes the sphere's centre relative to the surface (P), its velocity relative
// to the surface (V, constant over the interval), the length of the interval (T, >= 0) and
// the sizes, and returns whether the sphere meets the surface within [0, T]; on a contact,
// Contact holds its time and the surface's unit normal at the point met (pointing to the
// sphere's side). Computed in double. Pure functions; any thread.
//
// Units: world units, milliseconds, world units per ms.
#pragma once

#include "sim/Geometry.h"

struct TSweptContact {
  double Time = 0;
  TVector3 Normal{};
  // Whether the contact is on a paddle's rounded rim (beyond the faces' radius).
  bool Rim = false;
};

// A sphere of radius SphereRadius against a paddle centred at the origin, in the plane z = 0:
// every point within HalfThickness of the disc of radius DiscRadius. Contact at the first
// time the distance between the centre and the disc comes down to SphereRadius +
// HalfThickness while the centre moves towards the disc. A sphere already touching or in
// the paddle at time 0 (to within Tolerance, world units) meets it at time 0 if it moves in,
// and not at all if it moves out.
bool SweptSpherePaddle(const TVector3 &P, const TVector3 &V, double T, float SphereRadius, float DiscRadius,
                       float HalfThickness, TSweptContact &Contact, float Tolerance = 0.001f);

// The faces alone: the first time within [0, T] at which the centre reaches the plane
// z = +-(SphereRadius + HalfThickness) from outside, at most DiscRadius from the axis.
bool SweptSphereFaces(const TVector3 &P, const TVector3 &V, double T, float SphereRadius, float DiscRadius,
                      float HalfThickness, TSweptContact &Contact);

// A sphere inside a tube of radius TubeRadius around the z axis, from z = -HalfLength to
// +HalfLength: the time its surface reaches the tube's wall, moving outwards, with the
// centre within the tube's length then. A centre already at or beyond the wall's reach
// (TubeRadius - SphereRadius) and moving outwards meets it at time 0.
bool SweptSphereTube(const TVector3 &P, const TVector3 &V, double T, float SphereRadius, float TubeRadius,
                     float HalfLength, TSweptContact &Contact);
