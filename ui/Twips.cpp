/*
 * Converts between twips and pixels and does window size arithmetic in double; fractions are lost
 * only in ToPixels.
 */
#include "Twips.h"

#include <algorithm>
#include <cmath>

namespace velmaris::twips {

// 22 twips are 1.47 pixels and give 1; 22.5 give 2, and -22.5 give -2.
int ToPixels(double twips) { return static_cast<int>(std::lround(twips / kPerPixel)); }

double FromPixels(int pixels) { return static_cast<double>(pixels) * kPerPixel; }

Point Centred(Size screen, Size outer) {
  return {(screen.width - outer.width) / 2, (screen.height - outer.height) / 2};
}

Size AtLeast(Size outer, Size smallest) {
  return {std::max(outer.width, smallest.width), std::max(outer.height, smallest.height)};
}

Size Inside(Size outer, double margin) {
  // The margin counts twice per dimension: 9600 x 7200 with margin 120 leaves 9360 x 6960.
  return {std::max(0.0, outer.width - 2 * margin), std::max(0.0, outer.height - 2 * margin)};
}

Size LessFrame(Size outer, Size frame) {
  return {std::max(0.0, outer.width - frame.width), std::max(0.0, outer.height - frame.height)};
}

}  // namespace velmaris::twips
