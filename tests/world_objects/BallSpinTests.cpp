// The ball's spin: how a bounce reads and changes it, and how the drawn ball turns with it.
#include <cmath>

#include "TestField.h"
#include "sim/NewGeometry.h"

namespace {

// The paddles are parked far from the ball's path and the round is over, so nothing but the
// wall touches the ball and its position never ends a round.
struct TWallOnly : TTestField {
  TWallOnly() {
    FPaddles[0]->FPosition = Vec3Make(0, 0, -1000);
    FPaddles[1]->FPosition = Vec3Make(0, 0, 1000);
    FRoundState = 1;
  }
};

// Bounces with a spinning ball: the spin's own surface speed (N x spin) adds to the sliding
// at the contact, so it changes both the new velocity and the new spin.
TEST(BallSpinBounce, TheSpinsSurfaceSpeedSlidesAtTheContact) {
  struct TCase {
    const char *Name;
    TVector3 N, S;
    float Friction;
    TVector3 V, W;
    TVector3 NewV, NewW;
  };
  const TCase Cases[] = {
      // The spin turns the contact point backwards at half the speed at which the ball slides
      // forwards along z: half the slide is left for the friction.
      {"wall, rolling half as fast as it slides", {-1, 0, 0}, {}, 0.1f,
       {0.25f, 0, 0.02f}, {0, 0.01f, 0}, {-0.25f, 0, 0.019f}, {0, 0.0125f, 0}},
      // Backspin: the contact point moves forwards too and slides faster than the centre.
      {"wall, backspin", {-1, 0, 0}, {}, 0.1f,
       {0.25f, 0, 0.02f}, {0, -0.01f, 0}, {-0.25f, 0, 0.017f}, {0, -0.0025f, 0}},
      // Rolling without slipping: no friction, spin and tangential speed are kept.
      {"wall, already rolling", {-1, 0, 0}, {}, 0.1f,
       {0.25f, 0, 0.02f}, {0, 0.02f, 0}, {-0.25f, 0, 0.02f}, {0, 0.02f, 0}},
      // Spin about the normal turns the ball on the spot: it adds no sliding and is kept.
      {"wall, spin about the normal", {-1, 0, 0}, {}, 0.1f,
       {0.25f, 0, 0.02f}, {-0.01f, 0, 0}, {-0.25f, 0, 0.018f}, {-0.01f, 0.005f, 0}},
      // Spin about the tube's axis slides sideways along the wall at the contact.
      {"oblique wall, spin about the tube's axis", {-0.6f, -0.8f, 0}, {}, 0.1f,
       {0.3f, 0.4f, 0.01f}, {0, 0, 0.02f}, {-0.2984f, -0.4012f, 0.009f}, {-0.002f, 0.0015f, 0.015f}},
      // A moving paddle face: the spin's surface speed is measured against the face's.
      {"moving paddle face", {0, 0, 1}, {0.01f, 0, 0}, 0.5f,
       {0, 0, -0.02f}, {0.004f, 0, 0}, {0.005f, -0.002f, 0.02f}, {-0.001f, -0.0125f, 0}},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TWallOnly Field;
    TBall &Ball = *Field.FBall;
    Ball.FPosition = Vec3Make(1, 2, 3);
    Ball.FVelocity = Case.V;
    Ball.FSpin = Case.W;
    TDetectionInfo Info;
    Info.Time = 100;
    Ball.CollisionResponse(Case.N, Case.S, Case.Friction, Info);
    ASSERT_EQ(Info.VelocityTarget, &Ball.FVelocity);
    ASSERT_EQ(Info.SpinTarget, &Ball.FSpin);
    ExpectNear3(Info.NewVelocity, Case.NewV, 1e-7f);
    ExpectNear3(Info.NewSpin, Case.NewW, 1e-7f);
    // The record itself is taken at the start of the step: nothing moved yet.
    ExpectNear3(Ball.FVelocity, Case.V, 0);
    ExpectNear3(Ball.FSpin, Case.W, 0);
  }
}

// The drawn ball turns the way the bounce reads the spin. A wall whose friction is 2/7 stops
// the sliding in one bounce (the sliding speed keeps 1 - 3.5 f of itself), so the ball leaves
// it rolling: the texture point that touched the wall stays put against the wall (it only
// lifts off) while the centre moves on. At the wall's own friction of 0.1 the ball leaves
// still sliding forwards, the texture point at 0.65 of the incoming tangential speed, slower
// than the centre (0.9 of it). A ball drawn turning the other way would show its contact
// point running ahead of the centre.
TEST(BallRoll, TheTexturePointAtTheWallMovesWithTheSlidingSpeedAfterTheBounce) {
  struct TCase {
    const char *Name;
    float Friction;
    float SlideFactor;  // tangential speed of the contact point over the incoming one
  };
  const TCase Cases[] = {{"friction 2/7: rolling", 2.0f / 7.0f, 0.0f}, {"friction 0.1: sliding", 0.1f, 0.65f}};
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TWallOnly Field;
    Field.FWall->FFriction = Case.Friction;
    TBall &Ball = *Field.FBall;
    Ball.FSpin = Vec3Make(0, 0, 0);
    Ball.FPosition = Vec3Make(8.5f, 0, 0);
    const TVector3 Incoming = Vec3Make(0.05f, 0.01f, 0.03f);
    Ball.FVelocity = Incoming;

    // Frames of 1 ms: the bounce comes at the start of a frame (a sub-step of length 0), the
    // rest of that frame already moves and turns the ball with its new velocity and spin.
    TMatrix4 Before = Ball.FOrientation;
    TVector3 CentreBefore = Ball.FPosition;
    int Frames = 0;
    while (Field.Sparks.empty() && Frames < 100) {
      Before = Ball.FOrientation;
      CentreBefore = Ball.FPosition;
      Field.Frame(1);
      ++Frames;
    }
    ASSERT_EQ(Field.Sparks.size(), 1u);
    const TVector3 N = Field.Sparks[0].Normal;  // the wall's normal, pointing into the tube
    const TVector3 Contact = Field.Sparks[0].Position;
    ExpectNear3(Contact, Vec3Sub(CentreBefore, N), 1e-6f);

    // The texture point at the contact, in the ball's own frame (the orientation is a pure
    // turn: its transpose takes world offsets back into the ball).
    TMatrix4 Inverse = Before;
    Mat4Transpose(Inverse);
    const TVector3 TexturePoint = Vec3TransformAffine(Vec3Negate(N), Inverse);

    const int Steps = 1;  // 2 ms after the bounce in all
    for (int I = 0; I < Steps; ++I) Field.Frame(1);
    ASSERT_EQ(Field.Sparks.size(), 1u) << "one bounce only";
    const float Elapsed = 1.0f + Steps;

    auto Tangential = [&N](const TVector3 &D) { return Vec3Sub(D, Vec3Scale(N, Vec3Dot(D, N))); };
    const TVector3 Drawn = Vec3TransformAffine(TexturePoint, Ball.FOrientation);
    const TVector3 PointMoved = Tangential(Vec3Sub(Vec3Add(Ball.FPosition, Drawn), Contact));
    const TVector3 CentreMoved = Tangential(Vec3Sub(Ball.FPosition, CentreBefore));
    const TVector3 IncomingTangential = Tangential(Incoming);

    ExpectNear3(CentreMoved, Vec3Scale(IncomingTangential, (1 - Case.Friction) * Elapsed), 1e-5f);
    // Up to the curvature of the turn: the point lifts off along the normal, and its drift
    // along the wall is of third order in the angle turned (at most 0.05 radians here).
    ExpectNear3(PointMoved, Vec3Scale(IncomingTangential, Case.SlideFactor * Elapsed), 5e-5f);
  }
}

}  // namespace
