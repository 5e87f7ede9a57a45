#pragma once

// Decoders hand samples as 32-bit integers, right-aligned; a WAV file holds them little-endian
// in whole bytes, left-aligned where the bits fall short of the bytes, 8 bits unsigned.

#include <cstddef>
#include <cstdint>

namespace velmaris::forms {

struct SamplePacking {
  std::size_t bytes = 2;  // per sample
  int shift = 0;          // left, to the top of the bytes
  bool unsigned8 = false;
};

// Frames of planes[channel][frame] interleaved into `out` (frames x channels x bytes).
void PackPlanar(const std::int32_t* const* planes, int channels, std::size_t frames, const SamplePacking& packing,
                std::uint8_t* out);
// `count` interleaved samples into `out`.
void PackInterleaved(const std::int32_t* samples, std::size_t count, const SamplePacking& packing,
                     std::uint8_t* out);

}  // namespace velmaris::forms
