#include "input/riff/SwappedSamples.h"

#include <algorithm>
#include <cstring>

namespace velmaris {

SwappedSamples::SwappedSamples(std::unique_ptr<ByteSource> inner, std::uint64_t from, std::uint64_t to,
                               std::size_t width)
    : inner_(std::move(inner)), from_(from), to_(std::max(from, to)), width_(std::max<std::size_t>(width, 1)) {}

long SwappedSamples::Read(std::uint8_t* buffer, std::size_t size) {
  if (size == 0) return 0;
  if (!held_.empty() && position_ >= heldStart_ && position_ < heldStart_ + held_.size()) {
    const auto at = static_cast<std::size_t>(position_ - heldStart_);
    const std::size_t take = std::min(size, held_.size() - at);
    std::memcpy(buffer, held_.data() + at, take);
    position_ += take;
    if (position_ == heldStart_ + held_.size()) held_.clear();
    return static_cast<long>(take);
  }
  if (width_ > 1 && position_ >= from_ && position_ < to_) return ReadSamples(buffer, size);
  // Outside the samples: up to where they begin.
  const std::size_t take =
      position_ < from_ ? static_cast<std::size_t>(std::min<std::uint64_t>(size, from_ - position_)) : size;
  const long got = inner_->Read(buffer, take);
  if (got > 0) position_ += static_cast<std::uint64_t>(got);
  return got;
}

// At the start of a sample: whole samples straight into `buffer`; a sample the read would cut is
// held back and served from held_.
long SwappedSamples::ReadSamples(std::uint8_t* buffer, std::size_t size) {
  const std::uint64_t left = to_ - position_;
  const std::size_t whole = static_cast<std::size_t>(std::min<std::uint64_t>(size, left)) / width_ * width_;
  if (whole == 0) {
    if (!HoldSample(position_)) return -1;
    return held_.empty() ? 0 : Read(buffer, size);
  }
  const long got = inner_->Read(buffer, whole);
  if (got <= 0) return got;
  const auto gotBytes = static_cast<std::size_t>(got);
  const std::size_t cut = gotBytes % width_;
  for (std::size_t at = 0; at + width_ <= gotBytes; at += width_) std::reverse(buffer + at, buffer + at + width_);
  position_ += gotBytes - cut;
  if (cut == 0) return got;
  // The inner source stopped inside a sample: read it on and serve it from held_.
  held_.assign(buffer + gotBytes - cut, buffer + gotBytes);
  heldStart_ = position_;
  if (!HoldSample(position_)) return -1;
  // Less than a sample came: hand on from held_, since 0 would mean the end.
  return gotBytes > cut ? static_cast<long>(gotBytes - cut) : Read(buffer, size);
}

bool SwappedSamples::HoldSample(std::uint64_t start) {
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(width_, to_ - start));
  if (held_.empty() || heldStart_ != start) {
    held_.clear();
    heldStart_ = start;
  }
  while (held_.size() < want) {
    std::uint8_t bytes[8];
    const long got = inner_->Read(bytes, std::min(sizeof bytes, want - held_.size()));
    if (got < 0) return false;
    if (got == 0) break;  // the file ends inside the sample: what it holds passes as it is
    held_.insert(held_.end(), bytes, bytes + got);
  }
  if (held_.size() == width_) std::reverse(held_.begin(), held_.end());
  return true;
}

bool SwappedSamples::Seek(std::uint64_t offset) {
  held_.clear();
  position_ = offset;
  if (width_ <= 1 || offset <= from_ || offset >= to_) return inner_->Seek(offset);
  // Inside a sample: from its start, the sample read ahead whole.
  const std::uint64_t start = from_ + (offset - from_) / width_ * width_;
  if (!inner_->Seek(start)) return false;
  if (start == offset) return true;
  return HoldSample(start);
}

void ServeLittleEndian(const DataLayout& layout, WavFile& file) {
  if (layout.container != Container::Rifx || layout.format.SampleBytes() < 2) return;
  file.SwapSampleBytes(layout.dataOffset, layout.dataOffset + layout.dataBytes, layout.format.SampleBytes());
}

}  // namespace velmaris
