#include "world/Lights.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "options/KeltoOptions.h"
#include "platform/GL.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "world/BallView.h"
#include "sim/NewGeometry.h"
#include "world/Walls.h"

TVector3 PlacedLightPosition(int Index, float NearZ, float FarZ, float WallRadius) {
  // Twelfths of a turn for lights 0..5.
  static constexpr int Twelfths[6] = {1, 5, 9, 2, 6, 10};
  // k * 2 * pi / 12 with pi the float 3.1415927, worked out in double and rounded once.
  const float Angle =
      static_cast<float>(Twelfths[Index < 0 || Index > 5 ? 0 : Index] * 2 * static_cast<double>(3.1415927f) / 12);
  const float Distance = WallRadius - 0.5f;
  const float Z = Index < 3 ? FarZ + 1 : NearZ - 1;
  return Vec3Make(Cos(Angle) * Distance, Sin(Angle) * Distance, Z);
}

TLights::TLights() : FTexture(TGLTexture::CreateBound()) { TBasicSystem::LoadTexture("Data\\Light.bmp"); }

void TLights::PlaceLights(float Z0, float Z1, float Radius) {
  for (int I = 0; I < LightCount(); ++I)
    SetLight(I, Vec4FromVec3(PlacedLightPosition(I, Z0, Z1, Radius), 1));
}

