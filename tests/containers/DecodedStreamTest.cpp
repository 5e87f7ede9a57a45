// What every decoded stream serves: its frames in their places, or a failure where it cannot.

#include <gtest/gtest.h>

#include <vector>

#include "containers/DecodedStream.h"

namespace velmaris::containers {
namespace {

// Batches of one-byte frames, each starting at the frame it is given.
class BatchStream final : public DecodedStream {
 public:
  BatchStream(std::vector<std::uint64_t> starts, std::size_t framesEach, std::uint64_t declared)
      : DecodedStream(1, declared), starts_(std::move(starts)), framesEach_(framesEach) {}

 protected:
  bool DecodeMore() override {
    if (next_ == starts_.size()) return false;
    batchFrame_ = starts_[next_++];
    batch_.assign(framesEach_, static_cast<std::uint8_t>(batchFrame_));
    return true;
  }
  bool SeekDecoder(std::uint64_t) override {
    next_ = 0;
    return true;
  }

 private:
  std::vector<std::uint64_t> starts_;
  std::size_t framesEach_;
  std::size_t next_ = 0;
};

std::vector<std::uint8_t> ReadAll(ByteSource& stream, long* last) {
  std::vector<std::uint8_t> all;
  std::uint8_t buffer[7];
  while ((*last = stream.Read(buffer, sizeof buffer)) > 0) all.insert(all.end(), buffer, buffer + *last);
  return all;
}

TEST(DecodedStream, AFrameNumberedElsewhereIsAFailureNotServedInPlace) {
  long last = 0;
  BatchStream good({0, 10, 20}, 10, 30);
  EXPECT_EQ(ReadAll(good, &last).size(), 30u);
  EXPECT_EQ(last, 0);

  // A damaged stream whose second frame claims to start at frame 25: its samples would stand ten
  // frames early, and the declared count would be reached without the failure ever being read.
  BatchStream jumped({0, 25, 35}, 10, 30);
  EXPECT_EQ(ReadAll(jumped, &last).size(), 10u);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(jumped.Failure().kind, "decoding");
  EXPECT_EQ(jumped.Failure().reason, "frame at sample 10: the next frame is numbered 25");
}

}  // namespace
}  // namespace velmaris::containers
