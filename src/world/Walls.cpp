#include "world/Walls.h"

#include <cmath>

#include "sim/Exceptions.h"
#include "platform/GL.h"
#include "sim/Ball.h"
#include "world/KeltoSystems.h"
#include "world/Lights.h"

namespace {

constexpr float Pi = 3.14159265358979f;

TModelDetail CurrentModelDetail() { return GlobalOptions ? GlobalOptions->ModelDetail() : mdNormal; }

void LoadWallTexture(TGLTexture &Texture, const char *FileName) {
  Texture.Generate();
  glBindTexture(GL_TEXTURE_2D, Texture.Name());
  TBasicSystem::LoadTexture(FileName);
}

}  // namespace

TWallView::TWallView(const TWall &Arena)
    : FRadius(Arena.FRadius),
      FHalfLength(Arena.FHalfLength),
      FTubeMesh(std::make_unique<TTriangleMesh>()),
      FRingMesh(std::make_unique<TTriangleMesh>()) {
  LoadWallTexture(FWallTexture, "Data\\Wall.bmp");
  LoadWallTexture(FShadowTexture, "Data\\BallShadow.bmp");
  LoadWallTexture(FLightTexture, "Data\\WallLight.bmp");
  BuildMeshes();
}

TWallView::~TWallView() = default;

void TWallView::BuildMeshes() {
  const TModelDetail Detail = CurrentModelDetail();
  // Only the ball's silhouette is ever searched: the arena keeps no edges, and once
  // uploaded no arrays.
  for (TTriangleMesh *Mesh : {FTubeMesh.get(), FRingMesh.get()}) {
    Mesh->FKeepsAdjacency = false;
    Mesh->FKeepsArrays = false;
  }
  FillTubeMesh(*FTubeMesh, Detail, FRadius, FHalfLength);
  FTubeMesh->Upload();
  FillRingMesh(*FRingMesh, Detail, FRadius, FHalfLength);
  FRingMesh->Upload();
}

void TWallView::FillTubeMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius, float HalfLength) {
  const int A = WallSectorSegments[Detail];
  const int B = WallThirdSegments[Detail];
  const float dTheta = 2 * Pi / static_cast<float>(6 * A);
  Mesh.Clear();
  Mesh.FVertices.HasTexCoords2 = true;
  // Along its length the tube is flat and both texture coordinates are linear, so each
  // third is drawn as one strip of quads from its first row (j = 0) to its last (j = B):
  // the pixels are those of B rows of quads, without the vertices in between. Around the
  // tube the detail stays A segments per sector.
  constexpr int Rows = 2;
  Mesh.FVertices.SetCount(6 * (A + 1) * 3 * Rows);
  // Seams between sectors and between thirds are duplicated so that every copy carries
  // the texture coordinates of its own sector and third.
  int I = 0;
  for (int s = 0; s < 6; ++s)
    for (int a = 0; a <= A; ++a) {
      const float Theta = static_cast<float>(s * A + a) * dTheta;
      const float c = std::cos(Theta);
      const float sn = std::sin(Theta);
      for (int k = 0; k < 3; ++k)
        for (int r = 0; r < Rows; ++r, ++I) {
          const int j = r * B;
          const int n = k * B + j;
          TMeshVertex &V = Mesh.FVertices.Vertices[I];
          V.Position = Vec3Make(Radius * c, Radius * sn, (2.0f * n / (3.0f * B) - 1.0f) * HalfLength);
          V.Normal = Vec3Make(-c, -sn, 0);
          V.TexCoord = Vec2Make(static_cast<float>(a) / A, static_cast<float>(j) / B);
          Mesh.FVertices.TexCoords2[I] =
              Vec2Make(static_cast<float>(s * A + a) / (6.0f * A), static_cast<float>(n) / (3.0f * B));
          Mesh.FVertices.Flags[I] = 1;
        }
    }
  auto v = [A](int s, int a, int k, int r) { return ((s * (A + 1) + a) * 3 + k) * Rows + r; };
  Mesh.FTriangles.SetCapacity(36 * A);
  // Counter-clockwise seen from the axis: the inside of the tube is the front.
  for (int s = 0; s < 6; ++s)
    for (int a = 0; a < A; ++a)
      for (int k = 0; k < 3; ++k) {
        Mesh.AddTriangle(v(s, a, k, 0), v(s, a, k, 1), v(s, a + 1, k, 1));
        Mesh.AddTriangle(v(s, a, k, 0), v(s, a + 1, k, 1), v(s, a + 1, k, 0));
      }
}

