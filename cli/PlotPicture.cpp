/*
 * Draws the picture of a compared pair with Cairo and writes it to a file descriptor as PNG, SVG
 * or PDF. DrawPicture makes the surface for the kind, and DrawSheet works out the decibel scale
 * and packs it with the layout, the slices and the comparison into a Sheet that the panel
 * functions share. Each channel gets a lane of its peaks over time, followed by one time axis and
 * one spectrum for all channels. Cairo paints in call order, so later shapes cover earlier ones.
 */
#include "PlotPicture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace velmaris::cli {

namespace {

struct Rgb {
  double r, g, b;
};
constexpr Rgb kResidual{0.13, 0.38, 0.75};
constexpr Rgb kSound{0.93, 0.55, 0.13};
constexpr Rgb kRun{0.85, 0.12, 0.12};
constexpr Rgb kShade{0.92, 0.92, 0.92};
constexpr Rgb kText{0.1, 0.1, 0.1};
constexpr Rgb kFaint{0.55, 0.55, 0.55};
constexpr Rgb kChannelColours[] = {{0.13, 0.38, 0.75}, {0.85, 0.33, 0.1}, {0.2, 0.6, 0.25},
                                   {0.55, 0.25, 0.65}, {0.55, 0.45, 0.1}, {0.1, 0.6, 0.65}};

// Cairo's stream callback; closure points to the descriptor. A write may take fewer bytes than
// asked, so the loop goes on from where it stopped until the block is out.
cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  const int fd = *static_cast<int*>(closure);
  while (length > 0) {
    const ssize_t wrote = ::write(fd, data, length);
    if (wrote <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += wrote;
    length -= static_cast<unsigned int>(wrote);
  }
  return CAIRO_STATUS_SUCCESS;
}

void Colour(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Draws with the baseline at y. alignRight is the share of the text's width that lies left of x: 0
// starts at x, 0.5 centres on it and 1 ends there.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size, bool bold = false,
          double alignRight = 0) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - alignRight * extents.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

// Hours are not padded: 3725 seconds give "1:02:05", or "1:02:05.0" with tenths. Without tenths
// the fraction is cut off, not rounded.
std::string Clock(double seconds, bool tenths) {
  const auto whole = static_cast<long long>(seconds);
  char text[48];
  if (tenths) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%04.1f", whole / 3600, whole / 60 % 60,
                  std::fmod(seconds, 60.0));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  }
  return text;
}

// What the drawing functions share for one picture. The slices and the comparison are held by
// reference, so both must outlive it; fullScale is the sample amplitude drawn at 0 dB.
struct Sheet {
  cairo_t* cr;
  PlotLayout layout;
  const PlotSlices& slices;
  const ComparisonResult& comparison;
  double fullScale;
  double floorDb;  // the bottom of every dB scale

  // Maps 0 dB to top and floorDb, which is negative, to top + height; values outside are pinned to
  // the nearer edge. With a floor of -160, -40 dB lies a quarter of the way down.
  double Y(double db, double top, double height) const {
    const double clamped = std::clamp(db, floorDb, 0.0);
    return top + height * (clamped / floorDb);
  }
  double XOfFrame(double frame) const { return layout.XOfFrame(frame, static_cast<double>(slices.SpanFrames())); }
};

// Has to run before the rest of the lane is drawn, or the grey would cover the bars. The part
// before the start frame is left unshaded when firstNonZero is set.
void DrawShades(const Sheet& s, double top, double height) {
  const ComparisonResult& c = s.comparison;
  const double comparedEnd = static_cast<double>(c.startFrame(1) + c.framesCompared + 1);
  Colour(s.cr, kShade);
  if (c.trailingSamples > 0) {
    const double from = s.XOfFrame(comparedEnd);
    cairo_rectangle(s.cr, from, top, PlotLayout::kLeft + s.layout.PlotWidth() - from, height);
  }
  if (!c.firstNonZero && c.startFrame(1) > 0) {
    cairo_rectangle(s.cr, PlotLayout::kLeft, top,
                    s.XOfFrame(static_cast<double>(c.startFrame(1))) - PlotLayout::kLeft, height);
  }
  cairo_fill(s.cr);
}

