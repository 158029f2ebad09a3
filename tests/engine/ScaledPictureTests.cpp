// Where the picture lands in the window: the whole drawable in a window or a mode-switched
// fullscreen, fitted with black bars (or filled) in the desktop's fullscreen.
#include <gtest/gtest.h>

#include "engine/ScaledPicture.h"

namespace {

// Pairs each request with the exact layout expected; the field order is given in the comments
// above the table.
struct TCase {
  const char *What;
  TPictureRequest Request;
  TPictureLayout Layout;
};

// Request: drawable, picture, scaled, window proportions, framebuffers.
// Layout: offscreen, target, place (X, Y, width, height), aspect.
const TCase Cases[] = {
    {"window: the whole drawable, fixed aspect", {800, 450, 640, 480, false, false, true},
     {false, 800, 450, 0, 0, 800, 450, 1.5}},
    {"window with its own proportions", {800, 450, 640, 480, false, true, true},
     {false, 800, 450, 0, 0, 800, 450, 800.0 / 450}},
    {"16:9 screen, 4:3 picture: bars left and right", {1920, 1080, 640, 480, true, false, true},
     {true, 640, 480, 240, 0, 1440, 1080, 1.5}},
    {"4:3 screen, 4:3 picture: no bars", {1024, 768, 640, 480, true, false, true},
     {true, 640, 480, 0, 0, 1024, 768, 1.5}},
    {"21:9 screen, 4:3 picture", {2560, 1080, 800, 600, true, false, true},
     {true, 800, 600, 560, 0, 1440, 1080, 1.5}},
    {"5:4 screen, 4:3 picture: bars above and below", {1280, 1024, 640, 480, true, false, true},
     {true, 640, 480, 0, 32, 1280, 960, 1.5}},
    {"picture larger than the screen is scaled down", {1280, 720, 2560, 1440, true, false, true},
     {true, 2560, 1440, 0, 0, 1280, 720, 1.5}},
    {"picture of the screen's size is drawn straight", {1920, 1080, 1920, 1080, true, false, true},
     {false, 1920, 1080, 0, 0, 1920, 1080, 1.5}},
    {"16:9 screen, window proportions: 480 rows of 16:9, no bars", {1920, 1080, 640, 480, true, true, true},
     {true, 853, 480, 0, 0, 1920, 1080, 1920.0 / 1080}},
    {"no framebuffer objects: drawn at the screen's size in the same place", {1920, 1080, 640, 480, true, false, false},
     {false, 1440, 1080, 240, 0, 1440, 1080, 1.5}},
    {"a stored size of nothing is drawn straight", {1920, 1080, 0, -5, true, false, true},
     {false, 1920, 1080, 0, 0, 1920, 1080, 1.5}},
    {"a drawable of nothing has no picture", {0, 1080, 640, 480, true, true, true}, {}},
    {"a 1-pixel-wide picture keeps a column", {1920, 1080, 1, 4000, true, false, true},
     {true, 1, 4000, 959, 0, 1, 1080, 1.5}},
};

// On a 1920 x 1080 desktop a 4:3 picture is 1080 rows high and 1080 * 4 / 3 = 1440 wide, centred
// at X = (1920 - 1440) / 2 = 240; on 1280 x 1024 it is 1280 * 3 / 4 = 960 high at Y = (1024 - 960)
// / 2 = 32; with window proportions 480 rows become 480 * 1920 / 1080 = 853 columns, the fraction
// dropped.
TEST(PictureLayout, FitsThePictureAsTheModeAsks) {
  for (const TCase &C : Cases) {
    const TPictureLayout L = LayoutPicture(C.Request);
    EXPECT_EQ(L.Offscreen, C.Layout.Offscreen) << C.What;
    EXPECT_EQ(L.TargetWidth, C.Layout.TargetWidth) << C.What;
    EXPECT_EQ(L.TargetHeight, C.Layout.TargetHeight) << C.What;
    EXPECT_EQ(L.X, C.Layout.X) << C.What;
    EXPECT_EQ(L.Y, C.Layout.Y) << C.What;
    EXPECT_EQ(L.Width, C.Layout.Width) << C.What;
    EXPECT_EQ(L.Height, C.Layout.Height) << C.What;
    EXPECT_DOUBLE_EQ(L.Aspect, C.Layout.Aspect) << C.What;
  }
}

// Sweeps desktop-fullscreen drawables from 1 x 1 to 400 x 300, in steps of 7 and 11, with and
// without window proportions, checking that the placed picture is at least 1 pixel each way and
// lies inside the drawable.
TEST(PictureLayout, ThePictureStaysInsideAndCentredOnEveryScreen) {
  for (int W = 1; W <= 400; W += 7)
    for (int H = 1; H <= 300; H += 11)
      for (const bool Proportions : {false, true}) {
        const TPictureLayout L = LayoutPicture({W, H, 64, 48, true, Proportions, true});
        ASSERT_GE(L.X, 0);
        ASSERT_GE(L.Y, 0);
        ASSERT_GE(L.Width, 1);
        ASSERT_GE(L.Height, 1);
        ASSERT_LE(L.X + L.Width, W);
        ASSERT_LE(L.Y + L.Height, H);
        // 2X + Width - W is the left bar minus the right bar; an odd leftover lets them differ by
        // 1, e.g. W = 400 and Width = 399 give X = 0 and -1.
        ASSERT_LE(std::abs(2 * L.X + L.Width - W), 1) << W << "x" << H;
        ASSERT_LE(std::abs(2 * L.Y + L.Height - H), 1) << W << "x" << H;
        // One side always touches the screen's edges.
        ASSERT_TRUE(L.Width == W || L.Height == H) << W << "x" << H;
      }
}

}  // namespace
