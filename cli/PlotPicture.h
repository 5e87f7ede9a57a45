#pragma once

// The picture of --plot: a lane per channel with the residual's peak level per time slice on a
// dBFS scale, the runs of differing frames marked and the overhang and lead-in shaded; below, the
// residual's average spectrum per channel on a logarithmic frequency axis; above, a title.

#include <optional>
#include <string>
#include <vector>

#include "PlotSlices.h"
#include "compare/ComparisonResult.h"

namespace velmaris::cli {

enum class PictureKind { Png, Svg, Pdf };

// By the name's ending, in any letter case; nothing for another.
std::optional<PictureKind> PictureKindOf(const std::string& path);

// Where things lie on the sheet, in pixels (points for SVG and PDF); the tests look there.
struct PlotLayout {
  static constexpr int kWidth = 1200;
  static constexpr int kLeft = 90;
  static constexpr int kRight = 30;
  static constexpr int kTitle = 78;
  static constexpr int kLaneGap = 12;
  static constexpr int kAxis = 42;
  static constexpr int kSpectrum = 250;

  int channels = 2;
  int LaneHeight() const { return channels <= 8 ? 110 : 56; }
  int LaneTop(int channel) const { return kTitle + channel * (LaneHeight() + kLaneGap); }
  int LanesBottom() const { return LaneTop(channels) - kLaneGap; }
  int SpectrumTop() const { return LanesBottom() + kAxis; }
  int Height() const { return SpectrumTop() + kSpectrum + 40; }
  int PlotWidth() const { return kWidth - kLeft - kRight; }
  // The x of a frame of the master's data on a time axis of `spanFrames`.
  double XOfFrame(double frame, double spanFrames) const { return kLeft + PlotWidth() * frame / spanFrames; }
};

struct PlotText {
  std::string title;               // both names and the verdict
  std::vector<std::string> lines;  // the offset and the diagnosis
};

// Draws the sheet into `fd`; false, with the reason, where cairo fails.
bool DrawPicture(PictureKind kind, int fd, const PlotSlices& slices, const ComparisonResult& comparison,
                 const PlotText& text, std::string* reason);

}  // namespace velmaris::cli
