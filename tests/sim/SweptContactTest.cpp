// The exact first contacts of a moving sphere with a paddle (faces and rounded rim) and the
// tube's wall: cases with known answers, including the paths the once-a-millisecond samples
// step over.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/NewGeometry.h"
#include "sim/SweptContacts.h"

namespace {

// The game's sizes: ball radius 1, paddle radius 2 and half thickness 0.3 (a contact when the
// centre comes within 1.3 of the disc), wall radius 10 and half length 13.
constexpr float R = 1, r = 2, h = 0.3f, H = R + h;

double DiscDistance(const TVector3 &P, const TVector3 &V, double t) {
  const double x = P.x + V.x * t, y = P.y + V.y * t, z = P.z + V.z * t;
  return std::hypot(std::max(0.0, std::hypot(x, y) - r), z);
}

TEST(SweptContacts, APaddleIsMetWhereThePathFirstReachesItsFacesOrRim) {
  struct Case {
    const char *Name;
    TVector3 P, V;
    double T;
    bool Contact;
    double Time;  // expected, when Contact
    TVector3 Normal;
    bool Rim;
  };
  const Case Cases[] = {
      {"straight onto the face", {0, 0, 5}, {0, 0, -1}, 10, true, 5 - 1.3, {0, 0, 1}, false},
      {"onto the far face from below", {0.5f, -1, -5}, {0, 0, 2}, 10, true, (5 - 1.3) / 2, {0, 0, -1}, false},
      {"face out of reach this step", {0, 0, 5}, {0, 0, -1}, 3, false, 0, {}, false},
      {"moving away from the face", {0, 0, 5}, {0, 0, 1}, 100, false, 0, {}, false},
      // Along z at 2.003 from the axis: the face's plane is reached beside the face, the rim
      // is met a little later, at height sqrt(1.3^2 - 0.003^2).
      {"along z just beside the face", {2.003f, 0, 5}, {0, 0, -4.24f}, 10, true,
       (5 - std::sqrt(1.3 * 1.3 - 0.003 * 0.003)) / 4.24, {0.0023f, 0, 1}, true},
      {"sideways in the plane onto the rim", {8, 0, 0}, {-2, 0, 0}, 10, true, (8 - 3.3) / 2, {1, 0, 0}, true},
      {"sideways in the plane, passing beside", {8, 3.4f, 0}, {-2, 0, 0}, 10, false, 0, {}, false},
      {"already touching and moving in", {0, 0, 1.3005f}, {0, 0, -1}, 10, true, 0, {0, 0, 1}, false},
      {"already touching and moving out", {0, 0, 1.3f}, {0, 0, 1}, 10, false, 0, {}, false},
      {"standing still", {0, 0, 4}, {0, 0, 0}, 10, false, 0, {}, false},
  };
  for (const Case &C : Cases) {
    TSweptContact Contact;
    const bool Met = SweptSpherePaddle(C.P, C.V, C.T, R, r, h, Contact);
    ASSERT_EQ(Met, C.Contact) << C.Name;
    if (!Met) continue;
    EXPECT_NEAR(Contact.Time, C.Time, 1e-6) << C.Name;
    EXPECT_EQ(Contact.Rim, C.Rim) << C.Name;
    EXPECT_NEAR(Contact.Normal.x, C.Normal.x, 1e-3) << C.Name;
    EXPECT_NEAR(Contact.Normal.y, C.Normal.y, 1e-3) << C.Name;
    EXPECT_NEAR(Contact.Normal.z, C.Normal.z, 1e-3) << C.Name;
    EXPECT_NEAR(Vec3Length(Contact.Normal), 1, 1e-6) << C.Name;
  }
}

// Fast paths the sampled tests step over, at the speeds of levels 25 to 40: every path
// that passes within reach of the disc is met, at a time when the centre is just outside
// the paddle and no earlier one is inside it.
TEST(SweptContacts, NoPathThroughAPaddleIsMissedAtAnySpeed) {
  std::mt19937 Random(25);
  std::uniform_real_distribution<float> Unit(-1, 1);
  int Met = 0;
  for (int i = 0; i < 5000; ++i) {
    const float Speed = std::pow(10.0f, 0.5f + 2 * (Unit(Random) + 1));  // 3 to 300 units per ms
    TVector3 V = Vec3Make(Unit(Random), Unit(Random), Unit(Random));
    if (Vec3Length(V) < 0.1f) continue;
    Vec3Normalize(V);
    V = Vec3Scale(V, Speed);
    // Starting outside the paddle, aimed near it.
    const TVector3 Aim = Vec3Make(3.5f * Unit(Random), 3.5f * Unit(Random), 1.5f * Unit(Random));
    const double Lead = (4 + 4 * (Unit(Random) + 1)) / Speed;
    const TVector3 P = Vec3Sub(Aim, Vec3Scale(V, static_cast<float>(Lead)));
    if (DiscDistance(P, V, 0) <= H + 0.01) continue;
    const double T = 2 * Lead;
    double Nearest = 1e9;  // the closest the path comes, by fine stepping
    double FirstIn = -1;
    for (int k = 0; k <= 2000; ++k) {
      const double t = T * k / 2000;
      const double d = DiscDistance(P, V, t);
      Nearest = std::min(Nearest, d);
      if (FirstIn < 0 && d < H) FirstIn = t;
    }
    TSweptContact Contact;
    const bool Found = SweptSpherePaddle(P, V, T, R, r, h, Contact);
    if (Nearest < H - 1e-4) {
      ASSERT_TRUE(Found) << "path " << i << " comes within " << Nearest << " of the disc";
      ++Met;
      EXPECT_LE(Contact.Time, FirstIn + 1e-9) << "path " << i;
      EXPECT_NEAR(DiscDistance(P, V, Contact.Time), H, 1e-6) << "path " << i;
      // The normal points back against the path: the bounce turns the ball away.
      EXPECT_LT(Vec3Dot(Contact.Normal, V), 0) << "path " << i;
    } else if (Nearest > H + 1e-4) {
      EXPECT_FALSE(Found) << "path " << i << " stays " << Nearest << " from the disc";
    }
  }
  EXPECT_GT(Met, 500);
}

TEST(SweptContacts, TheWallIsMetWhereTheCentreReachesItsReachWithinTheTube) {
  struct Case {
    const char *Name;
    TVector3 P, V;
    double T;
    bool Contact;
    double Time;
    TVector3 Normal;
  };
  const Case Cases[] = {
      {"across to the wall", {0, 0, 0}, {3, 0, 0}, 10, true, 3, {-1, 0, 0}},
      {"not this step", {0, 0, 0}, {3, 0, 0}, 2.9, false, 0, {}},
      {"slanting", {0, -5, 0}, {0, 1, 0.5f}, 100, true, 14, {0, -1, 0}},
      // The sample one ms later would be beyond the tube's end: the wall is still met.
      {"fast near the end", {8.5f, 0, 11}, {4, 0, 4}, 1, true, 0.125, {-1, 0, 0}},
      {"out through the end first", {0, 0, 12}, {8, 0, 80}, 2, false, 0, {}},
      {"along the axis", {1, 1, 0}, {0, 0, 5}, 100, false, 0, {}},
      {"beyond the reach, moving out", {9.5f, 0, 0}, {1, 0, 0}, 1, true, 0, {-1, 0, 0}},
      {"beyond the reach, coming back", {9.5f, 0, 0}, {-1, 0, 0}, 1, false, 0, {}},
  };
  for (const Case &C : Cases) {
    TSweptContact Contact;
    const bool Met = SweptSphereTube(C.P, C.V, C.T, 1, 10, 13, Contact);
    ASSERT_EQ(Met, C.Contact) << C.Name;
    if (!Met) continue;
    EXPECT_NEAR(Contact.Time, C.Time, 1e-9) << C.Name;
    EXPECT_NEAR(Contact.Normal.x, C.Normal.x, 1e-6) << C.Name;
    EXPECT_NEAR(Contact.Normal.y, C.Normal.y, 1e-6) << C.Name;
    EXPECT_EQ(Contact.Normal.z, 0) << C.Name;
  }
}

}  // namespace
