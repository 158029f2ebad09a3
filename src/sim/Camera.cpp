#include "sim/Camera.h"

TMatrix4 TCamera::GetViewMatrix() const {
  // Rows Right, Up, Back, transposed: the columns are the axes, so V * R projects V on them.
  TMatrix3 R = {Right.x, Right.y, Right.z, Up.x, Up.y, Up.z, Back.x, Back.y, Back.z};
  Mat3Transpose(R);
  const TVector3 T = Vec3Negate(Vec3Transform3(Position, R));
  return Mat4FromMat3(R, T);
}
