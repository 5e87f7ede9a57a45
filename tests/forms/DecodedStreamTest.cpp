// What every decoded stream serves: its frames in their places, or a failure where it cannot.

#include <gtest/gtest.h>

#include <vector>

#include "input/decoded/DecodedStream.h"

namespace velmaris::forms {
namespace {

// Batches of one-byte frames, each starting at the frame it is given.
class BatchStream final : public DecodedStream {
 public:
  BatchStream(std::vector<std::uint64_t> starts, std::size_t framesEach, std::uint64_t declared,
              std::uint64_t framesAfter = 0)
      : DecodedStream(1, declared),
        starts_(std::move(starts)),
        framesEach_(framesEach),
        framesAfter_(framesAfter) {}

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
  // The batches not yet decoded and the frames given behind them.
  std::uint64_t CountFramesBehind() override {
    ++counts;
    const std::uint64_t left = (starts_.size() - next_) * framesEach_ + framesAfter_;
    next_ = starts_.size();
    return left;
  }

 public:
  int counts = 0;

 private:
  std::vector<std::uint64_t> starts_;
  std::size_t framesEach_;
  std::uint64_t framesAfter_;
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

// Frames behind the declared count, in the batch that reaches it and behind that batch, are
// counted once, whether the stream is read there from the start or behind a seek.
TEST(DecodedStream, CountsTheFramesBehindTheDeclaredCountOnce) {
  struct Case {
    const char* name;
    std::uint64_t declared;
    std::uint64_t framesAfter;
    std::uint64_t behind;
  };
  const Case cases[] = {
      {"all declared", 30, 0, 0},
      {"in the last batch", 25, 0, 5},
      {"in a batch and those behind it", 15, 0, 15},
      {"behind the last batch", 30, 7, 7},
  };
  for (const Case& c : cases) {
    for (const std::uint64_t seek : {std::uint64_t{0}, c.declared - 1}) {
      long last = 0;
      BatchStream stream({0, 10, 20}, 10, c.declared, c.framesAfter);
      EXPECT_EQ(stream.BytesBehindDeclared(), 0u) << c.name << ": nothing known before the end";
      if (seek > 0) {
        ASSERT_TRUE(stream.Seek(seek)) << c.name;
      }
      EXPECT_EQ(ReadAll(stream, &last).size(), c.declared - seek) << c.name;
      EXPECT_EQ(last, 0) << c.name;
      EXPECT_EQ(stream.BytesBehindDeclared(), c.behind) << c.name << " behind a seek to " << seek;
      ASSERT_TRUE(stream.Seek(0));
      EXPECT_EQ(ReadAll(stream, &last).size(), c.declared) << c.name;
      EXPECT_EQ(stream.BytesBehindDeclared(), c.behind) << c.name;
      EXPECT_EQ(stream.counts, 1) << c.name;
    }
  }
}

}  // namespace
}  // namespace velmaris::forms
