#include "diagnosis/ChangedOffsetSearch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/SampleValues.h"

namespace velmaris {

namespace {

constexpr std::int64_t kWindow = 4096;  // frames of the master held against the copy
constexpr std::int64_t kGroup = 8;      // frames summed into one point of the coarse pass
constexpr std::size_t kFftPoints = 4096;
constexpr double kCoarseLeast = 0.3;  // averaged frames lose some of the likeness
constexpr double kFineLeast = 0.9;
constexpr std::size_t kCoarsePeaks = 8;  // a tone repeats: its true place need not lead
constexpr std::int64_t kReadFrames = 4096;

// A radix-2 FFT of one fixed size, its twiddles worked out once; real and imaginary parts in
// arrays of their own, and the products written out, so that no library call for complex
// multiplication sits in the inner loop.
class Fourier {
 public:
  explicit Fourier(std::size_t points) : points_(points), cos_(points / 2), sin_(points / 2), reversed_(points) {
    for (std::size_t k = 0; k < points / 2; ++k) {
      const double angle = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(points);
      cos_[k] = std::cos(angle);
      sin_[k] = std::sin(angle);
    }
    for (std::size_t i = 1, j = 0; i < points; ++i) {
      std::size_t bit = points >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      reversed_[i] = j;
    }
  }

  void Transform(std::vector<double>& re, std::vector<double>& im, bool inverse) const {
    for (std::size_t i = 1; i < points_; ++i) {
      if (i < reversed_[i]) {
        std::swap(re[i], re[reversed_[i]]);
        std::swap(im[i], im[reversed_[i]]);
      }
    }
    const double sign = inverse ? 1 : -1;
    for (std::size_t length = 2; length <= points_; length <<= 1) {
      const std::size_t half = length / 2;
      const std::size_t stride = points_ / length;
      for (std::size_t start = 0; start < points_; start += length) {
        for (std::size_t k = 0; k < half; ++k) {
          const double wr = cos_[k * stride];
          const double wi = sign * sin_[k * stride];
          const std::size_t a = start + k;
          const std::size_t b = a + half;
          const double vr = re[b] * wr - im[b] * wi;
          const double vi = re[b] * wi + im[b] * wr;
          re[b] = re[a] - vr;
          im[b] = im[a] - vi;
          re[a] += vr;
          im[a] += vi;
        }
      }
    }
    if (inverse) {
      const double scale = 1.0 / static_cast<double>(points_);
      for (std::size_t i = 0; i < points_; ++i) re[i] *= scale, im[i] *= scale;
    }
  }

 private:
  std::size_t points_;
  std::vector<double> cos_, sin_;
  std::vector<std::size_t> reversed_;
};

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

class Search {
 public:
  Search(FrameReader& master, FrameReader& copy, const SampleFormat& format, std::int64_t range)
      : master_(master), copy_(copy), mixer_(format), range_(range) {}

