#include "world/Background.h"

#include <algorithm>
#include <cmath>

#include "sim/NewGeometry.h"
#include "platform/GL.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"
#include "world/Walls.h"

namespace {
constexpr float SinglePi = 3.1415927f;
constexpr float Pi = 3.14159265f;
}

TBackground::TBackground() : FTexture(TGLTexture::CreateBound()) { TBasicSystem::LoadTexture("Data\\Background.bmp"); }

void TBackground::UpdateGrid() {
  const float P = FPhase;
  for (int I = 0; I < GridSize; ++I) {
    // Every term depends on the column only: the ripples move whole columns.
    const float X = 25 * (2 * Sin(10 * I * SinglePi / 360 + 6 * P) + 2 * I - 16);
    const float YWave = 8 * Cos(20 * I * SinglePi / 360 + 3 * P);
    const float Z = 70 * Sin(20 * I * SinglePi / 360 + 4 * P);
    for (int J = 0; J < GridSize; ++J) FGrid[I][J] = Vec3Make(X, 25 * (YWave + 2 * J - 16), Z);
  }
}

void TBackground::Render() {
  if (GlobalSystem != nullptr && GlobalSystem->Executor != nullptr && !GlobalSystem->Executor->PaintBackground()) return;
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0, 0, -230);
  glColor3f(1, 1, 1);
  glRotatef(-2 * FPhase * 180 / SinglePi, 0, 0, 1);
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  UpdateGrid();
  constexpr float Step = 1.0f / 16;
  glBegin(GL_QUADS);
  for (int I = 0; I < GridSize - 1; ++I)
    for (int J = 0; J < GridSize - 1; ++J) {
      glTexCoord2f((I + 1) * Step, J * Step);
      glVertex3fv(&FGrid[I + 1][J].x);
      glTexCoord2f((I + 1) * Step, (J + 1) * Step);
      glVertex3fv(&FGrid[I + 1][J + 1].x);
      glTexCoord2f(I * Step, (J + 1) * Step);
      glVertex3fv(&FGrid[I][J + 1].x);
      glTexCoord2f(I * Step, J * Step);
      glVertex3fv(&FGrid[I][J].x);
    }
  glEnd();
  glPopMatrix();
}

