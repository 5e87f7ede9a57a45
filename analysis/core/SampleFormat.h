#pragma once

// How samples are coded: what the comparison needs to know of a file's data, whatever its
// container.

#include <cstddef>
#include <cstdint>

namespace velmaris {

enum class SampleType {
  Int,    // signed two's complement, little-endian
  UInt8,  // 8-bit unsigned, silence at 0x80
  Float,  // IEEE 754, little-endian
};

struct SampleFormat {
  SampleType type = SampleType::Int;
  int containerBits = 16;  // bits a sample takes in the file: 8, 16, 24, 32 or 64
  int validBits = 16;      // bits that carry the signal; the whole container is compared
  int channels = 2;
  std::uint32_t sampleRate = 0;
  std::uint32_t channelMask = 0;  // reported only
  std::uint16_t formatTag = 1;    // as stored: 1, 3 or 0xFFFE

  std::size_t SampleBytes() const { return static_cast<std::size_t>(containerBits / 8); }
  std::size_t FrameBytes() const { return SampleBytes() * static_cast<std::size_t>(channels); }

  bool operator==(const SampleFormat&) const = default;
};

// Two files can be compared when these agree: sample type, container, valid bits, channels and
// rate. The format tag (1 or 0xFFFE for the same data) and the channel mask do not count.
inline bool SameFormat(const SampleFormat& a, const SampleFormat& b) {
  return a.type == b.type && a.containerBits == b.containerBits && a.validBits == b.validBits &&
         a.channels == b.channels && a.sampleRate == b.sampleRate;
}

}  // namespace velmaris
