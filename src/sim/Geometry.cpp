/*
 * Implements the row-vector, row-major operations: each transform sums the input's components
 * times the matrix rows, so component r scales row r. Length and normalisation share one
 * double-precision helper. Both rotation builders share one 3x3 block filler and fall back to the
 * identity for a zero axis. Value-returning operations build their result in a local first, which
 * is why the result may be assigned over an input.
 */
#include "sim/Geometry.h"

#include <cmath>

TVector3 Vec3Add(const TVector3 &A, const TVector3 &B) { return {A.x + B.x, A.y + B.y, A.z + B.z}; }

TVector3 Vec3Sub(const TVector3 &A, const TVector3 &B) { return {A.x - B.x, A.y - B.y, A.z - B.z}; }

TVector3 Vec3Scale(const TVector3 &V, float F) { return {F * V.x, F * V.y, F * V.z}; }

TVector3 Vec3Negate(const TVector3 &V) { return {-V.x, -V.y, -V.z}; }

float Vec3Dot(const TVector3 &A, const TVector3 &B) { return A.x * B.x + A.y * B.y + A.z * B.z; }

TVector3 Vec3Cross(const TVector3 &A, const TVector3 &B) {
  return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}

// The sum of squares runs in double so that very small and very large vectors keep a
// length that is neither 0 nor infinite when the float result can hold it.
static double LengthOf(const TVector3 &V) {
  // Widening before squaring matters for large components: a component of 1e20 squares to 1e40,
  // beyond float's range but fine in double, so the length comes back as 1e20 rather than
  // infinity.
  const double X = V.x, Y = V.y, Z = V.z;
  return std::sqrt(X * X + Y * Y + Z * Z);
}

float Vec3Length(const TVector3 &V) { return static_cast<float>(LengthOf(V)); }

float Vec3Normalize(TVector3 &V) {
  const double L = LengthOf(V);
  // Only an exact zero length is refused; a denormal-sized vector still has a nonzero double
  // length and is scaled up to unit length.
  if (L == 0.0) return 0.0f;
  const double K = 1.0 / L;
  V.x = static_cast<float>(V.x * K);
  V.y = static_cast<float>(V.y * K);
  V.z = static_cast<float>(V.z * K);
  return static_cast<float>(L);
}

TVector3 Vec3Copy(const TVector3 &V) { return V; }

TVector3 Vec3Make(float X, float Y, float Z) { return {X, Y, Z}; }

TVector2 Vec2Make(float U, float V) { return {U, V}; }

TVector4 Vec4FromVec3(const TVector3 &V, float W) { return {V.x, V.y, V.z, W}; }

float Lerp(float A, float B, float T) { return A + (B - A) * T; }

TVector3 Vec3Lerp(const TVector3 &A, const TVector3 &B, float T) {
  return {Lerp(A.x, B.x, T), Lerp(A.y, B.y, T), Lerp(A.z, B.z, T)};
}

TVector3 Vec3Combine(const TVector3 &A, const TVector3 &B, float Fa, float Fb) {
  return {Fa * A.x + Fb * B.x, Fa * A.y + Fb * B.y, Fa * A.z + Fb * B.z};
}

TVector3 Vec3TransformAffine(const TVector3 &P, const TMatrix4 &M) {
  TVector3 R;
  // Row 3 (elements 12..14) is added as the translation: P = (1, 2, 3) with the identity plus
  // translation (5, 0, 0) gives (6, 2, 3).
  for (int J = 0; J < 3; ++J) R[J] = P.x * M[0 + J] + P.y * M[4 + J] + P.z * M[8 + J] + M[12 + J];
  return R;
}

TVector3 Vec3Transform3(const TVector3 &V, const TMatrix3 &R) {
  TVector3 Result;
  for (int J = 0; J < 3; ++J) Result[J] = V.x * R[0 + J] + V.y * R[3 + J] + V.z * R[6 + J];
  return Result;
}

