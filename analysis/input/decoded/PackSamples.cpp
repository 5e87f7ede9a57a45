/*
 * Turns signed 32-bit samples into little-endian bytes, from separate channel planes or from one
 * interleaved run. Both entry points choose a loop by bytes per sample: wider samples share the
 * templates, single bytes are written in place because they may need the unsigned offset. The
 * caller provides an output buffer large enough, as no size is checked.
 */
#include "input/decoded/PackSamples.h"

namespace velmaris::forms {

namespace {

template <std::size_t kBytes>
inline void StoreLittleEndian(std::uint32_t value, std::uint8_t* out) {
  // Shifting makes the result independent of the host's byte order: with 3 bytes, 0x00123456 is
  // stored as 56 34 12.
  for (std::size_t i = 0; i < kBytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <std::size_t kBytes>
void Planar(const std::int32_t* const* planes, int channels, std::size_t frames, int shift, std::uint8_t* out) {
  // For 2 channels of 3 bytes the stride is 6, and channel 1 starts at byte 3.
  const auto stride = static_cast<std::size_t>(channels) * kBytes;
  for (int c = 0; c < channels; ++c) {
    const std::int32_t* plane = planes[c];
    std::uint8_t* to = out + static_cast<std::size_t>(c) * kBytes;
    // The cast precedes the shift so that negative samples move as plain bits: -1 shifted by 4
    // into 2 bytes is stored as F0 FF.
    for (std::size_t f = 0; f < frames; ++f, to += stride)
      StoreLittleEndian<kBytes>(static_cast<std::uint32_t>(plane[f]) << shift, to);
  }
}

template <std::size_t kBytes>
void Interleaved(const std::int32_t* samples, std::size_t count, int shift, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i, out += kBytes)
    StoreLittleEndian<kBytes>(static_cast<std::uint32_t>(samples[i]) << shift, out);
}

}  // namespace

void PackPlanar(const std::int32_t* const* planes, int channels, std::size_t frames, const SamplePacking& packing,
                std::uint8_t* out) {
  switch (packing.bytes) {
    case 1: {
      const auto stride = static_cast<std::size_t>(channels);
      for (int c = 0; c < channels; ++c) {
        for (std::size_t f = 0; f < frames; ++f) {
          const auto value = static_cast<std::uint32_t>(planes[c][f]) << packing.shift;
          // The offset comes after the shift and wraps: with shift 0, -128 becomes 0, 0 becomes
          // 128 and 127 becomes 255.
          out[f * stride + static_cast<std::size_t>(c)] =
              static_cast<std::uint8_t>(packing.unsigned8 ? value + 0x80 : value);
        }
      }
      break;
    }
    case 2: Planar<2>(planes, channels, frames, packing.shift, out); break;
    case 3: Planar<3>(planes, channels, frames, packing.shift, out); break;
    default: Planar<4>(planes, channels, frames, packing.shift, out); break;
  }
}

void PackInterleaved(const std::int32_t* samples, std::size_t count, const SamplePacking& packing,
                     std::uint8_t* out) {
  switch (packing.bytes) {
    case 1:
      for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint32_t>(samples[i]) << packing.shift;
        out[i] = static_cast<std::uint8_t>(packing.unsigned8 ? value + 0x80 : value);
      }
      break;
    case 2: Interleaved<2>(samples, count, packing.shift, out); break;
    case 3: Interleaved<3>(samples, count, packing.shift, out); break;
    // Any count other than 1, 2 or 3 is written as 4 bytes.
    default: Interleaved<4>(samples, count, packing.shift, out); break;
  }
}

}  // namespace velmaris::forms
