#include "diagnosis/ChangedOffsetSearch.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "core/SampleValues.h"
#include "diagnosis/Fft.h"

namespace velmaris {

namespace {

constexpr std::int64_t kGroup = 8;    // frames summed into one point of the coarse pass
constexpr double kCoarseLeast = 0.3;  // averaged frames lose some of the likeness
constexpr double kFineLeast = 0.9;
constexpr std::size_t kCoarsePeaks = 8;  // a tone repeats: its true place need not lead
constexpr std::int64_t kReadFrames = 4096;

// One number per frame: the sum of its channels, or one channel where the sum cancels out.
class Mixer {
 public:
  explicit Mixer(const SampleFormat& format) : channels_(static_cast<std::size_t>(format.channels)) {}

  void UseChannel(std::size_t channel) { channel_ = channel; }

  // Frames [first, first + count) of `reader`.
  std::vector<double> Mix(FrameReader& reader, std::int64_t first, std::int64_t count) {
    std::vector<double> mixed(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    std::size_t at = 0;
    for (std::int64_t done = 0; done < count;) {
      const std::int64_t take = std::min(kReadFrames, count - done);
      const auto frames = static_cast<std::size_t>(take);
      reader.ReadValues(first + done, frames, bytes_, values_);
      for (std::size_t f = 0; f < frames; ++f, ++at) {
        double sum = 0;
        if (channel_ < channels_) {
          sum = values_[f * channels_ + channel_];
        } else {
          for (std::size_t ch = 0; ch < channels_; ++ch) sum += values_[f * channels_ + ch];
        }
        mixed[at] = std::isfinite(sum) ? sum : 0;
      }
      done += take;
    }
    return mixed;
  }

 private:
  std::size_t channels_;
  std::size_t channel_ = SIZE_MAX;  // all
  std::vector<std::uint8_t> bytes_;
  std::vector<double> values_;
};

double RemoveMean(std::vector<double>& values) {
  double mean = 0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double power = 0;
  for (double& v : values) {
    v -= mean;
    power += v * v;
  }
  return std::sqrt(power);
}

std::vector<double> Grouped(const std::vector<double>& values, std::size_t group) {
  std::vector<double> grouped(values.size() / group, 0);
  for (std::size_t i = 0; i < grouped.size() * group; ++i) grouped[i / group] += values[i];
  return grouped;
}

struct Peak {
  std::int64_t lag;
  double correlation;
};

// Keeps the best few peaks that lie apart.
void Keep(std::vector<Peak>& peaks, Peak peak, std::int64_t apart) {
  for (Peak& kept : peaks) {
    if (std::llabs(kept.lag - peak.lag) <= apart) {
      if (peak.correlation > kept.correlation) kept = peak;
      return;
    }
  }
  peaks.push_back(peak);
  std::sort(peaks.begin(), peaks.end(),
            [](const Peak& a, const Peak& b) { return a.correlation > b.correlation; });
  if (peaks.size() > kCoarsePeaks) peaks.pop_back();
}

// The products of a fixed pattern with every stretch of its length in a segment of a longer
// signal, one transform of `points` per segment; the pattern's spectrum is worked out once.
class PatternProducts {
 public:
  PatternProducts(const std::vector<double>& pattern, std::size_t points)
      : length_(pattern.size()), fft_(points), sum_(points + 1), square_(points + 1) {
    std::fill_n(fft_.Samples(), points, 0.0);
    std::copy(pattern.begin(), pattern.end(), fft_.Samples());
    fft_.Forward();
    kernel_.assign(fft_.Spectrum(), fft_.Spectrum() + fft_.Bins());
  }

  // Lags of one segment: the segment's last stretch starts here.
  std::size_t Hop() const { return fft_.Points() - length_ + 1; }

