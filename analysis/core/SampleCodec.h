#pragma once

// One sample of any supported format, read from its little-endian bytes, and whether it is silent.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/LittleEndian.h"
#include "core/SampleFormat.h"

namespace velmaris {

// The byte that fills a silent frame: 0x80 for 8-bit unsigned, 0 for the rest.
inline std::uint8_t SilenceByte(const SampleFormat& format) {
  return format.type == SampleType::UInt8 ? std::uint8_t{0x80} : std::uint8_t{0};
}

// The format of the kernels' fast path.
inline bool IsStereo16(const SampleFormat& format) {
  return format.channels == 2 && format.containerBits == 16 && format.type == SampleType::Int;
}

// What counts as silence: an integer sample made of the silence byte only, a float sample of
// value zero (+0.0 or -0.0, whose sign bit stands in the top byte). Every NaN is sound.
struct SilenceRule {
  std::uint8_t byte = 0;
  std::size_t floatBytes = 0;  // the width of a float sample; 0 for integers
};

inline SilenceRule SilenceOf(const SampleFormat& format) {
  return {SilenceByte(format), format.type == SampleType::Float ? format.SampleBytes() : 0};
}

// Whether the `size` bytes (whole samples) are all silent.
inline bool IsSilent(const std::uint8_t* bytes, std::size_t size, const SilenceRule& silence) {
  if (silence.floatBytes == 0) {
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] != silence.byte) return false;
    }
    return true;
  }
  const std::size_t top = silence.floatBytes - 1;
  for (std::size_t at = 0; at + top < size; at += silence.floatBytes) {
    for (std::size_t i = 0; i < top; ++i) {
      if (bytes[at + i] != 0) return false;
    }
    if ((bytes[at + top] & 0x7F) != 0) return false;
  }
  return true;
}

// Samples among `samples` of `width` bytes each that hold sound.
inline std::int64_t SoundSamples(const std::uint8_t* bytes, std::size_t samples, std::size_t width,
                                 const SilenceRule& silence) {
  std::int64_t sound = 0;
  for (std::size_t i = 0; i < samples; ++i) sound += !IsSilent(bytes + i * width, width, silence);
  return sound;
}

// Samples among `samples` of `width` bytes each whose bytes differ between the two.
inline std::int64_t DifferingSamples(const std::uint8_t* a, const std::uint8_t* b, std::size_t samples,
                                     std::size_t width) {
  std::int64_t differing = 0;
  for (std::size_t i = 0; i < samples; ++i) differing += std::memcmp(a + i * width, b + i * width, width) != 0;
  return differing;
}

// An integer sample as a signed value: 8-bit unsigned around its 0x80 centre, the others as
// two's complement of their container.
inline std::int64_t IntegerSample(const std::uint8_t* sample, const SampleFormat& format) {
  switch (format.containerBits) {
    case 8:
      return format.type == SampleType::UInt8 ? std::int64_t{sample[0]} - 0x80
                                              : std::int64_t{static_cast<std::int8_t>(sample[0])};
    case 16: return le::S16(sample);
    case 24: return le::S24(sample);
    case 32: return le::S32(sample);
    default: return le::S64(sample);
  }
}

// copy - master of two integer samples, exact before its one rounding to a double: the values of
// 64-bit samples lie further apart than a double holds exactly.
inline double IntegerDifference(const std::uint8_t* copy, const std::uint8_t* master, const SampleFormat& format) {
  const std::int64_t c = IntegerSample(copy, format);
  const std::int64_t m = IntegerSample(master, format);
  const std::uint64_t magnitude = c >= m ? static_cast<std::uint64_t>(c) - static_cast<std::uint64_t>(m)
                                         : static_cast<std::uint64_t>(m) - static_cast<std::uint64_t>(c);
  return c >= m ? static_cast<double>(magnitude) : -static_cast<double>(magnitude);
}

inline double FloatSample(const std::uint8_t* sample, const SampleFormat& format) {
  return format.containerBits == 64 ? le::F64(sample) : static_cast<double>(le::F32(sample));
}

}  // namespace velmaris