void DrawBars(const Sheet& s, const std::vector<double>& peaks, const Rgb& colour, double top, double height) {
  const double sliceWidth = static_cast<double>(s.layout.PlotWidth()) / PlotSlices::kSlices;
  Colour(s.cr, colour);
  for (std::size_t slice = 0; slice < peaks.size(); ++slice) {
    // A peak of 0 has no logarithm and draws nothing. An infinite or NaN peak counts as 0 dB and
    // fills the whole height.
    if (peaks[slice] <= 0) continue;
    const double db = std::isfinite(peaks[slice]) ? 20 * std::log10(peaks[slice] / s.fullScale) : 0;
    const double y = s.Y(db, top, height);
    cairo_rectangle(s.cr, PlotLayout::kLeft + sliceWidth * static_cast<double>(slice), y,
                    std::max(sliceWidth, 1.0), top + height - y);
  }
  cairo_fill(s.cr);
}

void DrawRuns(const Sheet& s, int channel, double top) {
  for (const SampleRun& run : s.comparison.runs) {
    // channels is a bit mask, with bit 0 for the first channel.
    if (!(run.channels >> channel & 1)) continue;
    Colour(s.cr, run.kind == RunKind::Sound ? kSound : kRun);
    const double from = s.XOfFrame(static_cast<double>(run.startFrame));
    // endFrame is the run's last frame, so the mark reaches to the start of the next one. The
    // minimum width of 1 below keeps a very short run visible in a long file.
    const double to = s.XOfFrame(static_cast<double>(run.endFrame + 1));
    cairo_rectangle(s.cr, from, top, std::max(to - from, 1.0), 5);
  }
  cairo_fill(s.cr);
}

void DrawLane(const Sheet& s, int channel) {
  const double top = s.layout.LaneTop(channel);
  const double height = s.layout.LaneHeight();
  const auto index = static_cast<std::size_t>(channel);
  DrawShades(s, top, height);
  // Both sets of peaks must be zero, or "no difference" would be written over bars.
  const bool quiet = std::all_of(s.slices.Peaks()[index].begin(), s.slices.Peaks()[index].end(),
                                 [](double p) { return p == 0; }) &&
                     std::all_of(s.slices.SoundPeaks()[index].begin(), s.slices.SoundPeaks()[index].end(),
                                 [](double p) { return p == 0; });
  DrawBars(s, s.slices.Peaks()[index], kResidual, top, height);
  DrawBars(s, s.slices.SoundPeaks()[index], kSound, top, height);
  DrawRuns(s, channel, top);
  Colour(s.cr, kFaint);
  cairo_set_line_width(s.cr, 1);
  // The half-unit offset centres the 1-wide line on a pixel row, so it stays sharp in the PNG.
  cairo_rectangle(s.cr, PlotLayout::kLeft + 0.5, top + 0.5, s.layout.PlotWidth() - 1, height - 1);
  cairo_stroke(s.cr);
  Colour(s.cr, kText);
  Text(s.cr, 8, top + height / 2 + 5, "Channel " + std::to_string(channel + 1), 12, true);
  Text(s.cr, PlotLayout::kLeft - 6, top + 12, "0 dBFS", 10, false, 1);
  char floor[32];
  std::snprintf(floor, sizeof floor, "%.0f", s.floorDb);
  Text(s.cr, PlotLayout::kLeft - 6, top + height - 2, floor, 10, false, 1);
  if (quiet) {
    Colour(s.cr, kFaint);
    Text(s.cr, PlotLayout::kLeft + s.layout.PlotWidth() / 2.0, top + height / 2 + 5, "no difference", 14, false,
         0.5);
  }
}

