#pragma once

// Sample data in the form flac hashes it: each sample signed, at its valid bits, little-endian
// in (bits + 7) / 8 bytes. Both flac's MD5 and the audio digests hash this form.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/SampleFormat.h"

namespace velmaris::cli {

class FlacSamples {
 public:
  using Sink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

  // Whether flac takes samples of this format: integers of 4 to 32 valid bits.
  static bool Applies(const SampleFormat& format);
  // Whether the bytes as stored are already in flac's form.
  static bool SameAsStored(const SampleFormat& format, bool bigEndian = false);

  // For a format that Applies; `bigEndian` where the samples are stored so (RIFX).
  FlacSamples(const SampleFormat& format, bool bigEndian);

  // Sample data in file order, a sample possibly split between calls: hands `sink` the same
  // samples in flac's form.
  void Convert(const std::uint8_t* bytes, std::size_t size, const Sink& sink);

 private:
  void ConvertOne(const std::uint8_t* sample);

  std::size_t sampleBytes_;
  unsigned shift_;         // the container's bits beyond the valid ones
  std::size_t flacBytes_;  // bytes of a sample as flac hashes it
  bool unsigned8_;         // 8-bit WAV samples, silence at 0x80
  bool bigEndian_;
  std::uint8_t carry_[8] = {};  // the start of a sample the last call ended inside
  std::size_t carried_ = 0;
  std::vector<std::uint8_t> out_;
};

}  // namespace velmaris::cli
