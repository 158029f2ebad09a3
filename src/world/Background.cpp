#include "world/Background.h"

#include "engine/NewGeometry.h"
#include "platform/GL.h"
#include "world/KeltoExecutor.h"
#include "world/KeltoSystems.h"

namespace {
constexpr float SinglePi = 3.1415927f;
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
