// The swept tests of the moving objects, sampled once a millisecond of game time: a point
// crossing the tube's cylinder (the ball against the wall, a paddle against its limit, the
// computer's prediction of the ball) and a point meeting a paddle's rounded rim.
//
// Units: world units, milliseconds, world units per ms. Pure functions; any thread.
#pragma once

#include "sim/Geometry.h"

// First whole-millisecond sample t (0 <= t < T) at which a point starting at P with velocity
// V goes from one side of the cylinder of radius Radius around the z axis to the other at
// |z| <= HalfLength (crossings beyond the ends are passed over). On a crossing, T := t (the
// last sample before it) and N := the unit radial direction pointing back to the side the
// point came from, and true is returned; otherwise T and N are unchanged.
bool CylinderCrossing(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength, float Radius);

// The same test done by visiting every sample in turn: CylinderCrossing's reference, and its
// answer wherever the inputs are too extreme for the shortcut (non-finite x or y, T beyond
// 2^24 ms).
bool CylinderCrossingByStepping(const TVector3 &P, const TVector3 &V, float &T, TVector3 &N, float HalfLength,
                                float Radius);

// The torus of tube radius TubeRadius around the ring of radius RingRadius in the plane z = 0,
// met by a point starting at Q0 (relative to the ring's centre) with velocity V: the first
// whole-millisecond sample t < T whose next position (t + 1) lies in the torus sets T := t,
// N := the unit normal of the torus there, and returns true. A point moving away from the
// plane is never tested.
bool RimTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius);

// Whether a point starting at Q0 (relative to a disc of radius Radius in the plane z = 0)
// with velocity V, moving along z, comes nearer the disc than HalfThickness before it is that
// far from the plane: a ball's centre going into the paddle on its way out of the paddle's
// slab.
bool EntersTheDisc(const TVector3 &Q0, const TVector3 &V, float HalfThickness, float Radius);

// What RimTest passes over where it would let a ball through the paddle: a point moving away
// from the plane (Q0.z * V.z > 0) whose path enters the paddle (EntersTheDisc) meets the
// torus at the first sample t < T whose next position lies in it while V runs into the
// torus's surface there: T := t, N := the torus's normal, true.
bool RimSweepTest(const TVector3 &Q0, const TVector3 &V, float &T, TVector3 &N, float TubeRadius, float RingRadius,
                  float HalfThickness);

// The time, in any fraction of a millisecond, at which a point inside the cylinder of radius
// Radius around the z axis (strictly, as CylinderCrossing judges it) reaches it moving with
// V, less a ten-thousandth of a unit of travel: T := a time at which P + V * T (rounded as the
// objects move) is still inside, true. False, T unchanged, for a point not inside, not moving
// across the axis, or with no such time above 0.
bool TimeToCylinder(const TVector3 &P, const TVector3 &V, float Radius, float &T);