bool BackgroundBoxes(const TWall &Walls, const TCamera &Camera, std::vector<TWindowBox> &Boxes) {
  Boxes.clear();
  TMatrix4 ModelView, Projection;
  glGetFloatv(GL_MODELVIEW_MATRIX, ModelView.data());
  glGetFloatv(GL_PROJECTION_MATRIX, Projection.data());
  // A perspective projection: the near distance and how far the near rectangle reaches.
  if (Projection[11] != -1 || Projection[15] != 0 || Projection[0] == 0 || Projection[5] == 0) return false;
  const double Near = Projection[14] / (static_cast<double>(Projection[10]) - 1);
  const double Corner = Near * std::sqrt(1 + 1 / (static_cast<double>(Projection[0]) * Projection[0]) +
                                          1 / (static_cast<double>(Projection[5]) * Projection[5]));
  if (!(Near > 0)) return false;
  const float R = Walls.FRadius, H = Walls.FHalfLength;
  const TVector3 &Eye = Camera.Position;
  const double EyeRadius = std::hypot(static_cast<double>(Eye.x), static_cast<double>(Eye.y));
  // Every point of the tube and ring (out to R + 3) well within 160 units of the eye.
  const double Reach = std::sqrt(static_cast<double>(R + 3) * (R + 3) + static_cast<double>(H) * H);
  if (!(std::sqrt(EyeRadius * EyeRadius + static_cast<double>(Eye.z) * Eye.z) + Reach < 150)) return false;
  // The wall is no nearer the axis than the middles of the coarsest detail's 24 facets.
  const bool Inside = std::fabs(Eye.z) < H && EyeRadius + 2 * Corner < R * std::cos(Pi / 24);
  const bool BeforeNearEnd = Eye.z < -H;
  if (!Inside && !BeforeNearEnd) return false;

  const TMatrix4 M = Mat4Multiply(ModelView, Projection);
  const auto Clip = [&](float X, float Y, float Z) { return Vec4Transform(Vec4FromVec3(Vec3Make(X, Y, Z), 1), M); };
  std::array<GLint, 4> Viewport;
  glGetIntegerv(GL_VIEWPORT, Viewport.data());
  // Normalized device coordinates to a window box with a pixel to spare, within the view.
  const auto ToBox = [&](double Left, double Right, double Bottom, double Top) {
    if (Left > Right || Bottom > Top) return TWindowBox{Viewport[0], Viewport[1], 0, 0};
    const auto Column = [&](double X) { return std::clamp(Viewport[0] + (X + 1) * 0.5 * Viewport[2], -1.0e6, 1.0e6); };
    const auto Row = [&](double Y) { return std::clamp(Viewport[1] + (Y + 1) * 0.5 * Viewport[3], -1.0e6, 1.0e6); };
    const GLint X0 = std::max<GLint>(Viewport[0], static_cast<GLint>(std::floor(Column(Left))) - 1);
    const GLint X1 = std::min<GLint>(Viewport[0] + Viewport[2], static_cast<GLint>(std::ceil(Column(Right))) + 1);
    const GLint Y0 = std::max<GLint>(Viewport[1], static_cast<GLint>(std::floor(Row(Bottom))) - 1);
    const GLint Y1 = std::min<GLint>(Viewport[1] + Viewport[3], static_cast<GLint>(std::ceil(Row(Top))) + 1);
    return TWindowBox{X0, Y0, std::max<GLint>(0, X1 - X0), std::max<GLint>(0, Y1 - Y0)};
  };

  // The open ends.
  double Left = 1, Right = -1, Bottom = 1, Top = -1;
  const auto Extend = [&](double X, double Y) {
    Left = std::min(Left, X);
    Right = std::max(Right, X);
    Bottom = std::min(Bottom, Y);
    Top = std::max(Top, Y);
  };
  constexpr int Sides = 64;
  const float Outer = R / std::cos(Pi / Sides) * 1.001f;  // around the end's circle
  for (const float Z : {-H, H}) {
    if (Z < 0 && !Inside) continue;
    std::array<TVector4, Sides> Outline;
    for (int K = 0; K < Sides; ++K) {
      const float Angle = 2 * Pi * static_cast<float>(K) / Sides;
      Outline[K] = Clip(Outer * std::cos(Angle), Outer * std::sin(Angle), Z);
    }
    for (int K = 0; K < Sides; ++K) {
      const TVector4 &A = Outline[K], &B = Outline[(K + 1) % Sides];
      // Distance from the near plane in clip space (z >= -w inside); inside means w > 0.
      const float Da = A.z + A.w, Db = B.z + B.w;
      if (Da >= 0) {
        if (!(A.w > 0)) return false;
        Extend(static_cast<double>(A.x) / A.w, static_cast<double>(A.y) / A.w);
      }
      if ((Da >= 0) != (Db >= 0)) {
        const float T = Da / (Da - Db);
        const TVector4 C{A.x + (B.x - A.x) * T, A.y + (B.y - A.y) * T, A.z + (B.z - A.z) * T, A.w + (B.w - A.w) * T};
        if (!(C.w > 0)) return false;
        Extend(static_cast<double>(C.x) / C.w, static_cast<double>(C.y) / C.w);
      }
    }
  }
  Boxes.push_back(ToBox(Left, Right, Bottom, Top));
  if (Inside) return true;

  // Before the near end: the view outside the ring. The whole ring must lie beyond the
  // near plane (else OpenGL cuts a hole into it).
  std::array<TVector2, 24> Ring;
  for (int K = 0; K < 24; ++K) {
    const float Angle = 2 * Pi * static_cast<float>(K) / 24;
    const TVector4 C = Clip((R + 3) * std::cos(Angle), (R + 3) * std::sin(Angle), -H);
    if (!(C.z + C.w > 0) || !(C.w > 0)) return false;
    Ring[K] = Vec2Make(C.x / C.w, C.y / C.w);
  }
  double Area = 0;
  for (int K = 0; K < 24; ++K) {
    const TVector2 &A = Ring[K], &B = Ring[(K + 1) % 24];
    Area += static_cast<double>(A.u) * B.v - static_cast<double>(B.u) * A.v;
  }
  if (Area == 0) return false;
  // Outside a convex polygon means outside one of its edges: each edge's outer side cut
  // from the view's square, and the box of all those pieces.
  Left = 1, Right = -1, Bottom = 1, Top = -1;
  for (int K = 0; K < 24; ++K) {
    const TVector2 &A = Ring[K], &B = Ring[(K + 1) % 24];
    // > 0 on the polygon's outer side of edge A-B.
    const auto Outside = [&](double X, double Y) {
      const double Cross = (static_cast<double>(B.u) - A.u) * (Y - A.v) - (static_cast<double>(B.v) - A.v) * (X - A.u);
      return Area > 0 ? -Cross : Cross;
    };
    const double Square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int C = 0; C < 4; ++C) {
      const double *P = Square[C], *Q = Square[(C + 1) % 4];
      const double Dp = Outside(P[0], P[1]), Dq = Outside(Q[0], Q[1]);
      if (Dp >= 0) Extend(P[0], P[1]);
      if ((Dp >= 0) != (Dq >= 0)) {
        const double T = Dp / (Dp - Dq);
        Extend(P[0] + (Q[0] - P[0]) * T, P[1] + (Q[1] - P[1]) * T);
      }
    }
  }
  Boxes.push_back(ToBox(Left, Right, Bottom, Top));
  return true;
}