void TLights::RenderFlares(uint8_t FlareGroup) {
  glPushMatrix();
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  glColor3f(1, 1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthMask(GL_FALSE);
  glLoadIdentity();
  const TMatrix4 &View = GlobalSystem->ViewMatrix;
  static constexpr float S[4] = {0, 1, 0, 1};
  static constexpr float T[4] = {1, 1, 0, 0};
  static constexpr int Order[6] = {0, 2, 3, 0, 3, 1};
  glBegin(GL_TRIANGLES);
  const int First = FlareGroup == 0 ? 0 : 3;
  for (int I = First; I < First + 3; ++I) {
    const TVector4 E = Vec4Transform(FLightPositions[I], View);
    for (int C : Order) {
      glTexCoord2f(S[C], T[C]);
      glVertex3f(E.x + 1.4f * S[C] - 0.7f, E.y + 1.4f * T[C] - 0.7f, E.z);
    }
  }
  glEnd();
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glPopMatrix();
}

bool IsTriangleLit(const TVector3 &V0, const TVector3 &V1, const TVector3 &V2, const TVector3 &L) {
  // Vec3Cross(V1 - V0, V2 - V1) and the two Vec3Dot products written out, the same float
  // operations in the same order: the silhouette search runs this for every triangle of
  // the ball, six times a frame, and the library calls cost more than the arithmetic.
  const float Ax = V1.x - V0.x, Ay = V1.y - V0.y, Az = V1.z - V0.z;
  const float Bx = V2.x - V1.x, By = V2.y - V1.y, Bz = V2.z - V1.z;
  const float Nx = Ay * Bz - Az * By, Ny = Az * Bx - Ax * Bz, Nz = Ax * By - Ay * Bx;
  return Nx * L.x + Ny * L.y + Nz * L.z > Nx * V0.x + Ny * V0.y + Nz * V0.z;
}

void FindSilhouette(const TTriangleMesh &Mesh, const TVector3 &L, std::vector<TEdgeIndices> &Silhouette) {
  Silhouette.clear();
  const auto &Vertices = Mesh.FVertices.Vertices;
  const auto &Triangles = Mesh.FTriangles.Vertices;
  const auto &TriangleEdges = Mesh.FTriangles.Edges;
  const int32_t EdgeCount = Mesh.FEdges.Count;
  // Per edge, how many lit triangles use it (counting stops at 2) and the last of them.
  // A triangle is in an edge's triangle list once for each of its sides that is that
  // edge, so going through the lit triangles' own edge indices counts what the lists hold
  // without walking a list per edge.
  static std::vector<uint8_t> LitCount;  // main thread only
  static std::vector<int32_t> LitBy;
  LitCount.assign(static_cast<size_t>(EdgeCount), 0);
  LitBy.resize(static_cast<size_t>(EdgeCount));
  for (int32_t T = 0; T < Mesh.FTriangles.Count; ++T) {
    const TTriangleIndices &V = Triangles[T];
    if (!IsTriangleLit(Vertices[V[0]].Position, Vertices[V[1]].Position, Vertices[V[2]].Position, L)) continue;
    for (const int32_t E : TriangleEdges[T]) {
      if (E < 0 || E >= EdgeCount) continue;  // a mesh without adjacency
      if (LitCount[E] < 2) ++LitCount[E];
      LitBy[E] = T;
    }
  }
  for (int32_t E = 0; E < EdgeCount; ++E) {
    if (LitCount[E] != 1) continue;
    const TEdgeIndices &Ends = Mesh.FEdges.Vertices[E];
    const TTriangleIndices &V = Triangles[LitBy[E]];
    bool RunsAToB = false;
    for (int C = 0; C < 3; ++C)
      if (V[C] == Ends[0] && V[(C + 1) % 3] == Ends[1]) RunsAToB = true;
    Silhouette.push_back(RunsAToB ? Ends : TEdgeIndices{Ends[1], Ends[0]});
  }
}

namespace {

// The ball's shadow volume for light L given in the ball's own frame: every silhouette
// edge pushed away from the light to eleven times its distance, without caps, as quads
// of four corners each (two triangles by ShadowQuadIndices).
struct TShadowVolume {
  std::vector<TVector3> Corners;
  std::vector<uint32_t> Indices;

  void Build(const TTriangleMesh &Mesh, const TVector3 &L) {
    static std::vector<TEdgeIndices> Silhouette;  // main thread only
    FindSilhouette(Mesh, L, Silhouette);
    const auto &Vertices = Mesh.FVertices.Vertices;
    Corners.clear();
    Indices.clear();
    for (const TEdgeIndices &Edge : Silhouette) {
      const uint32_t First = static_cast<uint32_t>(Corners.size());
      const TVector3 Q0 = Vertices[Edge[0]].Position, Q1 = Vertices[Edge[1]].Position;
      Corners.insert(Corners.end(), {Q0, Q1, Vec3Lerp(Q0, L, -10), Vec3Lerp(Q1, L, -10)});
      for (const uint32_t Index : ShadowQuadIndices) Indices.push_back(First + Index);
    }
  }

  // The window rectangle (x, y, width, height) holding every pixel the quads can cover,
  // with a pixel to spare: each quad is cut at the near plane, as OpenGL clips it, and
  // the rest projected. False when there is nothing to draw.
  bool WindowBounds(const TBall &Ball, std::array<GLint, 4> &Box) const {
    if (Indices.empty()) return false;
    TMatrix4 ModelView, Projection;
    glPushMatrix();
    glTranslatef(Ball.FPosition.x, Ball.FPosition.y, Ball.FPosition.z);
    glMultMatrixf(Ball.FOrientation.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, ModelView.data());
    glPopMatrix();
    glGetFloatv(GL_PROJECTION_MATRIX, Projection.data());
    const TMatrix4 M = Mat4Multiply(ModelView, Projection);
    std::array<GLint, 4> Viewport;
    glGetIntegerv(GL_VIEWPORT, Viewport.data());
    double Left = 1, Right = -1, Bottom = 1, Top = -1;
    const auto Extend = [&](const TVector4 &C) {
      const double X = static_cast<double>(C.x) / C.w, Y = static_cast<double>(C.y) / C.w;
      Left = std::min(Left, X);
      Right = std::max(Right, X);
      Bottom = std::min(Bottom, Y);
      Top = std::max(Top, Y);
    };
    for (size_t First = 0; First + 3 < Corners.size(); First += 4) {
      // The quad's outline: Q0, Q1, Q3, Q2.
      std::array<TVector4, 4> Quad;
      const size_t Order[4] = {0, 1, 3, 2};
      for (int K = 0; K < 4; ++K) Quad[K] = Vec4Transform(Vec4FromVec3(Corners[First + Order[K]], 1), M);
      for (int K = 0; K < 4; ++K) {
        const TVector4 &A = Quad[K], &B = Quad[(K + 1) % 4];
        // Distance from the near plane in clip space (z >= -w inside); inside means w > 0.
        const float Da = A.z + A.w, Db = B.z + B.w;
        if (Da >= 0) {
          if (!(A.w > 0)) return false;  // a degenerate projection: no bound
          Extend(A);
        }
        if ((Da >= 0) != (Db >= 0)) {
          const float T = Da / (Da - Db);
          const TVector4 C{A.x + (B.x - A.x) * T, A.y + (B.y - A.y) * T, A.z + (B.z - A.z) * T, A.w + (B.w - A.w) * T};
          if (!(C.w > 0)) return false;
          Extend(C);
        }
      }
    }
    if (Left > Right) {
      Box = {Viewport[0], Viewport[1], 0, 0};  // all in front of the near plane: nothing drawn
      return true;
    }
    // Normalized device coordinates to whole pixels, clamped to the viewport.
    const auto Column = [&](double X) {
      return std::clamp(Viewport[0] + (X + 1) * 0.5 * Viewport[2], -1.0e6, 1.0e6);
    };
    const auto Row = [&](double Y) { return std::clamp(Viewport[1] + (Y + 1) * 0.5 * Viewport[3], -1.0e6, 1.0e6); };
    const GLint X0 = std::max<GLint>(Viewport[0], static_cast<GLint>(std::floor(Column(Left))) - 1);
    const GLint X1 = std::min<GLint>(Viewport[0] + Viewport[2], static_cast<GLint>(std::ceil(Column(Right))) + 1);
    const GLint Y0 = std::max<GLint>(Viewport[1], static_cast<GLint>(std::floor(Row(Bottom))) - 1);
    const GLint Y1 = std::min<GLint>(Viewport[1] + Viewport[3], static_cast<GLint>(std::ceil(Row(Top))) + 1);
    Box = {X0, Y0, std::max<GLint>(0, X1 - X0), std::max<GLint>(0, Y1 - Y0)};
    return true;
  }

  // Draws every quad in one call, in the ball's frame.
  void Draw(const TBall &Ball) const {
    if (Indices.empty()) return;
    glPushMatrix();
    glTranslatef(Ball.FPosition.x, Ball.FPosition.y, Ball.FPosition.z);
    glMultMatrixf(Ball.FOrientation.data());
    glInterleavedArrays(GL_V3F, 0, Corners.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(Indices.size()), GL_UNSIGNED_INT, Indices.data());
    glPopMatrix();
  }
};

}  // namespace

// Depth-pass counting: front faces of the volume increment and back faces decrement the
// stencil where they lie in front of what is already drawn (walls and background), which
// leaves a non-zero count on every surface point inside the volume. Depth writes stay off
// for both counting passes and for the darkening quad: a volume face that wrote depth would
// hide the faces behind it from the depth test (so they could not count), and the quad,
// drawn 1.1 units in front of the eye, would hide the ball and paddles drawn after it.
void TSystem::RenderBallShadowVolume(const TVector3 &LightPos) {
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT | GL_STENCIL_BUFFER_BIT |
               GL_SCISSOR_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
  // The counting passes write no colour: no texture to sample.
  glDisable(GL_TEXTURE_2D);

  const TBall &Ball = World.Ball;
  TMatrix4 Inverse = Ball.FOrientation;
  Mat4Transpose(Inverse);
  const TVector3 L = Vec3TransformAffine(Vec3Sub(LightPos, Ball.FPosition), Inverse);

  // The silhouette is the same for both passes: found once, drawn twice.
  static TShadowVolume Volume;  // main thread only; keeps its storage between frames
  Volume.Build(*BallView->FMesh, L);
  glFrontFace(GL_CCW);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  Volume.Draw(Ball);
  glFrontFace(GL_CW);
  glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
  Volume.Draw(Ball);

  glFrontFace(GL_CCW);
  glEnable(GL_TEXTURE_2D);
  // Only pixels inside the volume's outline can hold a count: the darkening quad needs to
  // cover no more (its result elsewhere is nothing, and the stencil stays 0 there).
  std::array<GLint, 4> Box;
  if (Volume.WindowBounds(Ball, Box)) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(Box[0], Box[1], Box[2], Box[3]);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor4f(0, 0, 0, 0.3f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFF);
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_TRIANGLE_STRIP);
  glVertex3f(-2.1f, 2.1f, -1.1f);
  glVertex3f(-2.1f, -2.1f, -1.1f);
  glVertex3f(2.1f, 2.1f, -1.1f);
  glVertex3f(2.1f, -2.1f, -1.1f);
  glEnd();
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}