  // The segment's first `held` values, padded with zeros; then Product(lag) and Power(lag).
  void Take(const std::vector<double>& segment) {
    const std::size_t points = fft_.Points();
    const std::size_t held = std::min(segment.size(), points);
    double* samples = fft_.Samples();
    for (std::size_t i = 0; i < points; ++i) {
      const double v = i < held ? segment[i] : 0.0;
      samples[i] = v;
      sum_[i + 1] = sum_[i] + v;
      square_[i + 1] = square_[i] + v * v;
    }
    fft_.Forward();
    // Times the kernel's conjugate: correlation, not convolution. Written out, as the library's
    // complex product checks for infinities on every call.
    std::complex<double>* spectrum = fft_.Spectrum();
    for (std::size_t i = 0; i < fft_.Bins(); ++i) {
      const double re = spectrum[i].real(), im = spectrum[i].imag();
      const double kr = kernel_[i].real(), ki = kernel_[i].imag();
      spectrum[i] = {re * kr + im * ki, im * kr - re * ki};
    }
    fft_.Inverse();
  }

  double Product(std::size_t lag) { return fft_.Samples()[lag]; }
  // The power of the stretch at `lag` about its mean.
  double Power(std::size_t lag) const {
    const double s = sum_[lag + length_] - sum_[lag];
    return square_[lag + length_] - square_[lag] - s * s / static_cast<double>(length_);
  }

 private:
  std::size_t length_;
  Fft fft_;
  std::vector<std::complex<double>> kernel_;
  std::vector<double> sum_, square_;  // running sums of the segment and of its squares
};

class Search {
 public:
  Search(FrameReader& master, FrameReader& copy, const SampleFormat& format, const ChangedOffsetQuery& query)
      : master_(master), copy_(copy), mixer_(format), query_(query), range_(query.range) {}

  std::vector<OffsetCandidate> Find() {
    const std::int64_t width = std::min(query_.probeFrames, master_.Frames());
    if (width < 64 || range_ < 0) return {};
    if (!TakeProbe(query_.anchor, width) && !TakeProbe(query_.fallback, width)) return {};
    const std::int64_t group = range_ > 2 * query_.probeFrames && width >= 64 * kGroup ? kGroup : 1;
    std::vector<OffsetCandidate> found;
    for (const Peak& peak : CoarsePeaks(group)) {
      const std::int64_t centre = regionStart_ + peak.lag * group - anchor_;
      const OffsetCandidate fine = Refine(centre - 2 * group, centre + 2 * group);
      if (fine.correlation >= kFineLeast) found.push_back(fine);
    }
    std::sort(found.begin(), found.end(), [](const OffsetCandidate& a, const OffsetCandidate& b) {
      if (std::fabs(a.correlation - b.correlation) > 1e-9) return a.correlation > b.correlation;
      if (std::llabs(a.offsetFrames) != std::llabs(b.offsetFrames)) {
        return std::llabs(a.offsetFrames) < std::llabs(b.offsetFrames);
      }
      return a.offsetFrames < b.offsetFrames;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const OffsetCandidate& a, const OffsetCandidate& b) {
                              return a.offsetFrames == b.offsetFrames;
                            }),
                found.end());
    return found;
  }

 private:
  // The master's probe from near `anchor`, where it holds sound that varies.
  bool TakeProbe(std::int64_t anchor, std::int64_t width) {
    anchor_ = std::clamp<std::int64_t>(anchor, 0, master_.Frames() - width);
    mixer_.UseChannel(SIZE_MAX);
    probe_ = mixer_.Mix(master_, anchor_, width);
    if (Prepared()) return true;
    // The channels cancel out in the sum, as a mono signal with one channel inverted does.
    mixer_.UseChannel(0);
    probe_ = mixer_.Mix(master_, anchor_, width);
    return Prepared();
  }

  bool Prepared() {
    std::vector<double> centred = probe_;
    norm_ = RemoveMean(centred);
    if (!(norm_ > 0) || !std::isfinite(norm_)) return false;
    probe_ = std::move(centred);
    return true;
  }

