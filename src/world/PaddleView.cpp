#include "world/PaddleView.h"

#include <cmath>

#include "platform/GL.h"
#include "world/KeltoSystems.h"
#include "world/Lights.h"

namespace {

constexpr float Pi = 3.14159265358979f;

TModelDetail CurrentModelDetail() { return GlobalOptions ? GlobalOptions->ModelDetail() : mdNormal; }

}  // namespace

TPaddleView::TPaddleView(int Index) : FMesh(std::make_unique<TTriangleMesh>()) {
  FMesh->FKeepsAdjacency = false;  // no silhouette of a paddle is ever searched
  FMesh->FKeepsArrays = false;     // nor its vertices read after the upload
  FillMesh(*FMesh, Index == 0 ? 0 : 1, CurrentModelDetail(), 2.0f, 0.3f);
  FMesh->Upload();
  TBasicSystem::CreateTexture(FTexture, "Data\\Paddle.bmp");
  TBasicSystem::CreateTexture(FLightTexture, "Data\\PaddleLight.tga");
}

void TPaddleView::FillMesh(TTriangleMesh &Mesh, int Index, TModelDetail Detail, float Radius, float HalfThickness) {
  const int S = PaddleSlices[Index == 0 ? 0 : 1][Detail];
  const int K = PaddleRings[Index == 0 ? 0 : 1][Detail];
  const float r = Radius;
  const float h = HalfThickness;
  Mesh.Clear();
  Mesh.FVertices.HasTexCoords2 = true;
  Mesh.FVertices.SetCount((K + 1) * S + 2);
  for (int k = 0; k <= K; ++k) {
    const float Phi = static_cast<float>(k) * Pi / static_cast<float>(K);
    // Faces use the texture's central disc, the rim is unrolled onto the ring around it.
    const float w = 0.5f * (r + h * (Pi / 2 - std::fabs(Phi - Pi / 2))) / (r + h * Pi / 2);
    for (int j = 0; j < S; ++j) {
      const float Theta = static_cast<float>(j) * 2 * Pi / static_cast<float>(S);
      const int I = k * S + j;
      TMeshVertex &V = Mesh.FVertices.Vertices[I];
      const float Rim = r + h * std::sin(Phi);
      V.Position = Vec3Make(Rim * std::cos(Theta), Rim * std::sin(Theta), h * std::cos(Phi));
      V.Normal = Vec3Make(std::sin(Phi) * std::cos(Theta), std::sin(Phi) * std::sin(Theta), std::cos(Phi));
      V.TexCoord = Vec2Make(0.5f + w * std::cos(Theta), 0.5f + w * std::sin(Theta));
      Mesh.FVertices.TexCoords2[I] = Vec2Make(V.Position.x, V.Position.y);
      Mesh.FVertices.Flags[I] = 1;
    }
  }
  const int Top = (K + 1) * S;
  const int Bottom = Top + 1;
  for (int c = 0; c < 2; ++c) {
    TMeshVertex &V = Mesh.FVertices.Vertices[Top + c];
    V.Position = Vec3Make(0, 0, c == 0 ? h : -h);
    V.Normal = Vec3Make(0, 0, c == 0 ? 1.0f : -1.0f);
    V.TexCoord = Vec2Make(0.5f, 0.5f);
    Mesh.FVertices.TexCoords2[Top + c] = Vec2Make(0, 0);
    Mesh.FVertices.Flags[Top + c] = 1;
  }

  auto v = [S](int k, int j) { return k * S + j; };
  Mesh.FTriangles.SetCapacity((2 * K + 2) * S);
  for (int j = 0; j < S; ++j) {
    const int j1 = (j + 1) % S;
    Mesh.AddTriangle(Top, v(0, j), v(0, j1));
    Mesh.AddTriangle(Bottom, v(K, j1), v(K, j));
    for (int k = 0; k < K; ++k) {
      Mesh.AddTriangle(v(k, j), v(k + 1, j1), v(k, j1));
      Mesh.AddTriangle(v(k, j), v(k + 1, j), v(k + 1, j1));
    }
  }
}

int TPaddleView::NearestLight(const TPaddle &Paddle, const TLights &Lights) {
  const auto [First, Last] = PaddleLightRange[Paddle.FIndex];
  int Best = First;
  float BestDistance = Vec3Length(Vec3Sub(Lights.Position(First), Paddle.FPosition));
  for (int i = First + 1; i <= Last; ++i) {
    const float Distance = Vec3Length(Vec3Sub(Lights.Position(i), Paddle.FPosition));
    if (Distance < BestDistance) {
      Best = i;
      BestDistance = Distance;
    }
  }
  return Best;
}

void TPaddleView::Render(const TPaddle &Paddle, const TLights &Lights) {
  const float AngleDegrees = Paddle.FAngle * 180.0f / Pi;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  glPushMatrix();
  glTranslatef(Paddle.FPosition.x, Paddle.FPosition.y, Paddle.FPosition.z);
  glRotatef(AngleDegrees, 0, 0, 1);
  glColor4f(1, 1, 1, 1);
  const bool Multitexture = kgl::ARB_multitexture;
  if (Multitexture) {
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FLightTexture.Name());
    const TVector3 L = Lights.Position(NearestLight(Paddle, Lights));
    // Maps each point of the paddle to 0.5 + 0.08 * (its world x, y - the light's x, y):
    // the spot lies still under the light, 12.5 units across, while the paddle moves and spins.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0);
    glScalef(0.08f, 0.08f, 1);
    glTranslatef(Paddle.FPosition.x - L.x, Paddle.FPosition.y - L.y, 0);
    glRotatef(AngleDegrees, 0, 0, 1);
    // Beyond the spot the paddle keeps the light texture's rim. GL_CLAMP would blend the
    // rim with the (transparent) border colour along the spot's edge, which draws a hard
    // seam across a paddle standing there; clamping to the edge texels does not.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glColor4f(1, 1, 1, 0.3f);
  }
  FMesh->Render();
  if (Multitexture) {
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glPopMatrix();
  glDisable(GL_BLEND);
}
