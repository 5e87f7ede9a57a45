/*
 * Checks the conversion between twips and pixels, at fifteen twips to the pixel, and the
 * arithmetic on window sizes built on the same unit. Each function gets literal values and its
 * result is compared exactly, so no window has to be shown. Much of the weight lies on the edges:
 * halves, negative results and sizes smaller than what is taken from them.
 */
#include "Twips.h"

#include <gtest/gtest.h>

namespace velmaris::twips {
namespace {

// Halves round away from zero on both sides: 7.5 gives 1, -7.5 gives -1, and -4807.5, which is
// -320.5 pixels, gives -321.
TEST(Twips, ToPixelsRoundsToTheNearestPixel) {
  // clang-format off
  const std::pair<double, int> cases[] = {
      {0, 0},     {15, 1},    {9600, 640}, {7200, 480}, {6000, 400}, {120, 8},    {240, 16},
      {7.4, 0},   {7.5, 1},   {22.5, 2},   {-7.5, -1},  {-15, -1},   {-4807.5, -321},
  };
  // clang-format on
  for (const auto& [twips, pixels] : cases) EXPECT_EQ(ToPixels(twips), pixels) << twips;
  EXPECT_EQ(FromPixels(640), 9600);
  EXPECT_EQ(FromPixels(-3), -45);
}

// Half the difference goes before the window: (9000 - 9600) / 2 = -300. Half twips are kept, as in
// 4807.5, not rounded.
TEST(Twips, CentredSplitsTheSpareRoomEvenWhereItIsNegative) {
  struct Case {
    Size screen;
    Size outer;
    Point expected;
  };
  const Case cases[] = {
      {{19200, 15360}, {9600, 7200}, {4800, 4080}},
      {{9600, 7200}, {9600, 7200}, {0, 0}},        // the screen is the window's size
      {{9000, 6000}, {9600, 7200}, {-300, -600}},  // a smaller screen: used as it comes
      {{19215, 15360}, {9600, 7200}, {4807.5, 4080}},
  };
  for (const Case& c : cases) EXPECT_EQ(Centred(c.screen, c.outer), c.expected) << c.screen.width;
}

// Width and height are raised independently of each other.
TEST(Twips, AtLeastRaisesOnlyTheDimensionsBelow) {
  struct Case {
    Size outer;
    Size expected;
  };
  // clang-format off
  const Case cases[] = {
      {{4500, 9000}, {6000, 9000}},
      {{9000, 3000}, {9000, 4500}},
      {{15, 15}, {6000, 4500}},
      {{6000, 4500}, {6000, 4500}},
      {{6015, 4515}, {6015, 4515}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(AtLeast(c.outer, kMainSmallest), c.expected) << c.outer.width;
}

// The margin takes 240 from each dimension, so 9000 becomes 8760 while 100 stops at 0.
TEST(Twips, InsideAMarginNeverGoesNegative) {
  struct Case {
    Size outer;
    Size expected;
  };
  const Case cases[] = {
      {{9000, 6000}, {8760, 5760}},
      {{240, 240}, {0, 0}},
      {{100, 6000}, {0, 5760}},  // a minimized window's client area
      {{0, 0}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Inside(c.outer, kBoxMargin), c.expected) << c.outer.width;
}

TEST(Twips, LessFrameNeverGoesNegative) {
  EXPECT_EQ(LessFrame({9600, 7200}, {60, 450}), (Size{9540, 6750}));
  EXPECT_EQ(LessFrame({9600, 7200}, {0, 0}), (Size{9600, 7200}));
  EXPECT_EQ(LessFrame({30, 30}, {60, 450}), (Size{0, 0}));
}

}  // namespace
}  // namespace velmaris::twips
