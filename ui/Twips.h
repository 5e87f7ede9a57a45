#pragma once

// Window arithmetic in twips (1/1440 inch). Qt works in device-independent pixels; at 96 dots
// per inch one pixel is 15 twips. Kept free of Qt so that it can be tested on its own.

namespace velmaris::twips {

inline constexpr int kPerPixel = 15;

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  double left = 0;
  double top = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Nearest whole pixel; halves go away from zero.
int ToPixels(double twips);
double FromPixels(int pixels);

// Top-left corner that centres `outer` on `screen`; negative where the screen is smaller.
Point Centred(Size screen, Size outer);

// `outer` with each dimension raised to `smallest` only where it falls below it.
Size AtLeast(Size outer, Size smallest);

// What is left inside `outer` once `margin` is taken from every side; never negative.
Size Inside(Size outer, double margin);

// What is left of `outer` once a frame of `frame` in all is taken off; never negative.
Size LessFrame(Size outer, Size frame);

// The main window and its report box.
inline constexpr Size kMainOuter{9600, 7200};
inline constexpr Size kMainSmallest{6000, 4500};
inline constexpr double kBoxMargin = 120;

// The progress window: client area and its label.
inline constexpr Size kStatClient{1080, 330};
inline constexpr Point kStatLabelPlace{0, 45};
inline constexpr Size kStatLabelSize{1080, 240};

}  // namespace velmaris::twips
