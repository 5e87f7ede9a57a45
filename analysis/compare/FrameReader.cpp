/*
 * Reads frames by index or in order and hands them out in one format, whatever the file holds.
 * Seeks and reads on the file count in stored frame bytes, output buffers in common ones; mixing
 * them up would misplace frames. Read and ReadOn move the same file position, so a Read between
 * two ReadOn calls changes where the second goes on.
 */
#include "compare/FrameReader.h"

#include <algorithm>

#include "compare/ValueFormat.h"
#include "core/SampleCodec.h"
#include "core/SampleValues.h"

namespace velmaris {

FrameReader::FrameReader(WavFile& file, std::uint64_t dataOffset, std::int64_t frames, const SampleFormat& format,
                         const std::optional<SampleFormat>& stored)
    : file_(file),
      format_(format),
      dataOffset_(dataOffset),
      frames_(std::max<std::int64_t>(frames, 0)),
      frameBytes_(format.FrameBytes()),
      silence_(SilenceByte(format)),
      silenceRule_(SilenceOf(format)),
      stored_(stored && Converts(*stored, format) ? stored : std::nullopt),
      storedFrameBytes_(stored_ ? stored_->FrameBytes() : frameBytes_),
      storedSilence_(stored_ ? SilenceByte(*stored_) : silence_),
      storedSilenceRule_(stored_ ? SilenceOf(*stored_) : silenceRule_) {}

void FrameReader::Read(std::int64_t first, std::size_t count, std::uint8_t* out) {
  const std::int64_t last = first + static_cast<std::int64_t>(count);
  // With 100 frames, first = -2 and count = 5 give begin 0 and end 3, written two frames into out;
  // first = 120 gives 100 and 100, so only silence.
  const std::int64_t begin = std::clamp<std::int64_t>(first, 0, frames_);
  const std::int64_t end = std::clamp<std::int64_t>(last, begin, frames_);
  std::fill(out, out + count * frameBytes_, silence_);
  if (begin >= end || frameBytes_ == 0) return;
  // A seek to a byte the file layer holds costs no read, so near frames cost no more than reading on.
  const auto frames = static_cast<std::size_t>(end - begin);
  std::uint8_t* at = out + static_cast<std::size_t>(begin - first) * frameBytes_;
  const std::uint64_t offset = dataOffset_ + static_cast<std::uint64_t>(begin) * storedFrameBytes_;
  if (!stored_) {
    file_.ReadAt(offset, at, frames * frameBytes_, silence_);
    return;
  }
  raw_.resize(frames * storedFrameBytes_);
  file_.ReadAt(offset, raw_.data(), raw_.size(), storedSilence_);
  Convert(raw_.data(), frames, at);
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
  if (stored_) {
    raw_.resize(count * storedFrameBytes_);
    file_.ReadRecord(raw_.data(), raw_.size(), storedSilence_);
    Convert(raw_.data(), count, out);
  } else {
    file_.ReadRecord(out, frameBytes_ * count, silence_);
  }
  // At the end a partial frame is dropped by the division: 10 bytes advanced over 4-byte frames
  // count as 2.
  if (!file_.Eof() || storedFrameBytes_ == 0) return count;
  return static_cast<std::size_t>((file_.Position() - before) / storedFrameBytes_);
}

const std::uint8_t* FrameReader::ConvertedView(std::size_t count, std::uint8_t* scratch) {
  raw_.resize(count * storedFrameBytes_);
  // The view may lie outside raw_, which is just room for a copy, so the conversion reads from the
  // returned pointer.
  const std::uint8_t* raw = file_.ViewRecord(raw_.size(), raw_.data(), storedSilence_);
  Convert(raw, count, scratch);
  return scratch;
}

// Needs stored_ to be set, as it is dereferenced unchecked.
void FrameReader::Convert(const std::uint8_t* raw, std::size_t count, std::uint8_t* out) const {
  ConvertSamples(raw, count * static_cast<std::size_t>(format_.channels), *stored_, format_, out);
}

}  // namespace velmaris
