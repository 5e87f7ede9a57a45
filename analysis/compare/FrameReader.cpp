#include "compare/FrameReader.h"

#include <algorithm>

#include "core/SampleCodec.h"
#include "core/SampleValues.h"

namespace velmaris {

FrameReader::FrameReader(WavFile& file, std::uint64_t dataOffset, std::int64_t frames, const SampleFormat& format)
    : file_(file),
      format_(format),
      dataOffset_(dataOffset),
      frames_(std::max<std::int64_t>(frames, 0)),
      frameBytes_(format.FrameBytes()),
      silence_(SilenceByte(format)),
      silenceRule_(SilenceOf(format)) {}

void FrameReader::Read(std::int64_t first, std::size_t count, std::uint8_t* out) {
  const std::int64_t last = first + static_cast<std::int64_t>(count);
  const std::int64_t begin = std::clamp<std::int64_t>(first, 0, frames_);
  const std::int64_t end = std::clamp<std::int64_t>(last, begin, frames_);
  std::fill(out, out + count * frameBytes_, silence_);
  if (begin >= end || frameBytes_ == 0) return;
  // A seek to a byte the file layer holds costs no read, so near frames cost no more than reading on.
  std::uint8_t* at = out + static_cast<std::size_t>(begin - first) * frameBytes_;
  const std::size_t bytes = static_cast<std::size_t>(end - begin) * frameBytes_;
  file_.ReadAt(dataOffset_ + static_cast<std::uint64_t>(begin) * frameBytes_, at, bytes, silence_);
}

void FrameReader::ReadValues(std::int64_t first, std::size_t count, std::vector<std::uint8_t>& bytes,
                             std::vector<double>& values) {
  bytes.resize(count * frameBytes_);
  values.resize(count * static_cast<std::size_t>(format_.channels));
  Read(first, count, bytes.data());
  DecodeSamples(bytes.data(), values.size(), format_, values.data());
}

std::size_t FrameReader::ReadOn(std::uint8_t* out, std::size_t count) {
  const std::uint64_t before = file_.Position();
  file_.ReadRecord(out, frameBytes_ * count, silence_);
  if (!file_.Eof() || frameBytes_ == 0) return count;
  return static_cast<std::size_t>((file_.Position() - before) / frameBytes_);
}

}  // namespace velmaris