  // Correlation over the grouped frames, the copy streamed through transforms of one size.
  std::vector<Peak> CoarsePeaks(std::int64_t group) {
    std::vector<double> pattern = Grouped(probe_, static_cast<std::size_t>(group));
    const double patternNorm = RemoveMean(pattern);
    std::vector<Peak> peaks;
    if (!(patternNorm > 0)) return peaks;
    const std::size_t m = pattern.size();
    regionStart_ = std::max<std::int64_t>(0, anchor_ - range_);
    const std::int64_t regionEnd =
        std::min(copy_.Frames(), anchor_ + range_ + static_cast<std::int64_t>(probe_.size()));
    const std::int64_t total = std::max<std::int64_t>(0, (regionEnd - regionStart_) / group);
    if (total < static_cast<std::int64_t>(m)) return peaks;
    std::size_t points = std::max<std::size_t>(query_.leastFftPoints, 1);
    while (points < 2 * m) points <<= 1;
    PatternProducts products(pattern, points);
    const std::size_t hop = products.Hop();

    std::vector<double> segment;  // grouped copy points from lag `first` on
    std::int64_t readPoints = 0;
    for (std::int64_t first = 0; first + static_cast<std::int64_t>(m) <= total;
         first += static_cast<std::int64_t>(hop)) {
      while (static_cast<std::int64_t>(segment.size()) < static_cast<std::int64_t>(points) && readPoints < total) {
        const std::int64_t take = std::min<std::int64_t>(kReadFrames, total - readPoints);
        const std::vector<double> frames = mixer_.Mix(copy_, regionStart_ + readPoints * group, take * group);
        const std::vector<double> grouped = Grouped(frames, static_cast<std::size_t>(group));
        segment.insert(segment.end(), grouped.begin(), grouped.end());
        readPoints += take;
      }
      products.Take(segment);
      for (std::size_t p = 0; p < hop && first + static_cast<std::int64_t>(p + m) <= total; ++p) {
        const double power = products.Power(p);
        if (!(power > 0)) continue;
        const double correlation = std::fabs(products.Product(p)) / (patternNorm * std::sqrt(power));
        if (correlation >= kCoarseLeast) Keep(peaks, {first + static_cast<std::int64_t>(p), correlation}, 2);
      }
      const std::size_t drop = std::min(hop, segment.size());
      segment.erase(segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    return peaks;
  }

  // The best offset in [low, high] at full resolution, where the probe lies whole in the copy.
  OffsetCandidate Refine(std::int64_t low, std::int64_t high) {
    const auto width = static_cast<std::int64_t>(probe_.size());
    low = std::max({low, -range_, -anchor_});
    high = std::min({high, range_, copy_.Frames() - width - anchor_});
    OffsetCandidate best{0, anchor_, 0};
    if (low > high) return best;
    const std::vector<double> copy = mixer_.Mix(copy_, anchor_ + low, high - low + width);
    for (std::int64_t lag = low; lag <= high; ++lag) {
      const double* y = copy.data() + (lag - low);
      double s = 0, square = 0, product = 0;
      for (std::int64_t i = 0; i < width; ++i) {
        s += y[i];
        square += y[i] * y[i];
        product += probe_[static_cast<std::size_t>(i)] * y[i];
      }
      const double power = square - s * s / static_cast<double>(width);
      if (!(power > 0)) continue;
      const double correlation = std::fabs(product) / (norm_ * std::sqrt(power));
      if (correlation > best.correlation + 1e-12 || (std::fabs(correlation - best.correlation) <= 1e-12 &&
                                                     std::llabs(lag) < std::llabs(best.offsetFrames))) {
        best = {lag, anchor_, correlation};
      }
    }
    return best;
  }

  FrameReader& master_;
  FrameReader& copy_;
  Mixer mixer_;
  const ChangedOffsetQuery query_;
  const std::int64_t range_;
  std::int64_t anchor_ = 0;
  std::vector<double> probe_;  // the master's mixed frames, mean removed
  double norm_ = 0;
  std::int64_t regionStart_ = 0;
};

}  // namespace

std::vector<OffsetCandidate> SearchChangedOffset(FrameReader& master, FrameReader& copy,
                                                 const SampleFormat& format, const ChangedOffsetQuery& query) {
  return Search(master, copy, format, query).Find();
}

}  // namespace velmaris
