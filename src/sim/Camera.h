// The camera: an eye point and three orthonormal axes; it looks along -Back. The world moves
// it (the automatic camera frames the play, and where it stands decides when a finished point
// hands over to the demo); the picture is drawn from it. A plain value. Units: world units.
#pragma once

#include "sim/Geometry.h"

struct TCamera {
  // The view matrix, row-vector convention: a world point Q maps to
  // ((Q - Position).Right, (Q - Position).Up, (Q - Position).Back), ready for glLoadMatrixf.
  TMatrix4 GetViewMatrix() const;
  void GetViewMatrix(TMatrix4 &M) const { M = GetViewMatrix(); }
  TVector3 Position{0, 0, 0};
  TVector3 Back{0, 0, 1};
  TVector3 Right{1, 0, 0};
  TVector3 Up{0, 1, 0};
};
