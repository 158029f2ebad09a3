/*
 * Builds the ball's sphere mesh once and draws it each frame. The constructor loads the ball
 * texture into the view's own texture name, then fills and uploads the mesh at the detail set in
 * the options. Render places that mesh at the ball's position and orientation.
 */
#include "world/BallView.h"

#include <cmath>

#include "platform/GL.h"
#include "world/KeltoSystems.h"

namespace {

constexpr float Pi = 3.14159265358979f;

// Without an options object the sphere uses normal detail.
TModelDetail CurrentModelDetail() { return GlobalOptions ? GlobalOptions->ModelDetail() : mdNormal; }

}  // namespace

TBallView::TBallView() : FMesh(std::make_unique<TTriangleMesh>()) {
  FTexture.Generate();
  // The texture is bound before LoadTexture is called, because that call takes no texture name.
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  TBasicSystem::LoadTexture("Data\\Ball.bmp");
  FillMesh(*FMesh, CurrentModelDetail(), 1.0f);
  FMesh->Upload();
}

void TBallView::FillMesh(TTriangleMesh &Mesh, TModelDetail Detail, float Radius) {
  const int S = BallSlices[Detail];
  const int K = BallStacks[Detail];
  Mesh.Clear();
  // For S = 16 and K = 8 this is 9 × 17 = 153 vertices. Column b = S repeats the positions of b =
  // 0, so the seam can carry texture u = 1 beside u = 0.
  Mesh.FVertices.SetCount((K + 1) * (S + 1));
  for (int j = 0; j <= K; ++j) {
    // Phi runs from 0 at the +z pole to Pi at the −z pole, and Theta goes once around z.
    const float Phi = static_cast<float>(j) * Pi / static_cast<float>(K);
    for (int b = 0; b <= S; ++b) {
      const float Theta = static_cast<float>(b) * 2 * Pi / static_cast<float>(S);
      const TVector3 Normal = Vec3Make(std::sin(Phi) * std::cos(Theta), std::sin(Phi) * std::sin(Theta), std::cos(Phi));
      TMeshVertex &V = Mesh.FVertices.Vertices[(S + 1) * j + b];
      V.Normal = Normal;
      V.Position = Vec3Scale(Normal, Radius);
      // Texture v is 1 at the +z pole and 0 at the −z pole.
      V.TexCoord = Vec2Make(static_cast<float>(b) / S, 1.0f - static_cast<float>(j) / K);
      Mesh.FVertices.Flags[(S + 1) * j + b] = 1;
    }
  }
  auto v = [S](int j, int b) { return (S + 1) * j + b; };
  // Each pole cap gives S triangles, because all of its pole row's vertices sit at one point. Each
  // of the K − 2 inner bands gives 2S. So 2S + 2S(K − 2) = 2S(K − 1), which is 224 for S = 16 and
  // K = 8.
  Mesh.FTriangles.SetCapacity(2 * S * (K - 1));
  for (int b = 0; b < S; ++b) {
    Mesh.AddTriangle(v(0, b), v(1, b), v(1, b + 1));
    Mesh.AddTriangle(v(K, b), v(K - 1, b + 1), v(K - 1, b));
  }
  // Bands j = 1 … K − 2 split each quad into two triangles.
  for (int j = 1; j <= K - 2; ++j)
    for (int b = 0; b < S; ++b) {
      Mesh.AddTriangle(v(j, b), v(j + 1, b + 1), v(j, b + 1));
      Mesh.AddTriangle(v(j, b), v(j + 1, b), v(j + 1, b + 1));
    }
}

void TBallView::Render(const TBall &Ball) {
  glColor3f(1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  glPushMatrix();
  glTranslatef(Ball.FPosition.x, Ball.FPosition.y, Ball.FPosition.z);
  // The orientation is applied after the translation, so the ball turns about its own centre. The
  // push and pop hand the camera's matrix back unchanged.
  glMultMatrixf(Ball.FOrientation.data());
  FMesh->Render();
  glPopMatrix();
}
