#pragma once

// Frames of one file's sample data by their index, for the passes that come after the
// comparison: frames outside the data read as silence, as the comparison's filler does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wav/DataLayout.h"
#include "wav/FileLayer.h"

namespace velmaris {

class FrameReader {
 public:
  // `frames` frames of `format` from byte `dataOffset` of the open `file`.
  FrameReader(WavFile& file, std::uint64_t dataOffset, std::int64_t frames, const SampleFormat& format);

  std::int64_t Frames() const { return frames_; }
  // Frames [first, first + count) into `out`, which holds count frames.
  void Read(std::int64_t first, std::size_t count, std::uint8_t* out);
  // The same frames as bytes and as sample values, both vectors sized to fit.
  void ReadValues(std::int64_t first, std::size_t count, std::vector<std::uint8_t>& bytes,
                  std::vector<double>& values);

 private:
  WavFile& file_;
  SampleFormat format_;
  std::uint64_t dataOffset_;
  std::int64_t frames_;
  std::size_t frameBytes_;
  std::uint8_t silence_;
  std::int64_t next_ = -1;  // the frame the file stands at; -1 where unknown
  std::vector<std::uint8_t> skipped_;
};

}  // namespace velmaris