  std::vector<OffsetCandidate> Run(std::int64_t anchor, std::int64_t fallback) {
    const std::int64_t width = std::min(kWindow, master_.Frames());
    if (width < 64 || range_ < 0) return {};
    if (!Window(anchor, width) && !Window(fallback, width)) return {};
    const std::int64_t group = range_ > 2 * kWindow && width >= 64 * kGroup ? kGroup : 1;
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
  // The master's window from near `anchor`, where it holds sound that varies.
  bool Window(std::int64_t anchor, std::int64_t width) {
    anchor_ = std::clamp<std::int64_t>(anchor, 0, master_.Frames() - width);
    mixer_.UseChannel(SIZE_MAX);
    window_ = mixer_.Mix(master_, anchor_, width);
    if (Prepared()) return true;
    // The channels cancel out in the sum, as a mono signal with one channel inverted does.
    mixer_.UseChannel(0);
    window_ = mixer_.Mix(master_, anchor_, width);
    return Prepared();
  }

  bool Prepared() {
    std::vector<double> centred = window_;
    norm_ = RemoveMean(centred);
    if (!(norm_ > 0) || !std::isfinite(norm_)) return false;
    window_ = std::move(centred);
    return true;
  }

  // Correlation over the grouped frames, the copy streamed through an FFT of fixed size.
  std::vector<Peak> CoarsePeaks(std::int64_t group) {
    std::vector<double> pattern = Grouped(window_, static_cast<std::size_t>(group));
    const double patternNorm = RemoveMean(pattern);
    std::vector<Peak> peaks;
    if (!(patternNorm > 0)) return peaks;
    const std::size_t m = pattern.size();
    std::size_t points = kFftPoints;
    while (points < 2 * m) points <<= 1;
    const std::size_t hop = points - m + 1;

    const Fourier fourier(points);
    std::vector<double> kernelRe(points, 0), kernelIm(points, 0);
    for (std::size_t i = 0; i < m; ++i) kernelRe[i] = pattern[i];
    fourier.Transform(kernelRe, kernelIm, false);

    regionStart_ = std::max<std::int64_t>(0, anchor_ - range_);
    const std::int64_t regionEnd =
        std::min(copy_.Frames(), anchor_ + range_ + static_cast<std::int64_t>(window_.size()));
    const std::int64_t total = std::max<std::int64_t>(0, (regionEnd - regionStart_) / group);
    if (total < static_cast<std::int64_t>(m)) return peaks;

    std::vector<double> segment;  // grouped copy points from lag `first` on
    std::int64_t first = 0;
    std::int64_t readPoints = 0;
    std::vector<double> re(points), im(points);
    std::vector<double> sum(points + 1), square(points + 1);
    while (first + static_cast<std::int64_t>(m) <= total) {
      while (static_cast<std::int64_t>(segment.size()) < static_cast<std::int64_t>(points) && readPoints < total) {
        const std::int64_t take = std::min<std::int64_t>(kReadFrames, total - readPoints);
        const std::vector<double> frames = mixer_.Mix(copy_, regionStart_ + readPoints * group, take * group);
        const std::vector<double> grouped = Grouped(frames, static_cast<std::size_t>(group));
        segment.insert(segment.end(), grouped.begin(), grouped.end());
        readPoints += take;
      }
      const std::size_t held = std::min(segment.size(), points);
      for (std::size_t i = 0; i < points; ++i) {
        const double v = i < held ? segment[i] : 0.0;
        re[i] = v;
        im[i] = 0;
        sum[i + 1] = sum[i] + v;
        square[i + 1] = square[i] + v * v;
      }
      fourier.Transform(re, im, false);
      // Times the kernel's conjugate: correlation, not convolution.
      for (std::size_t i = 0; i < points; ++i) {
        const double r = re[i] * kernelRe[i] + im[i] * kernelIm[i];
        im[i] = im[i] * kernelRe[i] - re[i] * kernelIm[i];
        re[i] = r;
      }
      fourier.Transform(re, im, true);
      for (std::size_t p = 0; p < hop && first + static_cast<std::int64_t>(p + m) <= total; ++p) {
        const double s = sum[p + m] - sum[p];
        const double power = square[p + m] - square[p] - s * s / static_cast<double>(m);
        if (!(power > 0)) continue;
        const double correlation = std::fabs(re[p]) / (patternNorm * std::sqrt(power));
        if (correlation >= kCoarseLeast) Keep(peaks, {first + static_cast<std::int64_t>(p), correlation}, 2);
      }
      const std::size_t drop = std::min(hop, segment.size());
      segment.erase(segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(drop));
      first += static_cast<std::int64_t>(hop);
    }
    return peaks;
  }

  // The best offset in [low, high] at full resolution, where the window lies whole in the copy.
  OffsetCandidate Refine(std::int64_t low, std::int64_t high) {
    const auto width = static_cast<std::int64_t>(window_.size());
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
        product += window_[static_cast<std::size_t>(i)] * y[i];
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
  const std::int64_t range_;
  std::int64_t anchor_ = 0;
  std::vector<double> window_;  // the master's mixed frames, mean removed
  double norm_ = 0;
  std::int64_t regionStart_ = 0;
};

}  // namespace

std::vector<OffsetCandidate> SearchChangedOffset(FrameReader& master, FrameReader& copy,
                                                 const SampleFormat& format, std::int64_t anchor,
                                                 std::int64_t fallback, std::int64_t range) {
  return Search(master, copy, format, range).Run(anchor, fallback);
}

}  // namespace velmaris
