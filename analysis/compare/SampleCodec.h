#pragma once

// One sample of any supported format, read from its little-endian bytes: whether it is silent,
// and how far two samples lie apart.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DataLayout.h"

namespace velmaris {

namespace codec {

inline std::uint64_t LoadUnsigned(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// The low `width` bytes read as two's complement.
inline std::int64_t LoadSigned(const std::uint8_t* bytes, std::size_t width) {
  const std::uint64_t value = LoadUnsigned(bytes, width);
  const unsigned shift = static_cast<unsigned>(64 - 8 * width);
  return static_cast<std::int64_t>(value << shift) >> shift;
}

}  // namespace codec

// The byte that fills a silent frame: 0x80 for 8-bit unsigned, 0 for the rest. +0.0 is the only
// silent float: -0.0 and every NaN count as sound.
inline std::uint8_t SilenceByte(const SampleFormat& format) {
  return format.type == SampleType::UInt8 ? std::uint8_t{0x80} : std::uint8_t{0};
}

inline bool IsSilent(const std::uint8_t* sample, std::size_t width, std::uint8_t silence) {
  for (std::size_t i = 0; i < width; ++i) {
    if (sample[i] != silence) return false;
  }
  return true;
}

// An integer sample as a signed value: 8-bit unsigned around its 0x80 centre, the others as
// two's complement of their container.
inline std::int64_t IntegerSample(const std::uint8_t* sample, const SampleFormat& format) {
  if (format.type == SampleType::UInt8) return std::int64_t{sample[0]} - 0x80;
  return codec::LoadSigned(sample, format.SampleBytes());
}

inline double FloatSample(const std::uint8_t* sample, const SampleFormat& format) {
  const std::uint64_t bits = codec::LoadUnsigned(sample, format.SampleBytes());
  if (format.containerBits == 64) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  const auto narrow = static_cast<std::uint32_t>(bits);
  float value;
  std::memcpy(&value, &narrow, sizeof value);
  return static_cast<double>(value);
}

}  // namespace velmaris