void TWallView::FillRingMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius, float HalfLength) {
  const int A = WallSectorSegments[Detail];
  const float dTheta = 2 * Pi / static_cast<float>(6 * A);
  Mesh.Clear();
  Mesh.FVertices.SetCount(12 * (A + 1));
  int I = 0;
  for (int s = 0; s < 6; ++s)
    for (int a = 0; a <= A; ++a) {
      const float Theta = static_cast<float>(s * A + a) * dTheta;
      const float c = std::cos(Theta);
      const float sn = std::sin(Theta);
      const float u = static_cast<float>(a) / A;
      TMeshVertex &Outer = Mesh.FVertices.Vertices[I];
      Outer.Position = Vec3Make((Radius + 3) * c, (Radius + 3) * sn, -HalfLength);
      Outer.Normal = Vec3Make(0, 0, -1);
      Outer.TexCoord = Vec2Make(u, 1);
      Mesh.FVertices.Flags[I++] = 1;
      TMeshVertex &Inner = Mesh.FVertices.Vertices[I];
      Inner.Position = Vec3Make(Radius * c, Radius * sn, -HalfLength);
      Inner.Normal = Vec3Make(0, 0, -1);
      Inner.TexCoord = Vec2Make(u, 0);
      Mesh.FVertices.Flags[I++] = 1;
    }
  Mesh.FTriangles.SetCapacity(12 * A);
  // Facing -z, towards the camera outside the near end.
  for (int s = 0; s < 6; ++s)
    for (int a = 0; a < A; ++a) {
      const int o = 2 * (s * (A + 1) + a);
      const int o1 = o + 2;
      Mesh.AddTriangle(o, o + 1, o1 + 1);
      Mesh.AddTriangle(o, o1 + 1, o1);
    }
}

void TWallView::Render(const TBall &Ball, const TLights &Lights) {
  glBindTexture(GL_TEXTURE_2D, FWallTexture.Name());
  const bool Multitexture = kgl::ARB_multitexture;
  if (Multitexture) {
    // The light map multiplies the wall texture (default texture environment).
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FLightTexture.Name());
  } else {
    // No second unit: the bare wall at half brightness stands in for the light map.
    glColor3f(0.5f, 0.5f, 0.5f);
  }
  FTubeMesh->Render();
  if (Multitexture) {
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  if (GlobalOptions && GlobalOptions->Shadows()) {
    RenderBallShadows(Ball, Lights);
    glBindTexture(GL_TEXTURE_2D, FWallTexture.Name());
  }
  glColor3f(0.1f, 0.1f, 0.1f);
  FRingMesh->Render();
}

TVector3 TWallView::ProjectOntoWall(const TVector3 &Q, const TVector3 &L, float Radius) {
  const float q = Q.x * Q.x + Q.y * Q.y;
  const float b = q - (Q.x * L.x + Q.y * L.y);
  // |Q - L|^2 in x and y.
  const float a = 2 * b + L.x * L.x + L.y * L.y - q;
  TVector3 Result = Q;
  if (a > 1) {
    const float t = (std::sqrt(b * b - a * (q - Radius * Radius)) - b) / a;
    Result = Vec3Add(Q, Vec3Scale(Vec3Sub(Q, L), t));
  } else {
    // The ray runs almost along the axis: throw the point far down the tube.
    Result.z = Q.z > L.z ? 50.0f : -50.0f;
  }
  return Result;
}

void TWallView::RenderBallShadows(const TBall &Ball, const TLights &Lights) {
  const TVector3 P = Ball.FPosition;
  const float r = Ball.FRadius;
  if (std::fabs(P.z) > r + FHalfLength) return;  // beyond an end of the tube

  glBindTexture(GL_TEXTURE_2D, FShadowTexture.Name());
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);  // the shadow texture multiplies what is drawn
  glColor3f(1, 1, 1);
  for (int i = 0; i < 6; ++i) {
    const TVector3 L = Lights.Position(i);
    const TVector3 D = Vec3Sub(P, L);
    if (Vec3Dot(D, D) < 0.0001f) continue;
    TVector3 U = Vec3Cross(D, Vec3Make(1, 0, 0));
    if (Vec3Dot(U, U) < 0.0001f) U = Vec3Cross(D, Vec3Make(0, 1, 0));
    TVector3 V = Vec3Cross(D, U);
    Vec3Normalize(U);
    Vec3Normalize(V);
    U = Vec3Scale(U, 1.16f * r);
    V = Vec3Scale(V, 1.16f * r);
    const TVector3 C = ProjectOntoWall(P, L, FRadius);
    std::array<TVector3, 8> Corners;
    for (int k = 0; k < 8; ++k) {
      const auto [c, s] = ShadowOctagon[k];
      Corners[k] = ProjectOntoWall(Vec3Add(P, Vec3Add(Vec3Scale(U, c), Vec3Scale(V, s))), L, FRadius);
    }
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0.5f, 0.5f);
    glVertex3f(C.x, C.y, C.z);
    for (int k = 0; k < 8; ++k) {
      const auto [c, s] = ShadowOctagon[k];
      glTexCoord2f(0.5f + 0.5f * c, 0.5f + 0.5f * s);
      glVertex3f(Corners[k].x, Corners[k].y, Corners[k].z);
    }
    glTexCoord2f(1.0f, 0.5f);
    glVertex3f(Corners[0].x, Corners[0].y, Corners[0].z);
    glEnd();
  }
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
}
