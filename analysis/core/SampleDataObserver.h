#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SampleFormat.h"

namespace velmaris {

// Sees every byte of sample data of a file once, in file order, in the file's own stored format:
// the path for a consumer of one file's own samples, which must not depend on the file it is
// paired with (the command line hashes them). The comparison's consumers get its pieces instead.
class SampleDataObserver {
 public:
  virtual ~SampleDataObserver() = default;
  // Before the first byte of file n, the format its samples are coded in, and whether they are
  // stored big-endian (RIFX): Data hands on the bytes as the file stores them.
  virtual void Start(int /*fileNumber*/, const SampleFormat& /*format*/, bool /*bigEndian*/) {}
  virtual void Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) = 0;
  // All sample data of the file has been seen.
  virtual void End(int fileNumber) = 0;
};

}  // namespace velmaris
