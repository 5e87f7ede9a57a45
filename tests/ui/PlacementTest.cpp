#include "Placement.h"

#include <gtest/gtest.h>

namespace velmaris {
namespace {

struct CentreCase {
  TwipRect main;
  float width;
  float height;
  float left;
  float top;
};

TEST(Placement, CentresOverTheMainWindowInSinglePrecisionEvenOffTheScreen) {
  const CentreCase cases[] = {
      {{1000, 500, 9600, 7200}, 4635, 3870, 3482.5f, 2165},
      {{0, 0, 9600, 7200}, 8610, 5415, 495, 892.5f},
      // Partly off the screen: nothing keeps the result on it.
      {{-6000, -300, 9600, 7200}, 4635, 3870, -3517.5f, 1365},
      // Larger than the main window: it sticks out on both sides.
      {{100, 100, 6000, 4500}, 9000, 6000, -1400, -650},
      // Each step rounds to single precision: (2^25 - 1) becomes 2^25 before the halving, so the
      // left edge is 2^24 + 4; exact arithmetic rounded once would give 2^24 + 2.
      {{3, 0, 33554432, 1001}, 1, 1000, 16777220, 0.5f},
  };
  for (const CentreCase& c : cases) {
    const TwipPoint place = CentreOver(c.main, c.width, c.height);
    EXPECT_EQ(place.left, c.left) << c.main.left << "," << c.main.top;
    EXPECT_EQ(place.top, c.top) << c.main.left << "," << c.main.top;
  }
}

TEST(Placement, NearestPixelRoundsHalvesAwayFromZero) {
  const std::pair<float, int> cases[] = {
      {0, 0}, {3482.5f, 232}, {2165, 144}, {7.4f, 0}, {7.5f, 1}, {-3517.5f, -235}, {-7.5f, -1}, {9600, 640},
  };
  for (const auto& [twips, pixel] : cases) EXPECT_EQ(NearestPixel(twips), pixel) << twips;
}

}  // namespace
}  // namespace velmaris
