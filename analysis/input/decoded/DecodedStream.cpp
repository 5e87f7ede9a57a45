#include "input/decoded/DecodedStream.h"

#include <algorithm>
#include <cstring>

namespace velmaris::forms {

bool DecodedStream::FailDecoding(std::uint64_t frame, const std::string& reason) {
  if (!failed_) failure_ = {"decoding", "frame at sample " + std::to_string(frame) + ": " + reason};
  failed_ = true;
  return false;
}

bool DecodedStream::FailReading(const std::string& reason) {
  if (!failed_) failure_ = {"read error", reason};
  failed_ = true;
  return false;
}

// The frames behind batch_, up to the count the stream declares; a stream that ends before it
// failed there.
bool DecodedStream::NextBatch() {
  const std::uint64_t next = batchFrame_ + batch_.size() / frameBytes_;
  if (failed_ || next >= frames_) return false;
  batch_.clear();
  begin_ = 0;
  if (!DecodeMore()) {
    if (!failed_) FailDecoding(next, "the stream ends before its last sample");
    return false;
  }
  // A damaged stream may number its next frame elsewhere: served in its place, its samples would
  // stand where others belong.
  if (batchFrame_ != next) {
    const std::uint64_t numbered = batchFrame_;
    batch_.clear();
    batchFrame_ = next;
    return FailDecoding(next, "the next frame is numbered " + std::to_string(numbered));
  }
  KeepDeclaredFrames();
  return true;
}

void DecodedStream::KeepDeclaredFrames() {
  const std::uint64_t held = frames_ - std::min(frames_, batchFrame_);
  const std::uint64_t batchFrames = batch_.size() / frameBytes_;
  if (batchFrames >= held && !behindCounted_) {
    behindCounted_ = true;
    framesBehind_ = batchFrames - held;
    framesBehind_ += CountFramesBehind();
  }
  batch_.resize(std::min<std::uint64_t>(batch_.size(), held * frameBytes_));
}

long DecodedStream::Read(std::uint8_t* buffer, std::size_t size) {
  std::size_t copied = 0;
  while (copied < size) {
    if (begin_ == batch_.size() && !NextBatch()) break;
    const std::size_t take = std::min(size - copied, batch_.size() - begin_);
    std::memcpy(buffer + copied, batch_.data() + begin_, take);
    begin_ += take;
    copied += take;
  }
  // A failure shows once the bytes before it are served.
  if (copied == 0 && failed_) return -1;
  return static_cast<long>(copied);
}

bool DecodedStream::Seek(std::uint64_t offset) {
  if (failed_) return false;
  const std::uint64_t frame = offset / frameBytes_;
  const std::uint64_t batchStart = batchFrame_ * frameBytes_;
  if (offset >= batchStart && offset - batchStart < batch_.size()) {
    begin_ = static_cast<std::size_t>(offset - batchStart);
    return true;
  }
  batch_.clear();
  begin_ = 0;
  if (frame >= frames_) {
    batchFrame_ = frames_;
    return true;
  }
  if (!SeekDecoder(frame)) return false;
  // Decoders may land before the frame; what lies in front of it is decoded and dropped.
  for (;;) {
    if (!DecodeMore()) return failed_ ? false : FailDecoding(frame, "the stream ends before its last sample");
    if (batchFrame_ + batch_.size() / frameBytes_ > frame) break;
    batch_.clear();
  }
  KeepDeclaredFrames();
  begin_ = static_cast<std::size_t>(offset - batchFrame_ * frameBytes_);
  return true;
}

}  // namespace velmaris::forms
