#pragma once

// The part that every decoder shares: frames decoded in batches, served as the bytes of a WAV
// file's data chunk, with a seek that goes back through the decoder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/ByteSource.h"

namespace velmaris::forms {

class DecodedStream : public ByteSource {
 public:
  long Read(std::uint8_t* buffer, std::size_t size) final;
  bool Seek(std::uint64_t offset) final;
  SourceFailure Failure() const final { return failure_; }
  std::uint64_t BytesBehindDeclared() const final { return framesBehind_ * frameBytes_; }

 protected:
  DecodedStream(std::size_t frameBytes, std::uint64_t frames) : frameBytes_(frameBytes), frames_(frames) {}

  // Decodes the next batch of frames into batch_, the first of them at batchFrame_. False at the
  // end of the stream or where it failed (after Fail).
  virtual bool DecodeMore() = 0;
  // Makes the next DecodeMore start at `frame` or before it; false (after Fail) where it cannot.
  virtual bool SeekDecoder(std::uint64_t frame) = 0;
  // The frames the stream holds behind the last batch, decoded to its end and dropped; called
  // once, when a batch reaches the declared count. A stream that cannot tell says 0.
  virtual std::uint64_t CountFramesBehind() { return 0; }

  // The stream failed at the frame (sample) `frame`; the report names the frame.
  bool FailDecoding(std::uint64_t frame, const std::string& reason);
  // The file underneath could not be read.
  bool FailReading(const std::string& reason);

  std::vector<std::uint8_t> batch_;
  std::uint64_t batchFrame_ = 0;
  const std::size_t frameBytes_;
  const std::uint64_t frames_;

 private:
  bool NextBatch();
  // The batch cut where the frames the stream declares end; a last frame may hold more, and
  // more may follow it: those are counted.
  void KeepDeclaredFrames();

  std::size_t begin_ = 0;  // the next byte of batch_ to serve
  bool failed_ = false;
  SourceFailure failure_;
  bool behindCounted_ = false;
  std::uint64_t framesBehind_ = 0;  // behind the declared count, in the last batch and after it
};

}  // namespace velmaris::forms
