/*
 * Centres one rectangle over another in float twips; only NearestPixel rounds, so the finished
 * corner is converted, not its inputs.
 */
#include "Placement.h"

#include "Twips.h"

namespace velmaris {

TwipPoint CentreOver(const TwipRect& main, float ownWidth, float ownHeight) {
  TwipPoint place;
  place.left = (main.width - ownWidth) / 2.0f + main.left;
  place.top = (main.height - ownHeight) / 2.0f + main.top;
  return place;
}

int NearestPixel(float twips) { return twips::ToPixels(twips); }

}  // namespace velmaris
