// CylinderCrossing against the plain stepping loop it replaces: the same bool, T and N, bit for
// bit, for random paths and for the ones rounding could decide (starts on the wall, crossings
// at a sample boundary, grazing paths, crossings at the tube's ends, degenerate speeds).
// KELTO_CROSSING_CASES=N sets the number of cases of each kind (a long run: some millions).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "sim/NewGeometry.h"
#include "sim/Sweeps.h"

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct TInput {
  TVector3 P, V;
  float T, HalfLength, Radius;
};

std::string Describe(const TInput &In) {
  char Text[400];
  std::snprintf(Text, sizeof Text, "P (%a, %a, %a) V (%a, %a, %a) T %a HalfLength %a Radius %a", In.P.x, In.P.y,
                In.P.z, In.V.x, In.V.y, In.V.z, In.T, In.HalfLength, In.Radius);
  return Text;
}

uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }

// True when both give the very same answer; counts the crossings found.
::testing::AssertionResult SameAnswer(const TInput &In, int64_t &Crossings) {
  float T1 = In.T, T2 = In.T;
  TVector3 N1{7, 7, 7}, N2{7, 7, 7};
  const bool Found1 = CylinderCrossingByStepping(In.P, In.V, T1, N1, In.HalfLength, In.Radius);
  const bool Found2 = CylinderCrossing(In.P, In.V, T2, N2, In.HalfLength, In.Radius);
  Crossings += Found1;
  if (Found1 == Found2 && Bits(T1) == Bits(T2) && Bits(N1.x) == Bits(N2.x) && Bits(N1.y) == Bits(N2.y) &&
      Bits(N1.z) == Bits(N2.z))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(In) << ": stepping " << Found1 << " T " << T1 << " N (" << N1.x
                                       << ", " << N1.y << ", " << N1.z << "), fast " << Found2 << " T " << T2
                                       << " N (" << N2.x << ", " << N2.y << ", " << N2.z << ")";
}

int64_t CasesOfEachKind() {
  const char *Text = std::getenv("KELTO_CROSSING_CASES");
  const long long N = Text ? std::atoll(Text) : 0;
  return N > 0 ? N : 50000;
}

class TCases {
 public:
  explicit TCases(uint64_t Seed) : FRandom(Seed) {}

  float Uniform(float Lo, float Hi) { return std::uniform_real_distribution<float>(Lo, Hi)(FRandom); }
  int Int(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(FRandom); }
  // A magnitude spread evenly over decades, either sign.
  float Spread(float LoExp10, float HiExp10) {
    const float M = std::pow(10.0f, Uniform(LoExp10, HiExp10));
    return Int(0, 1) ? M : -M;
  }
  // x moved by up to Steps representable floats either way.
  float Nudge(float x, int Steps) {
    for (int n = Int(-Steps, Steps); n != 0; n += n > 0 ? -1 : 1) x = std::nextafter(x, n > 0 ? Inf : -Inf);
    return x;
  }
  TVector3 Nudge(const TVector3 &V, int Steps) { return Vec3Make(Nudge(V.x, Steps), Nudge(V.y, Steps), Nudge(V.z, Steps)); }
  // The sample window: mostly what the game asks (a frame, a predicted flight), sometimes
  // whole numbers, sometimes long.
  float Window() {
    switch (Int(0, 5)) {
      case 0: return static_cast<float>(Int(1, 300));
      case 1: return Uniform(0, 2);
      case 2: return Uniform(0, 3000);
      default: return Uniform(0, 300);
    }
  }
  // A speed across the tube of the game's order (per ms), sometimes far from it.
  TVector3 Velocity() {
    const float Speed = Int(0, 4) == 0 ? std::abs(Spread(-6, 2)) : Uniform(0.001f, 0.3f);
    const float Angle = Uniform(0, 6.2831853f);
    return Vec3Make(Speed * std::cos(Angle), Speed * std::sin(Angle), Spread(-4, 0));
  }
  float Radius() { return Int(0, 3) == 0 ? std::abs(Spread(-3, 3)) : Uniform(0.5f, 10); }

