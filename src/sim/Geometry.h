// Small fixed-size vectors and matrices of floats, and the operations the game uses on them.
//
// Conventions:
//  - Vectors are row vectors multiplied on the left: a point P is transformed as P * M.
//  - Matrices are row-major: element (r, c) of a TMatrix4 is at 4r + c, of a TMatrix3 at 3r + c.
//    Rows 0..2 of a TMatrix4 are the images of the x, y, z axes and row 3 (12, 13, 14) is the
//    translation, so the 16 floats are exactly what glLoadMatrixf / glGetFloatv take and give.
//  - Angles are in radians.
//  - Every operation reads all of its inputs before it writes, and returns its result by value,
//    so a result may be assigned over one of its own inputs.
// Nothing here allocates or keeps state.
#pragma once

#include <array>

struct TVector3 {
  float x, y, z;
  float &operator[](int I) { return I == 0 ? x : I == 1 ? y : z; }
  const float &operator[](int I) const { return I == 0 ? x : I == 1 ? y : z; }
};

struct TVector4 {
  float x, y, z, w;
};

struct TVector2 {
  float u, v;
};

using TMatrix4 = std::array<float, 16>;  // row-major, (r, c) at 4r + c
using TMatrix3 = std::array<float, 9>;   // row-major, (r, c) at 3r + c

TVector3 Vec3Add(const TVector3 &A, const TVector3 &B);
TVector3 Vec3Sub(const TVector3 &A, const TVector3 &B);
TVector3 Vec3Scale(const TVector3 &V, float F);
TVector3 Vec3Negate(const TVector3 &V);
float Vec3Dot(const TVector3 &A, const TVector3 &B);
TVector3 Vec3Cross(const TVector3 &A, const TVector3 &B);
float Vec3Length(const TVector3 &V);
// Normalises V in place; returns its length before. A vector of length exactly 0 is left
// unchanged and 0 is returned.
float Vec3Normalize(TVector3 &V);
TVector3 Vec3Copy(const TVector3 &V);
TVector3 Vec3Make(float X, float Y, float Z);
TVector2 Vec2Make(float U, float V);
TVector4 Vec4FromVec3(const TVector3 &V, float W);

// a + (b - a) * t; t is not clamped.
float Lerp(float A, float B, float T);
TVector3 Vec3Lerp(const TVector3 &A, const TVector3 &B, float T);
// Fa * A + Fb * B.
TVector3 Vec3Combine(const TVector3 &A, const TVector3 &B, float Fa, float Fb);

// P * M with the point taken at w = 1; column 3 of M is not used.
TVector3 Vec3TransformAffine(const TVector3 &P, const TMatrix4 &M);
// V * R.
TVector3 Vec3Transform3(const TVector3 &V, const TMatrix3 &R);
// Q * M, all four columns.
TVector4 Vec4Transform(const TVector4 &Q, const TMatrix4 &M);
// A * B: with row vectors, P * (A * B) applies A first and B second.
TMatrix4 Mat4Multiply(const TMatrix4 &A, const TMatrix4 &B);
void Mat4Transpose(TMatrix4 &M);
// For a pure rotation the transpose is the inverse.
void Mat3Transpose(TMatrix3 &R);

// Rotation about Axis (any length) by Angle radians. Applied as P * M it turns points by
// -Angle in the right-handed sense about Axis: Axis (0, 0, 1), Angle pi/2 takes (1, 0, 0) to
// (0, -1, 0). A zero axis gives the identity.
TMatrix4 Mat4Rotation(const TVector3 &Axis, float Angle);
// The upper-left 3x3 block of Mat4Rotation(Axis, Angle).
TMatrix3 Mat3Rotation(const TVector3 &Axis, float Angle);
// Rows 0..2 are R's rows each followed by 0; row 3 is (T, 1).
TMatrix4 Mat4FromMat3(const TMatrix3 &R, const TVector3 &T);
void SinCos(float Angle, float &Sin, float &Cos);

TMatrix4 Mat4Identity();
TMatrix3 Mat3Identity();
