/*
 * Checks how a frame reader maps frame numbers to bytes of an open file, using small stereo files
 * whose frames carry their own index, so a misplaced read shows up in the bytes. The file has to
 * be written and opened before a reader is built on it. Reads by index take any range and give
 * silence where there is no data. In-order reads start with a seek and then carry their position
 * from call to call, so the order of those calls matters.
 */
#include "compare/FrameReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "input/FileLayer.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::TempDir;

constexpr std::uint64_t kDataOffset = 5;  // a few bytes in front of the data, as a header would be

// 8-bit unsigned stereo, whose silence is 0x80 and not 0: frame i holds {i, 100 + i}.
const SampleFormat kStereo8 = testing::MakeFormat(SampleType::UInt8, 8, 2);

Bytes Frames(int first, int count) {
  Bytes bytes;
  for (int i = first; i < first + count; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i));
    bytes.push_back(static_cast<std::uint8_t>(100 + i));
  }
  return bytes;
}

class FrameReaderTest : public ::testing::Test {
 protected:
  // A file holding `held` frames behind the header bytes.
  void Write(int held) {
    // The filler 0xEE is neither silence nor a value in the frames written here, so a read that
    // ignored the data offset would fail the comparison.
    Bytes bytes(kDataOffset, 0xEE);
    const Bytes frames = Frames(0, held);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    testing::WriteBytes(dir_.File("frames.bin"), bytes);
    ASSERT_TRUE(file_.Open(dir_.File("frames.bin"), nullptr));
  }

  Bytes ReadByIndex(FrameReader& reader, std::int64_t first, std::size_t count) {
    // Prefilled with a value other than silence, so the expected 0x80 bytes must have been written
    // by the read itself.
    Bytes out(count * 2, 0x11);
    reader.Read(first, count, out.data());
    return out;
  }

  TempDir dir_;
  WavFile file_;
};

Bytes Silence(std::size_t frames) { return Bytes(frames * 2, 0x80); }

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(FrameReaderTest, ByIndexFramesOutsideTheDataAreSilence) {
  Write(40);
  FrameReader reader(file_, kDataOffset, 30, kStereo8);  // the data end before the file does
  struct Case {
    const char* name;
    std::int64_t first;
    std::size_t count;
    Bytes expected;
  };
  // All cases share one reader and run in this order, so a read at the start follows one that
  // crossed the end. Frames 30 to 39 are in the file but behind the reader's 30 frames, so they
  // must come back as silence.
  const Case cases[] = {
      {"inside", 10, 4, Frames(10, 4)},
      {"across the start", -2, 4, Join(Silence(2), Frames(0, 2))},
      {"across the end of the data", 28, 4, Join(Frames(28, 2), Silence(2))},
      {"back to the start after the end", 0, 3, Frames(0, 3)},
      {"wholly behind the data", 35, 2, Silence(2)},
      {"wholly in front", -5, 2, Silence(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadByIndex(reader, c.first, c.count), c.expected);
  }
}

TEST_F(FrameReaderTest, ByIndexFramesTheFileLacksAreSilence) {
  Write(6);
  FrameReader reader(file_, kDataOffset, 10, kStereo8);  // a header promising more than is there
  EXPECT_EQ(ReadByIndex(reader, 4, 4), Join(Frames(4, 2), Silence(2)));
  EXPECT_EQ(ReadByIndex(reader, 1, 2), Frames(1, 2)) << "a read after the file's end reads again";
}

TEST_F(FrameReaderTest, ValuesAreTheFramesDecoded) {
  Write(8);
  FrameReader reader(file_, kDataOffset, 8, kStereo8);
  Bytes bytes;
  std::vector<double> values;
  reader.ReadValues(7, 2, bytes, values);
  EXPECT_EQ(bytes, Join(Frames(7, 1), Silence(1)));
  // Decoding subtracts the 0x80 midpoint without scaling: 7 gives -121, 107 gives -21, and the
  // silent frame gives 0.
  EXPECT_EQ(values, (std::vector<double>{7 - 128, 107 - 128, 0, 0}));
}

TEST_F(FrameReaderTest, InOrderReadsCountTheFramesTheFileHeldWhole) {
  Bytes bytes(kDataOffset, 0xEE);
  const Bytes frames = Frames(0, 5);
  bytes.insert(bytes.end(), frames.begin(), frames.end());
  bytes.push_back(42);  // half a frame at the end
  testing::WriteBytes(dir_.File("half.bin"), bytes);
  ASSERT_TRUE(file_.Open(dir_.File("half.bin"), nullptr));
  FrameReader reader(file_, kDataOffset, 5, kStereo8);
  ASSERT_TRUE(reader.SeekFrame(3));
  Bytes out(4 * 2);
  EXPECT_EQ(reader.ReadOn(out.data(), 4), 2u);
  EXPECT_TRUE(reader.Eof());
  // The stray byte 42 is delivered but not counted as a frame; silence fills the three bytes after
  // it.
  EXPECT_EQ(out, Join(Frames(3, 2), Bytes{42, 0x80, 0x80, 0x80}));
  ASSERT_TRUE(reader.SeekFrame(1));
  EXPECT_FALSE(reader.Eof()) << "a seek clears the end";
  EXPECT_EQ(reader.ReadOn(out.data(), 2), 2u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Frames(1, 2));
}

TEST_F(FrameReaderTest, InOrderSilenceIsSkippedUpToTheFirstFrameWithSound) {
  Bytes bytes(kDataOffset, 0xEE);
  const Bytes silence = Silence(300);
  bytes.insert(bytes.end(), silence.begin(), silence.end());
  bytes.insert(bytes.end(), {0x80, 0x81});  // sound in the right channel only
  testing::WriteBytes(dir_.File("quiet.bin"), bytes);
  ASSERT_TRUE(file_.Open(dir_.File("quiet.bin"), nullptr));
  FrameReader reader(file_, kDataOffset, 301, kStereo8);
  ASSERT_TRUE(reader.SeekFrame(0));
  // The skip stops in front of the frame with sound, so the next in-order read still delivers it.
  EXPECT_EQ(reader.SkipSilent(), 300);
  Bytes scratch(2);
  const std::uint8_t* frame = reader.ViewOn(1, scratch.data());
  EXPECT_EQ(Bytes(frame, frame + 2), (Bytes{0x80, 0x81}));
  // Reading exactly up to the last byte does not set the end.
  EXPECT_FALSE(reader.Eof());
}

}  // namespace
}  // namespace velmaris