  // Anywhere in and around the tube.
  TInput Random() {
    const float R = Radius();
    return {Vec3Make(Uniform(-1.5f, 1.5f) * R, Uniform(-1.5f, 1.5f) * R, Uniform(-20, 20)), Velocity(), Window(),
            Uniform(1, 20), R};
  }
  // On the wall at sample s0 (a whole millisecond, so at a sample boundary), the start
  // worked back from there, then moved by a few representable steps.
  TInput AtSampleBoundary() {
    const float R = Radius();
    const TVector3 V = Velocity();
    const float Angle = Uniform(0, 6.2831853f);
    const float s0 = static_cast<float>(Int(0, 400));
    const TVector3 OnWall = Vec3Make(R * std::cos(Angle), R * std::sin(Angle), Uniform(-5, 5));
    const TVector3 P = Vec3Sub(OnWall, Vec3Scale(V, s0));
    return {Nudge(P, 3), Nudge(V, 2), Int(0, 1) ? s0 + static_cast<float>(Int(0, 3)) : Window(), 10, Nudge(R, 2)};
  }
  // Touching the wall from inside or outside: the path's nearest point to the axis at
  // R (1 + e), e tiny either way, at some sample or between two.
  TInput Grazing() {
    const float R = Radius();
    const float Angle = Uniform(0, 6.2831853f);
    const float Dist = R * (1 + Spread(-9, -3));
    const TVector3 V0 = Velocity();
    const float Speed = std::hypot(V0.x, V0.y);
    const TVector3 V = Vec3Make(-Speed * std::sin(Angle), Speed * std::cos(Angle), V0.z);
    const float s0 = Int(0, 1) ? static_cast<float>(Int(0, 400)) : Uniform(0, 400);
    const TVector3 Touch = Vec3Make(Dist * std::cos(Angle), Dist * std::sin(Angle), 0);
    return {Nudge(Vec3Sub(Touch, Vec3Scale(V, s0)), 2), V, Window() + s0, 10, R};
  }
  // Crossing the wall where it ends: z at the crossing just within or beyond HalfLength.
  TInput AtTheEnds() {
    TInput In = AtSampleBoundary();
    const float s0 = std::round(Uniform(0, 300));
    In.V.z = Spread(-3, -1);
    In.HalfLength = Nudge(Uniform(1, 15), 2);
    const float zAtCrossing = Int(0, 1) ? In.HalfLength : -In.HalfLength;
    In.P.z = Nudge(zAtCrossing - In.V.z * s0, 4);
    In.T = Window() + s0;
    return In;
  }
  // Speeds and positions of every kind the type holds: zeros of both signs, subnormals,
  // huge values, infinities, NaN, in any component; windows of any kind too.
  float Odd() {
    static const float Values[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 1e-30f, -1e-20f, 3e-8f, 1e15f, -1e20f,
                                   3e38f, Inf, -Inf, NaN, 1, -1, 0.25f};
    return Values[Int(0, static_cast<int>(std::size(Values)) - 1)];
  }
  TInput Degenerate() {
    TInput In = Random();
    for (int n = Int(1, 3); n > 0; --n) {
      switch (Int(0, 8)) {
        case 0: In.V.x = Odd(); break;
        case 1: In.V.y = Odd(); break;
        case 2: In.V.z = Odd(); break;
        case 3: In.P.x = Odd(); break;
        case 4: In.P.y = Odd(); break;
        case 5: In.P.z = Odd(); break;
        case 6: In.Radius = Odd(); break;
        case 7: In.HalfLength = Odd(); break;
        default: {
          // No endless windows: the loop itself would step through them to the end.
          static const float Windows[] = {0.0f, -0.0f, -1, 1e-30f, NaN, -Inf, 0.5f, 1};
          In.T = Windows[Int(0, static_cast<int>(std::size(Windows)) - 1)];
        }
      }
    }
    return In;
  }

 private:
  std::mt19937_64 FRandom;
};

template <typename TMake>
void CompareMany(uint64_t Seed, TMake Make, int64_t MinCrossings) {
  TCases Cases(Seed);
  const int64_t Count = CasesOfEachKind();
  int64_t Crossings = 0, Failures = 0;
  for (int64_t I = 0; I < Count && Failures < 10; ++I) {
    const TInput In = Make(Cases);
    const ::testing::AssertionResult Same = SameAnswer(In, Crossings);
    EXPECT_TRUE(Same);
    Failures += !Same;
  }
  // The cases must really exercise crossings, not only misses.
  EXPECT_GE(Crossings * 20000, MinCrossings * Count);
  std::printf("%lld cases, %lld crossings\n", static_cast<long long>(Count), static_cast<long long>(Crossings));
}

TEST(CylinderCrossingShortcut, MatchesSteppingOnRandomPaths) {
  CompareMany(1, [](TCases &C) { return C.Random(); }, 2000);
}