void DrawTimeAxis(const Sheet& s) {
  const double rate = std::max<double>(s.slices.Format().sampleRate, 1);
  const double seconds = static_cast<double>(s.slices.SpanFrames()) / rate;
  double step = 1;
  // Takes the first step that gives at most 10 intervals: 180 seconds are 12 steps of 15 but 6 of
  // 30, so labels come every 30 seconds. Past 20 hours the last candidate, 7200, stays.
  for (double candidate : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0,
                           1800.0, 3600.0, 7200.0}) {
    step = candidate;
    if (seconds / candidate <= 10) break;
  }
  const double y = s.layout.LanesBottom() + 18;
  Colour(s.cr, kText);
  // The small margin keeps the label at the very end when the repeated addition has drifted
  // slightly past it.
  for (double t = 0; t <= seconds + 1e-9; t += step) {
    const double x = s.XOfFrame(t * rate);
    Text(s.cr, x, y, Clock(t, step < 1), 11, false, 0.5);
  }
  Text(s.cr, PlotLayout::kLeft + s.layout.PlotWidth(), y + 16, "time (h:mm:ss)", 11, false, 1);
}

// The spectrum spreads a residual over its bins: its scale reaches 40 dB deeper than the lanes'.
void DrawSpectrum(const Sheet& lanes) {
  // A copy, so that the deeper floor holds for this panel alone.
  Sheet s = lanes;
  s.floorDb = lanes.floorDb - 40;
  const double top = s.layout.SpectrumTop();
  const double height = PlotLayout::kSpectrum;
  const double rate = std::max<double>(s.slices.Format().sampleRate, 1);
  const double lowest = 20;
  // At least 40 Hz, which keeps the divisor in xOf above zero at very low sample rates.
  const double highest = std::max(rate / 2, lowest * 2);
  // Logarithmic, from 20 Hz at the left edge to highest at the right. At a rate of 48000, highest
  // is 24000 and 1000 Hz lies at log(50) / log(1200), about 0.55 of the width.
  const auto xOf = [&](double hz) {
    return PlotLayout::kLeft + s.layout.PlotWidth() * std::log(hz / lowest) / std::log(highest / lowest);
  };
  Colour(s.cr, kFaint);
  cairo_rectangle(s.cr, PlotLayout::kLeft + 0.5, top + 0.5, s.layout.PlotWidth() - 1, height - 1);
  cairo_stroke(s.cr);
  Colour(s.cr, kText);
  Text(s.cr, 8, top + height / 2 + 5, "Spectrum", 12, true);
  Text(s.cr, PlotLayout::kLeft - 6, top + 12, "0 dBFS", 10, false, 1);
  char floor[32];
  std::snprintf(floor, sizeof floor, "%.0f", s.floorDb);
  Text(s.cr, PlotLayout::kLeft - 6, top + height - 2, floor, 10, false, 1);
  for (double hz : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0, 50000.0}) {
    if (hz > highest) break;
    Text(s.cr, xOf(hz), top + height + 16,
         hz >= 1000 ? std::to_string(static_cast<int>(hz / 1000)) + "k" : std::to_string(static_cast<int>(hz)), 11,
         false, 0.5);
  }
  Text(s.cr, PlotLayout::kLeft + s.layout.PlotWidth(), top + height + 32, "frequency (Hz)", 11, false, 1);
  const auto& spectrum = s.slices.Spectrum();
  if (spectrum.empty()) {
    Colour(s.cr, kFaint);
    Text(s.cr, PlotLayout::kLeft + s.layout.PlotWidth() / 2.0, top + height / 2, "no difference", 14, false, 0.5);
    return;
  }
  // A sine of amplitude A shows at 20 log10(A / full scale): the Hann weights' sum is points / 2.
  const double scale = s.fullScale * PlotSlices::kSpectrumPoints / 4.0;
  cairo_set_line_width(s.cr, 1.5);
  for (std::size_t channel = 0; channel < spectrum.size(); ++channel) {
    // A channel whose bins are all zero gets neither curve nor label.
    if (std::all_of(spectrum[channel].begin(), spectrum[channel].end(), [](double p) { return p == 0; })) continue;
    Colour(s.cr, kChannelColours[channel % std::size(kChannelColours)]);
    bool started = false;
    for (std::size_t bin = 1; bin < spectrum[channel].size(); ++bin) {
      const double hz = rate * static_cast<double>(bin) / PlotSlices::kSpectrumPoints;
      if (hz < lowest) continue;
      const double power = spectrum[channel][bin];
      // power is a squared magnitude, hence the factor 10, while scale is an amplitude, hence 20.
      // A zero bin goes to the floor, so the curve stays unbroken.
      const double db = power > 0 ? 10 * std::log10(power) - 20 * std::log10(scale) : s.floorDb;
      const double x = xOf(hz);
      const double y = s.Y(db, top, height);
      started ? cairo_line_to(s.cr, x, y) : cairo_move_to(s.cr, x, y);
      started = true;
    }
    cairo_stroke(s.cr);
    Text(s.cr, PlotLayout::kLeft + 10 + 90 * static_cast<double>(channel % 10), top + height - 10,
         "Channel " + std::to_string(channel + 1), 11);
  }
}

