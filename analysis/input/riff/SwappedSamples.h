#pragma once

// A source whose samples are stored big-endian (RIFX), served in the little-endian layout the
// comparison reads: every sample between two offsets has its bytes turned round as it is read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "input/ByteSource.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

class SwappedSamples : public ByteSource {
 public:
  // The samples of `width` bytes each from byte `from` to byte `to` of `inner`; the bytes outside
  // pass as they are, and so does a last sample cut short.
  SwappedSamples(std::unique_ptr<ByteSource> inner, std::uint64_t from, std::uint64_t to, std::size_t width);

  long Read(std::uint8_t* buffer, std::size_t size) override;
  bool Seek(std::uint64_t offset) override;
  SourceFailure Failure() const override { return inner_->Failure(); }

 private:
  long ReadSamples(std::uint8_t* buffer, std::size_t size);
  // Reads the sample that starts at `start` whole into held_, turned round.
  bool HoldSample(std::uint64_t start);

  std::unique_ptr<ByteSource> inner_;
  std::uint64_t from_;
  std::uint64_t to_;
  std::size_t width_;
  std::uint64_t position_ = 0;  // of the next byte served
  // One sample read ahead of what was served, where a read or a seek ended inside it.
  std::vector<std::uint8_t> held_;
  std::uint64_t heldStart_ = 0;
};

// A RIFX file's samples are stored big-endian: from now on `file` serves them little-endian.
void ServeLittleEndian(const DataLayout& layout, WavFile& file);

}  // namespace velmaris
