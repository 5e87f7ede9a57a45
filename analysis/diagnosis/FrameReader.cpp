#include "diagnosis/FrameReader.h"

#include <algorithm>

#include "core/SampleCodec.h"
#include "core/SampleValues.h"

namespace velmaris {

namespace {

// A gap up to this size is read through rather than sought over: a seek drops the file layer's
// buffer, and reading it again costs more than copying a short gap.
constexpr std::uint64_t kReadThrough = 256 * 1024;

}  // namespace

FrameReader::FrameReader(WavFile& file, std::uint64_t dataOffset, std::int64_t frames, const SampleFormat& format)
    : file_(file),
      format_(format),
      dataOffset_(dataOffset),
      frames_(std::max<std::int64_t>(frames, 0)),
      frameBytes_(format.FrameBytes()),
      silence_(SilenceByte(format)) {}

void FrameReader::Read(std::int64_t first, std::size_t count, std::uint8_t* out) {
  const std::int64_t last = first + static_cast<std::int64_t>(count);
  const std::int64_t begin = std::clamp<std::int64_t>(first, 0, frames_);
  const std::int64_t end = std::clamp<std::int64_t>(last, begin, frames_);
  std::fill(out, out + count * frameBytes_, silence_);
  if (begin >= end || frameBytes_ == 0) return;

  if (next_ < 0 || begin < next_ || static_cast<std::uint64_t>(begin - next_) * frameBytes_ > kReadThrough) {
    file_.Seek(dataOffset_ + static_cast<std::uint64_t>(begin) * frameBytes_);
  } else if (begin > next_) {
    skipped_.resize(static_cast<std::size_t>(begin - next_) * frameBytes_);
    file_.ReadRecord(skipped_.data(), skipped_.size());
  }
  std::uint8_t* at = out + static_cast<std::size_t>(begin - first) * frameBytes_;
  const std::size_t bytes = static_cast<std::size_t>(end - begin) * frameBytes_;
  // What the file did not hold reads as silence, as in the comparison.
  file_.ReadRecord(at, bytes, silence_);
  next_ = file_.Eof() ? -1 : end;
}

void FrameReader::ReadValues(std::int64_t first, std::size_t count, std::vector<std::uint8_t>& bytes,
                             std::vector<double>& values) {
  bytes.resize(count * frameBytes_);
  values.resize(count * static_cast<std::size_t>(format_.channels));
  Read(first, count, bytes.data());
  DecodeSamples(bytes.data(), values.size(), format_, values.data());
}

}  // namespace velmaris
