#pragma once

// How far two samples lie apart, and the largest such distance over many: one rule for the
// comparison's count, its runs and the diagnosis.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/SampleCodec.h"
#include "core/SampleFormat.h"

namespace velmaris {

// How far two integer samples lie apart, in steps of the sample; 64-bit samples up to 2^64 - 1
// steps apart, counted as at most INT64_MAX.
inline std::int64_t IntegerDistance(const std::uint8_t* a, const std::uint8_t* b, const SampleFormat& format) {
  const std::int64_t x = IntegerSample(a, format);
  const std::int64_t y = IntegerSample(b, format);
  const std::uint64_t distance = x >= y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
                                        : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
  return static_cast<std::int64_t>(std::min<std::uint64_t>(distance, INT64_MAX));
}

// How far two float samples lie apart; not finite where either is not.
inline double FloatDistance(const std::uint8_t* a, const std::uint8_t* b, const SampleFormat& format) {
  return std::fabs(FloatSample(a, format) - FloatSample(b, format));
}

// The largest distance of the sample pairs added: in steps for integer samples, as a number for
// float ones, whose distances that are not finite are counted apart.
struct LargestDistance {
  std::int64_t steps = 0;
  double value = 0;
  std::int64_t nonFinite = 0;

  void Add(const std::uint8_t* a, const std::uint8_t* b, const SampleFormat& format) {
    if (format.type != SampleType::Float) {
      steps = std::max(steps, IntegerDistance(a, b, format));
      return;
    }
    const double distance = FloatDistance(a, b, format);
    if (std::isfinite(distance)) {
      value = std::max(value, distance);
    } else {
      ++nonFinite;
    }
  }
};

}  // namespace velmaris
