#pragma once

// The MD5 that flac keeps of a stream, worked out from sample data in a WAV file's layout (the
// samples in flac's form, FlacSamples.h). Users who hold the digests of their FLAC archives can
// check a WAV master or any copy against them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "FlacSamples.h"
#include "Md5.h"
#include "core/SampleFormat.h"

namespace velmaris::cli {

class FlacDigest {
 public:
  static bool Applies(const SampleFormat& format) { return FlacSamples::Applies(format); }
  // Whether the bytes as stored are what flac hashes, so that the digest of the data is its digest.
  static bool SameAsStored(const SampleFormat& format, bool bigEndian = false) {
    return FlacSamples::SameAsStored(format, bigEndian);
  }

  // For a format that Applies; `bigEndian` where the samples are stored so (RIFX).
  FlacDigest(const SampleFormat& format, bool bigEndian, Md5 md5)
      : samples_(format, bigEndian), md5_(std::move(md5)) {}

  // Sample data in file order; a sample may be split between calls.
  void Update(const std::uint8_t* bytes, std::size_t size) {
    samples_.Convert(bytes, size, [this](const std::uint8_t* flac, std::size_t n) { md5_.Update(flac, n); });
  }
  std::optional<Md5Digest> Finish() { return md5_.Finish(); }

 private:
  FlacSamples samples_;
  Md5 md5_;
};

}  // namespace velmaris::cli
