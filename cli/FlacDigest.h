#pragma once

// The MD5 that flac keeps of a stream, worked out from sample data in a WAV file's layout: each
// sample signed, at its valid bits, little-endian in (bits + 7) / 8 bytes. Users who hold the
// digests of their FLAC archives can check a WAV master or any copy against them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Md5.h"
#include "core/SampleFormat.h"

namespace velmaris::cli {

class FlacDigest {
 public:
  // Whether flac takes samples of this format: integers of 4 to 32 valid bits.
  static bool Applies(const SampleFormat& format);
  // Whether the bytes as stored are what flac hashes, so that the digest of the data is its digest.
  static bool SameAsStored(const SampleFormat& format, bool bigEndian = false);

  // For a format that Applies; `bigEndian` where the samples are stored so (RIFX).
  FlacDigest(const SampleFormat& format, bool bigEndian, Md5 md5);

  // Sample data in file order; a sample may be split between calls.
  void Update(const std::uint8_t* bytes, std::size_t size);
  std::optional<Md5Digest> Finish() { return md5_.Finish(); }

 private:
  void Convert(const std::uint8_t* sample);

  std::size_t sampleBytes_;
  unsigned shift_;         // the container's bits beyond the valid ones
  std::size_t flacBytes_;  // bytes of a sample as flac hashes it
  bool unsigned8_;         // 8-bit WAV samples, silence at 0x80
  bool bigEndian_;
  Md5 md5_;
  std::uint8_t carry_[8] = {};  // the start of a sample the last Update ended inside
  std::size_t carried_ = 0;
  std::vector<std::uint8_t> out_;
};

}  // namespace velmaris::cli