TVector4 Vec4Transform(const TVector4 &Q, const TMatrix4 &M) {
  float R[4];
  for (int J = 0; J < 4; ++J) R[J] = Q.x * M[0 + J] + Q.y * M[4 + J] + Q.z * M[8 + J] + Q.w * M[12 + J];
  return {R[0], R[1], R[2], R[3]};
}

TMatrix4 Mat4Multiply(const TMatrix4 &A, const TMatrix4 &B) {
  TMatrix4 C;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) {
      float Sum = 0.0f;
      for (int K = 0; K < 4; ++K) Sum += A[4 * I + K] * B[4 * K + J];
      C[4 * I + J] = Sum;
    }
  return C;
}

void Mat4Transpose(TMatrix4 &M) {
  for (int R = 0; R < 4; ++R)
    for (int C = R + 1; C < 4; ++C) {
      // Only pairs above the diagonal are swapped; visiting both halves would swap each pair twice
      // and leave M unchanged.
      const float T = M[4 * R + C];
      M[4 * R + C] = M[4 * C + R];
      M[4 * C + R] = T;
    }
}

void Mat3Transpose(TMatrix3 &R) {
  for (int Row = 0; Row < 3; ++Row)
    for (int C = Row + 1; C < 3; ++C) {
      const float T = R[3 * Row + C];
      R[3 * Row + C] = R[3 * C + Row];
      R[3 * C + Row] = T;
    }
}

void SinCos(float Angle, float &Sin, float &Cos) {
  const double A = Angle;
  // Computed into locals first: Sin and Cos may be the same variable.
  const float S = static_cast<float>(std::sin(A));
  const float C = static_cast<float>(std::cos(A));
  Sin = S;
  Cos = C;
}

TMatrix4 Mat4Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

TMatrix3 Mat3Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Fills the 3x3 rotation block; false (and Out untouched) for a zero axis.
static bool RotationBlock(const TVector3 &Axis, float Angle, float Out[3][3]) {
  TVector3 U = Axis;
  float S, C;
  SinCos(Angle, S, C);
  const float T = 1.0f - C;
  // Checked before any write to Out, so on a zero axis the callers return their identity without
  // reading the block.
  if (Vec3Normalize(U) == 0.0f) return false;
  const float X = U.x, Y = U.y, Z = U.z;
  // Axis (0, 0, 1), Angle pi/2: S = 1, C about 0, T about 1, so row 0 is about (0, -1, 0), the
  // image of (1, 0, 0).
  Out[0][0] = T * X * X + C;
  Out[0][1] = T * X * Y - S * Z;
  Out[0][2] = T * X * Z + S * Y;
  Out[1][0] = T * X * Y + S * Z;
  Out[1][1] = T * Y * Y + C;
  Out[1][2] = T * Y * Z - S * X;
  Out[2][0] = T * X * Z - S * Y;
  Out[2][1] = T * Y * Z + S * X;
  Out[2][2] = T * Z * Z + C;
  return true;
}

TMatrix4 Mat4Rotation(const TVector3 &Axis, float Angle) {
  float B[3][3];
  TMatrix4 M = Mat4Identity();
  if (!RotationBlock(Axis, Angle, B)) return M;
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) M[4 * R + C] = B[R][C];
  return M;
}

TMatrix3 Mat3Rotation(const TVector3 &Axis, float Angle) {
  float B[3][3];
  TMatrix3 M = Mat3Identity();
  if (!RotationBlock(Axis, Angle, B)) return M;
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C) M[3 * R + C] = B[R][C];
  return M;
}

TMatrix4 Mat4FromMat3(const TMatrix3 &R, const TVector3 &T) {
  // R's rows fill elements 0..2, 4..6 and 8..10; elements 3, 7 and 11 are 0, T fills 12..14 and
  // element 15 is 1.
  return {R[0], R[1], R[2], 0, R[3], R[4], R[5], 0, R[6], R[7], R[8], 0, T.x, T.y, T.z, 1};
}
