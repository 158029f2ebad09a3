/*
 * Tests the vector, matrix and scalar helpers of the geometry headers against hand-worked values.
 * Matrices are flat float arrays used with row vectors: a point is multiplied as P * M, so
 * elements 12 to 14 hold the translation, and A * B applies A first. The tests also pin the edge
 * cases: a zero vector or zero rotation axis, a result written over one of its own inputs, ties in
 * Max, NaN detection and the range that Sin and Cos accept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/Geometry.h"
#include "sim/NewGeometry.h"
#include "sim/Exceptions.h"

namespace {

// Angles built from this float Pi, such as Pi / 2, are only close to the true values, so rotated
// points are compared within 1e-5 rather than exactly.
constexpr float Pi = 3.14159265358979f;
constexpr float Tol = 1e-6f;

// Compares one component at a time, so a failure names the axis; Eps defaults to Tol, and callers
// pass 0 when they need exact equality.
void ExpectVec(const TVector3 &Got, const TVector3 &Want, float Eps = Tol) {
  EXPECT_NEAR(Got.x, Want.x, Eps);
  EXPECT_NEAR(Got.y, Want.y, Eps);
  EXPECT_NEAR(Got.z, Want.z, Eps);
}

// N is deduced from the array, so this serves both TMatrix3 (9 elements) and TMatrix4 (16); each
// mismatch reports its flat index.
template <size_t N>
void ExpectMat(const std::array<float, N> &Got, const std::array<float, N> &Want, float Eps = Tol) {
  for (size_t I = 0; I < N; ++I) EXPECT_NEAR(Got[I], Want[I], Eps) << "element " << I;
}

// A zero vector has no direction: the function returns 0 and leaves V as it was, with no NaN from
// dividing by a zero length.
TEST(Vec3Normalize, ZeroVectorIsLeftAloneAndReturnsZero) {
  TVector3 V{0, 0, 0};
  EXPECT_EQ(Vec3Normalize(V), 0.0f);
  EXPECT_EQ(V.x, 0.0f);
  EXPECT_EQ(V.y, 0.0f);
  EXPECT_EQ(V.z, 0.0f);
}

TEST(Vec3Normalize, ReturnsLengthBeforeAndScalesToUnit) {
  struct Case { TVector3 In; float Length; TVector3 Out; };
  // In the last two cases the squared components fall outside float range: 1e-60 underflows to 0
  // and 2.5e61 overflows to infinity. A plain sum of squares would give 0 or infinity, yet the
  // expected lengths are exact.
  const Case Cases[] = {
      {{3, 0, 4}, 5, {0.6f, 0, 0.8f}},
      {{0, -2, 0}, 2, {0, -1, 0}},
      {{1, 1, 1}, std::sqrt(3.0f), {0.57735027f, 0.57735027f, 0.57735027f}},
      // Components whose squares underflow a float still normalise.
      {{1e-30f, 0, 0}, 1e-30f, {1, 0, 0}},
      {{0, 3e30f, 4e30f}, 5e30f, {0, 0.6f, 0.8f}},
  };
  for (const Case &C : Cases) {
    TVector3 V = C.In;
    EXPECT_FLOAT_EQ(Vec3Normalize(V), C.Length);
    ExpectVec(V, C.Out);
    // After normalising, every case has length 1 within Tol, the extreme ones included.
    EXPECT_NEAR(Vec3Length(V), 1.0f, Tol);
  }
}

TEST(VectorOps, Table) {
  const TVector3 A{1, 2, 3}, B{-4, 5, 0.5f};
  ExpectVec(Vec3Add(A, B), {-3, 7, 3.5f});
  ExpectVec(Vec3Sub(A, B), {5, -3, 2.5f});
  ExpectVec(Vec3Scale(A, -2), {-2, -4, -6});
  ExpectVec(Vec3Negate(A), {-1, -2, -3});
  EXPECT_FLOAT_EQ(Vec3Dot(A, B), -4 + 10 + 1.5f);
  ExpectVec(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  ExpectVec(Vec3Cross({0, 1, 0}, {1, 0, 0}), {0, 0, -1});
  // The cross product is (Ay*Bz - Az*By, Az*Bx - Ax*Bz, Ax*By - Ay*Bx); for these A and B that is
  // (-14, -12.5, 13).
  ExpectVec(Vec3Cross(A, B), {2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4});
  EXPECT_FLOAT_EQ(Vec3Length({2, 3, 6}), 7);
  // Vec3Combine(A, B, 2, 3) is 2A + 3B.
  ExpectVec(Vec3Combine(A, B, 2, 3), {2 - 12, 4 + 15, 6 + 1.5f});
  const TVector4 Q = Vec4FromVec3(A, 1);
  EXPECT_EQ(Q.x, 1);
  EXPECT_EQ(Q.y, 2);
  EXPECT_EQ(Q.z, 3);
  EXPECT_EQ(Q.w, 1);
  const TVector2 T = Vec2Make(0.25f, 0.75f);
  EXPECT_EQ(T.u, 0.25f);
  EXPECT_EQ(T.v, 0.75f);
  // operator[] returns a reference to the named field itself, not a copy.
  EXPECT_EQ(&A[2], &A.z);
}

TEST(Lerp, IsNotClampedAndHitsTheEnds) {
  // Lerp extrapolates outside 0..1: 2 + (4 - 2) * 1.5 = 5, and T = -1 gives 0.
  EXPECT_FLOAT_EQ(Lerp(2, 4, 1.5f), 5);
  EXPECT_FLOAT_EQ(Lerp(2, 4, -1), 0);
  const TVector3 A{1, 2, 3}, B{5, -6, 7};
  ExpectVec(Vec3Lerp(A, B, 0), A);
  ExpectVec(Vec3Lerp(A, B, 1), B);
  ExpectVec(Vec3Lerp(A, B, 0.5f), {3, -2, 5});
}

// Assigning a result back over one of its own arguments must give the same values as computing it
// into a fresh variable.
TEST(Aliasing, ResultOverAnInputEqualsAFreshResult) {
  const TVector3 A0{1, 2, 3}, B0{-4, 5, 0.5f};
  TVector3 A = A0;
  A = Vec3Add(A, B0);
  ExpectVec(A, Vec3Add(A0, B0));
  A = A0;
  A = Vec3Cross(A, B0);
  ExpectVec(A, Vec3Cross(A0, B0));
  TVector3 B = B0;
  B = Vec3Cross(A0, B);
  ExpectVec(B, Vec3Cross(A0, B0));
  A = A0;
  A = Vec3Cross(A, A);
  ExpectVec(A, {0, 0, 0});

  const TMatrix4 M0 = Mat4Rotation({1, 2, 3}, 0.7f);
  TMatrix4 N0 = Mat4Rotation({-1, 0, 2}, 1.3f);
  // Gives N0 a translation row, so the products also check how the translation terms combine and
  // not only the 3x3 block.
  N0[12] = 4;
  N0[13] = -5;
  N0[14] = 6;
  const TMatrix4 Fresh = Mat4Multiply(M0, N0);
  TMatrix4 M = M0;
  M = Mat4Multiply(M, N0);
  ExpectMat(M, Fresh);
  TMatrix4 N = N0;
  N = Mat4Multiply(M0, N);
  ExpectMat(N, Fresh);
  M = M0;
  const TMatrix4 Square = Mat4Multiply(M0, M0);
  M = Mat4Multiply(M, M);
  ExpectMat(M, Square);

  TVector3 P{1, 2, 3};
  const TVector3 Moved = Vec3TransformAffine(P, N0);
  P = Vec3TransformAffine(P, N0);
  ExpectVec(P, Moved);
}

TEST(Rotation, ZeroAxisGivesIdentityWhateverTheAngle) {
  for (float Angle : {0.0f, 1.0f, -2.5f, 100.0f}) {
    // A zero axis gives the identity exactly (tolerance 0) for any angle, even 100 radians,
    // instead of NaN from normalising the axis.
    ExpectMat(Mat4Rotation({0, 0, 0}, Angle), Mat4Identity(), 0);
    ExpectMat(Mat3Rotation({0, 0, 0}, Angle), Mat3Identity(), 0);
  }
}

TEST(Rotation, AxisLengthDoesNotMatterAndInputAxisIsUntouched) {
  TVector3 Axis{0, 0, 2};
  // Axis (0,0,2) must give bit-for-bit the same matrix as (0,0,1), and Axis must still read 2
  // afterwards.
  ExpectMat(Mat4Rotation(Axis, Pi / 2), Mat4Rotation({0, 0, 1}, Pi / 2), 0);
  EXPECT_EQ(Axis.z, 2.0f);
  ExpectMat(Mat3Rotation({3, 4, 0}, 0.3f), Mat3Rotation({0.6f, 0.8f, 0}, 0.3f));
}

TEST(Rotation, SenseWithRowVectors) {
  // (point, axis, angle, image): P * M turns by -Angle about the axis.
  struct Case { TVector3 P, Axis; float Angle; TVector3 Want; };
  // With row vectors, (1,0,0) turned about +z by Pi/2 lands on (0,-1,0).
  const Case Cases[] = {
      {{1, 0, 0}, {0, 0, 1}, Pi / 2, {0, -1, 0}},
      {{0, 1, 0}, {0, 0, 1}, Pi / 2, {1, 0, 0}},
      {{0, 1, 0}, {1, 0, 0}, Pi / 2, {0, 0, -1}},
      {{0, 0, 1}, {0, 1, 0}, Pi / 2, {-1, 0, 0}},
      {{1, 0, 0}, {0, 0, 1}, Pi, {-1, 0, 0}},
      {{1, 2, 3}, {1, 2, 3}, 1.1f, {1, 2, 3}},  // the axis itself stays
  };
  for (const Case &C : Cases) {
    const TMatrix4 M = Mat4Rotation(C.Axis, C.Angle);
    ExpectVec(Vec3TransformAffine(C.P, M), C.Want, 1e-5f);
    // The 3x3 rotation must move each point to the same place as the 4x4 one.
    ExpectVec(Vec3Transform3(C.P, Mat3Rotation(C.Axis, C.Angle)), C.Want, 1e-5f);
    // Column 3 and row 3 are those of the identity.
    EXPECT_EQ(M[3], 0);
    EXPECT_EQ(M[7], 0);
    EXPECT_EQ(M[11], 0);
    EXPECT_EQ(M[12], 0);
    EXPECT_EQ(M[13], 0);
    EXPECT_EQ(M[14], 0);
    EXPECT_EQ(M[15], 1);
  }
}

// A rotation matrix is orthonormal, so its transpose is its inverse: turning P and then turning by
// the transpose gives P back, and M times its transpose is the identity.
TEST(Rotation, Mat3IsTheUpperLeftBlockAndTransposeInverts) {
  const TVector3 Axis{0.3f, -1, 2};
  const TMatrix4 M = Mat4Rotation(Axis, 0.9f);
  TMatrix3 R = Mat3Rotation(Axis, 0.9f);
  for (int Row = 0; Row < 3; ++Row)
    for (int C = 0; C < 3; ++C) EXPECT_EQ(R[3 * Row + C], M[4 * Row + C]);
  const TVector3 P{1, -2, 5};
  const TVector3 Turned = Vec3Transform3(P, R);
  Mat3Transpose(R);
  ExpectVec(Vec3Transform3(Turned, R), P, 1e-5f);

  TMatrix4 T = M;
  Mat4Transpose(T);
  ExpectMat(Mat4Multiply(M, T), Mat4Identity(), 1e-6f);
  for (int Row = 0; Row < 4; ++Row)
    for (int C = 0; C < 4; ++C) EXPECT_EQ(T[4 * Row + C], M[4 * C + Row]);
}

TEST(Transforms, TranslationRowAndOrderOfProducts) {
  const TMatrix3 R = Mat3Rotation({0, 0, 1}, Pi / 2);
  const TMatrix4 M = Mat4FromMat3(R, {10, 20, 30});
  EXPECT_EQ(M[3], 0);
  EXPECT_EQ(M[7], 0);
  EXPECT_EQ(M[11], 0);
  EXPECT_EQ(M[12], 10);
  EXPECT_EQ(M[13], 20);
  EXPECT_EQ(M[14], 30);
  EXPECT_EQ(M[15], 1);
  // (1,0,0) rotates to (0,-1,0), and then row 12..14 adds (10,20,30), giving (10,19,30).
  ExpectVec(Vec3TransformAffine({1, 0, 0}, M), {10, 19, 30}, 1e-5f);

  // A * B applies A first: rotate then translate.
  TMatrix4 Shift = Mat4Identity();
  Shift[12] = 5;
  const TMatrix4 Turn = Mat4Rotation({0, 0, 1}, Pi / 2);
  // Turn then Shift: (1,0,0) becomes (0,-1,0) and then (5,-1,0). Shift then Turn: (6,0,0) becomes
  // (0,-6,0).
  ExpectVec(Vec3TransformAffine({1, 0, 0}, Mat4Multiply(Turn, Shift)), {5, -1, 0}, 1e-5f);
  ExpectVec(Vec3TransformAffine({1, 0, 0}, Mat4Multiply(Shift, Turn)), {0, -6, 0}, 1e-5f);

  const TVector4 Q = Vec4Transform({1, 0, 0, 1}, M);
  EXPECT_NEAR(Q.x, 10, 1e-5f);
  EXPECT_NEAR(Q.y, 19, 1e-5f);
  EXPECT_NEAR(Q.z, 30, 1e-5f);
  EXPECT_NEAR(Q.w, 1, 1e-6f);
  // Column 3 is used by the 4-vector transform only.
  TMatrix4 W = Mat4Identity();
  W[3] = 2;
  // w' = x*M[3] + w*M[15] = 1*2 + 1*1 = 3, while the affine transform ignores column 3 and leaves
  // (1,0,0) as it is.
  EXPECT_EQ(Vec4Transform({1, 0, 0, 1}, W).w, 3);
  ExpectVec(Vec3TransformAffine({1, 0, 0}, W), {1, 0, 0}, 0);
}

TEST(Scalars, SignedPowerTable) {
  struct Case { float X, Y, Want; };
  // SignedPower keeps the sign of X: (-2)^2 gives -4 and (-4)^0.5 gives -2. Any X to the power 0
  // gives 1, 0^0 included, and a zero base with a nonzero exponent gives 0, even for a negative
  // exponent.
  const Case Cases[] = {
      {2, -1, 0.5f}, {-2, 3, -8}, {-2, 2, -4}, {0, 0, 1}, {0, 2, 0}, {0, -2, 0},
      {5, 0, 1},    {-5, 0, 1}, {4, 0.5f, 2}, {-4, 0.5f, -2}, {-2, -2, -0.25f}, {9, 1, 9},
  };
  for (const Case &C : Cases) EXPECT_FLOAT_EQ(SignedPower(C.X, C.Y), C.Want) << C.X << " ^ " << C.Y;
}

TEST(Scalars, CeilModTable) {
  struct Case { float X, Y, Want; };
  // Each expected value is X - Y*ceil(X/Y), which lies in (-Y, 0]: 370 gives 370 - 720 = -350,
  // 720.5 gives 720.5 - 1080 = -359.5, and -370 gives -370 + 360 = -10.
  const Case Cases[] = {
      {370, 360, -350}, {360, 360, 0}, {-10, 360, -10}, {0, 360, 0}, {720.5f, 360, -359.5f}, {-370, 360, -10},
  };
  for (const Case &C : Cases) EXPECT_FLOAT_EQ(CeilMod(C.X, C.Y), C.Want) << C.X << " mod " << C.Y;
}

TEST(Scalars, MaxReturnsFirstOnTies) {
  EXPECT_EQ(Max(3, 3), 3);
  EXPECT_EQ(Max(2, 3), 3);
  EXPECT_EQ(Max(4, 3), 4);
  // +0 and -0 compare equal: the first is returned.
  EXPECT_TRUE(std::signbit(Max(-0.0f, 0.0f)));
  EXPECT_FALSE(std::signbit(Max(0.0f, -0.0f)));
}

TEST(Scalars, IsNaNLooksAtTheBits) {
  EXPECT_FALSE(IsNaN(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsNaN(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsNaN(0.0));
  EXPECT_FALSE(IsNaN(std::numeric_limits<double>::max()));
  EXPECT_FALSE(IsNaN(std::numeric_limits<double>::denorm_min()));
  EXPECT_TRUE(IsNaN(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(IsNaN(std::numeric_limits<double>::signaling_NaN()));
  EXPECT_TRUE(IsNaN(-std::numeric_limits<double>::quiet_NaN()));
  // A float NaN widened to double is still a NaN.
  EXPECT_TRUE(IsNaN(static_cast<double>(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Scalars, SinCosDomain) {
  // 2^63 is the largest magnitude accepted. The next float above it and both infinities raise
  // EMathError, while a NaN passes through as NaN without a throw.
  const float Limit = 9223372036854775808.0f;  // 2^63 exactly
  EXPECT_NO_THROW(Sin(Limit));
  EXPECT_NO_THROW(Cos(-Limit));
  const float Beyond = std::nextafter(Limit, std::numeric_limits<float>::infinity());
  const float Inf = std::numeric_limits<float>::infinity();
  for (float X : {Beyond, -Beyond, Inf, -Inf}) {
    EXPECT_THROW(Sin(X), EMathError) << X;
    EXPECT_THROW(Cos(X), EMathError) << X;
  }
  EXPECT_TRUE(std::isnan(Sin(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_NEAR(Sin(Pi / 2), 1, Tol);
  EXPECT_NEAR(Cos(Pi), -1, Tol);
  float S = 0, C = 0;
  SinCos(Pi / 6, S, C);
  EXPECT_NEAR(S, 0.5f, Tol);
  EXPECT_NEAR(C, std::sqrt(3.0f) / 2, Tol);
}

}  // namespace