void DrawSheet(cairo_t* cr, const PlotLayout& layout, const PlotSlices& slices, const ComparisonResult& comparison,
               const PlotText& text) {
  const SampleFormat& f = slices.Format();
  // A 16-bit container gives a full scale of 32768. One step is then 20 log10(1 / 32768), about
  // -90.3 dB, and the floor below becomes -97, so even a difference of one step shows as a short
  // bar.
  const double fullScale = f.type == SampleType::Float ? 1.0 : std::ldexp(1.0, f.containerBits - 1);
  const double floorDb = f.type == SampleType::Float ? -160 : std::floor(20 * std::log10(1 / fullScale) - 6);
  const Sheet sheet{cr, layout, slices, comparison, fullScale, floorDb};
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  Colour(cr, kText);
  Text(cr, 8, 24, text.title, 16, true);
  for (std::size_t i = 0; i < text.lines.size() && i < 3; ++i) {
    Text(cr, 8, 44 + 15 * static_cast<double>(i), text.lines[i], 12);
  }
  for (int channel = 0; channel < layout.channels; ++channel) DrawLane(sheet, channel);
  DrawTimeAxis(sheet);
  DrawSpectrum(sheet);
}

}  // namespace

// Goes by the last four characters, with ASCII letters in either case: "A.PNG" gives Png, and
// "a.jpeg" gives nullopt.
std::optional<PictureKind> PictureKindOf(const std::string& path) {
  std::string lower = path.substr(path.size() > 4 ? path.size() - 4 : 0);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == ".png") return PictureKind::Png;
  if (lower == ".svg") return PictureKind::Svg;
  if (lower == ".pdf") return PictureKind::Pdf;
  return std::nullopt;
}

// Returns whether the picture was written and sets reason only on failure. fd is left open for the
// caller; Cairo keeps its address until the surface is finished.
bool DrawPicture(PictureKind kind, int fd, const PlotSlices& slices, const ComparisonResult& comparison,
                 const PlotText& text, std::string* reason) {
  PlotLayout layout;
  layout.channels = static_cast<int>(slices.Peaks().size());
  cairo_surface_t* surface = nullptr;
  switch (kind) {
    case PictureKind::Png:
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PlotLayout::kWidth, layout.Height());
      break;
    case PictureKind::Svg:
      surface = cairo_svg_surface_create_for_stream(WriteToFd, &fd, PlotLayout::kWidth, layout.Height());
      break;
    case PictureKind::Pdf:
      surface = cairo_pdf_surface_create_for_stream(WriteToFd, &fd, PlotLayout::kWidth, layout.Height());
      break;
  }
  cairo_t* cr = cairo_create(surface);
  DrawSheet(cr, layout, slices, comparison, text);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_status_t status = cairo_surface_status(surface);
  // A PNG is drawn in memory and encoded only here, whereas SVG and PDF surfaces call WriteToFd
  // themselves.
  if (kind == PictureKind::Png && status == CAIRO_STATUS_SUCCESS) {
    status = cairo_surface_write_to_png_stream(surface, WriteToFd, &fd);
  }
  // Finishing writes out what an SVG or PDF surface still holds, which can fail too, so the status
  // is read again afterwards. An earlier failure is kept.
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) *reason = cairo_status_to_string(status);
  return status == CAIRO_STATUS_SUCCESS;
}

}  // namespace velmaris::cli
