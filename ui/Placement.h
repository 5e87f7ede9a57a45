#pragma once

namespace velmaris {

// A window's outer rectangle in twips, single precision as the window code computes it.
struct TwipRect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
};

struct TwipPoint {
  float left = 0;
  float top = 0;
};

// Where a window of outer size ownWidth x ownHeight goes to stand centred over `main`:
// (W - w) / 2 + L and (H - h) / 2 + T, unrounded and not kept on the screen.
TwipPoint CentreOver(const TwipRect& main, float ownWidth, float ownHeight);

// The pixel a twip coordinate falls on: nearest, at 15 twips per pixel.
int NearestPixel(float twips);

}  // namespace velmaris
