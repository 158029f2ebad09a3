#include "world/Paddle.h"

#include <cmath>

#include "engine/NewGeometry.h"
#include "engine/TriangleMeshes.h"
#include "options/KeltoOptions.h"
#include "platform/GL.h"
#include "world/Ball.h"
#include "world/KeltoSystems.h"
#include "world/Playfield.h"
#include "world/Walls.h"

namespace {

constexpr float Pi = 3.14159265358979f;

TModelDetail CurrentModelDetail() { return GlobalOptions ? GlobalOptions->ModelDetail() : mdNormal; }

}  // namespace

TPaddle::TPaddle(int Index) : TPaddle(Index, TPhysicsOnly{}) {
  FMesh->FKeepsAdjacency = false;  // no silhouette of a paddle is ever searched
  FMesh->FKeepsArrays = false;     // nor its vertices read after the upload
  FillMesh(*FMesh, FIndex, CurrentModelDetail(), FRadius, FHalfThickness);
  FMesh->Upload();
  GlobalSystem->CreateTexture(FTexture, "Data\\Paddle.bmp");
  GlobalSystem->CreateTexture(FLightTexture, "Data\\PaddleLight.tga");
}

TPaddle::TPaddle(int Index, TPhysicsOnly) : FIndex(Index == 0 ? 0 : 1) { Reset(); }

TPaddle::~TPaddle() = default;

void TPaddle::Reset() {
  FRadius = 2.0f;
  FHalfThickness = 0.3f;
  FPosition = Vec3Make(0, 0, FIndex == 0 ? -10.0f : 10.0f);
  FVelocity = Vec3Make(0, 0, 0);
  FFriction = 0.5f;
  FAngularSpeed = 0.002f;
  TPlayfield &Field = Playfield();
  const float A = Field.ErrorSpreadA();
  const float B = Field.ErrorSpreadB();
  for (int k = 0; k < 3; ++k) FVelocityError[k] = static_cast<float>(RandomGaussian(1, A));
  for (int k = 0; k < 3; ++k) FPositionError[k] = static_cast<float>(RandomGaussian(1, B));
}

float TPaddle::FreeRadius() const { return Playfield().Walls().FRadius - FRadius - FHalfThickness; }

void TPaddle::Move(float DeltaTime) {
  FPosition = Vec3Add(FPosition, Vec3Scale(FVelocity, DeltaTime));
  FAngle = FAngle + FAngularSpeed * DeltaTime;
}

void TPaddle::DetectCollision(TDetectionInfo &Info) {
  const float Rho = FreeRadius();
  float T = Info.Time;
  TVector3 N{};
  if (!CylinderCrossing(FPosition, FVelocity, T, N, Playfield().Walls().FHalfLength, Rho)) return;
  Info.Reset();
  Info.VelocityTarget = &FVelocity;
  // The velocity that carries the paddle in one ms from where it is to radius 0.999 * Rho in
  // the direction it was heading: pushed into the wall, it slides along it.
  const TVector3 A = Vec3Make(FPosition.x, FPosition.y, 0);
  const TVector3 B = Vec3Add(A, FVelocity);
  Info.NewVelocity = Vec3Sub(Vec3Scale(B, 0.999f * Rho / Vec3Length(B)), A);
  Info.Time = T;
}

void TPaddle::Control(float DeltaTime) {
  TPlayfield &Field = Playfield();
  if (Field.RoundState() != 0) {
    FVelocity = Vec3Make(0, 0, 0);
    return;
  }
  if (!ComputerControlled) return;

  const TBall &Ball = Field.Ball();
  const TWall &Wall = Field.Walls();
  // The ball as the computer sees it.
  TVector3 Q = Vec3Make(Ball.FPosition.x * FPositionError.x, Ball.FPosition.y * FPositionError.y,
                        Ball.FPosition.z * FPositionError.z);
  TVector3 W = Vec3Make(Ball.FVelocity.x * FVelocityError.x, Ball.FVelocity.y * FVelocityError.y,
                        Ball.FVelocity.z * FVelocityError.z);
  const float h = FHalfThickness;

  TVector3 Delta = Vec3Make(FPosition.x, FPosition.y, 0);
  // Bounces at time 0 in a row: only a perceived speed of the order of the tube's width per
  // ms can keep bouncing without moving on; such a ball is not predicted.
  int ZeroTimeBounces = 0;
  for (;;) {
    const float t = Q.z > FPosition.z ? (FPosition.z + h - Q.z) / W.z : (FPosition.z - h - Q.z) / W.z;
    // Moving away, standing still along z or too far off: no prediction, and Delta stays the
    // paddle's own offset from the axis.
    if (t < 0.00001f || std::isnan(t) || t > 100000.0f) break;
    float T = t;
    TVector3 N{};
    if (CylinderCrossing(Q, W, T, N, Wall.FHalfLength, Wall.FRadius - Ball.FRadius)) {
      // Predicted bounce: a plain mirror, no friction or spin; predict again from there.
      ZeroTimeBounces = T == 0 ? ZeroTimeBounces + 1 : 0;
      if (ZeroTimeBounces > 2) break;
      Q = Vec3Add(Q, Vec3Scale(W, T));
      W = Vec3Sub(W, Vec3Scale(N, 2 * Vec3Dot(W, N)));
      continue;
    }
    Delta = Vec3Make(Q.x + W.x * t - FPosition.x, Q.y + W.y * t - FPosition.y, 0);
    break;
  }

  const float d = Vec3Length(Delta);
  const float r = FRadius;
  if (d <= 0.3f * r)
    FVelocity = Vec3Make(0, 0, 0);
  else if (d > r)
    FVelocity = Vec3Scale(Delta, PaddleSpeed / d);
  else
    FVelocity = Vec3Scale(Delta, PaddleSpeed * (d - 0.3f * r) / (0.7f * r));
}

void TPaddle::FillMesh(TTriangleMesh &Mesh, int Index, TModelDetail Detail, float Radius, float HalfThickness) {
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

int TPaddle::NearestLight() const {
  TPlayfield &Field = Playfield();
  const auto [First, Last] = PaddleLightRange[FIndex];
  int Best = First;
  float BestDistance = Vec3Length(Vec3Sub(Field.LightPosition(First), FPosition));
  for (int i = First + 1; i <= Last; ++i) {
    const float Distance = Vec3Length(Vec3Sub(Field.LightPosition(i), FPosition));
    if (Distance < BestDistance) {
      Best = i;
      BestDistance = Distance;
    }
  }
  return Best;
}

void TPaddle::Render() {
  const float AngleDegrees = FAngle * 180.0f / Pi;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, FTexture.Name());
  glPushMatrix();
  glTranslatef(FPosition.x, FPosition.y, FPosition.z);
  glRotatef(AngleDegrees, 0, 0, 1);
  glColor4f(1, 1, 1, 1);
  const bool Multitexture = kgl::ARB_multitexture;
  if (Multitexture) {
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FLightTexture.Name());
    const TVector3 L = Playfield().LightPosition(NearestLight());
    // Maps each point of the paddle to 0.5 + 0.08 * (its world x, y - the light's x, y):
    // the spot lies still under the light, 12.5 units across, while the paddle moves and spins.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0);
    glScalef(0.08f, 0.08f, 1);
    glTranslatef(FPosition.x - L.x, FPosition.y - L.y, 0);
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