TEST(CylinderCrossingShortcut, MatchesSteppingAtSampleBoundaries) {
  CompareMany(2, [](TCases &C) { return C.AtSampleBoundary(); }, 5000);
}

TEST(CylinderCrossingShortcut, MatchesSteppingOnGrazingPaths) {
  CompareMany(3, [](TCases &C) { return C.Grazing(); }, 2000);
}

TEST(CylinderCrossingShortcut, MatchesSteppingWhereTheTubeEnds) {
  CompareMany(4, [](TCases &C) { return C.AtTheEnds(); }, 2000);
}

TEST(CylinderCrossingShortcut, MatchesSteppingForDegenerateInputs) {
  CompareMany(5, [](TCases &C) { return C.Degenerate(); }, 500);
}

// Hand-picked corners: windows beyond 2^24 ms (stepped), NaN and infinite speeds (a NaN x
// makes every later sample "outside"; a NaN z makes every crossing count), a start exactly on
// the wall, speeds with only a z part.
TEST(CylinderCrossingShortcut, MatchesSteppingInCorners) {
  const TInput Cases[] = {
      {{8, 0, 0}, {0.25f, 0, 0}, 0x1p25f, 13, 9},
      {{8, 0, 0}, {0.25f, 0, 0}, Inf, 13, 9},
      {{8, 0, 0}, {NaN, 0, 0}, 100, 13, 9},
      {{8, 0, 0}, {0.25f, 0, NaN}, 100, 13, 9},
      {{8, 0, 0}, {Inf, 0, 0}, 100, 13, 9},
      {{9, 0, 0}, {0.25f, 0, 0}, 100, 13, 9},
      {{9, 0, 0}, {-0.25f, 0, 0}, 100, 13, 9},
      {{3, 4, 0}, {0, 0, 0.25f}, 100, 13, 5},
      {{3, 4, 0}, {-0.0f, 0, 0.25f}, 100, 13, 5},
      {{-0.0f, 0, 0}, {0, 0, 0}, 100, 13, 0},
      {{8, 0, 0}, {0.25f, 0, 0}, 0x1p24f, 13, 9},
      {{8, 0, 0}, {1e-7f, 0, 0}, 0x1p24f, 13, 9},
  };
  int64_t Crossings = 0;
  for (const TInput &In : Cases) EXPECT_TRUE(SameAnswer(In, Crossings));
  EXPECT_GE(Crossings, 6);
}

}  // namespace

namespace {

// The exact time to the wall, for a ball the millisecond's sample cannot resolve: stops
// short of the cylinder by about a ten-thousandth of a unit, always still inside it.
TEST(TimeToCylinder, StopsJustInsideTheCylinderOrSaysThereIsNoTime) {
  struct TCase {
    const char *Name;
    TVector3 P, V;
    bool Found;
    double Exact;  // ms at which the point reaches radius 9 (when found)
  };
  const TCase Cases[] = {
      {"straight out from the axis", {0, 0, 0}, {3, 0, 0}, true, 3.0},
      {"across the tube within a millisecond", {-0.269979f, 0.271835327f, -5.09f}, {-6.67463112f, 6.72053528f, 0},
       true, 0.90973},
      {"slow, a little short of the wall", {0, 8.99f, 0}, {0, 0.001f, -0.02f}, true, 10.0},
      {"grazing sideways", {8.999f, 0, 0}, {0, 0.015f, 0}, true, 8.944},
      {"on the wall", {9, 0, 0}, {0.01f, 0, 0}, false, 0},
      {"beyond the wall", {9.5f, 0, 0}, {-1, 0, 0}, false, 0},
      {"along the axis only", {3, 4, 0}, {0, 0, 0.5f}, false, 0},
  };
  for (const TCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    float T = -1;
    ASSERT_EQ(TimeToCylinder(Case.P, Case.V, 9, T), Case.Found);
    if (!Case.Found) {
      EXPECT_EQ(T, -1) << "T is left alone";
      continue;
    }
    EXPECT_GT(T, 0);
    // Short of the crossing by a ten-thousandth of a unit of travel across the axis.
    const double Across = std::hypot(Case.V.x, Case.V.y);
    EXPECT_NEAR((Case.Exact - T) * Across, 1e-4, 5e-5);
    const TVector3 At = Vec3Add(Case.P, Vec3Scale(Case.V, T));
    EXPECT_LT(At.x * At.x + At.y * At.y, 81.0f) << "still inside, as the wall's test judges it";
  }
}

}  // namespace
