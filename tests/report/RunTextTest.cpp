/*
 * Checks how runs of differing or overhanging frames are put into words. The table compares the
 * two notations of a position, hours to microseconds at the file's own rate and the CD's minutes,
 * seconds and frames. The RunLine tests then show both inside whole lines, along with the channel
 * list and the largest value, and the last test covers the closing line of a shortened list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/RunText.h"

namespace velmaris {
namespace {

// The rate counts for the time alone. The CD position is taken from the frame with 588 frames to a
// CD frame and 75 of those to a second, so frame 47999 gives 81 CD frames, 00:01:06, although its
// rate is 48000.
struct TimeCase {
  std::int64_t frame;
  std::int64_t rate;
  std::string time;
  std::string cd;
};

class RunTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(RunTimes, AreFlooredToTheMicrosecondAndTheCdFrame) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(RunTimeText(c.frame, c.rate), c.time);
  EXPECT_EQ(CdPositionText(c.frame), c.cd);
}

// Nothing is rounded up: 1009 / 44100 s is 22879.8 microseconds and shows as 022879. The LL in the
// 25-hour row is needed, since 44100 * 3600 * 25 = 3969000000 exceeds a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunTimes,
    ::testing::Values(
        TimeCase{0, 44100, "0:00:00.000000", "00:00:00"}, TimeCase{1000, 44100, "0:00:00.022675", "00:00:01"},
        TimeCase{1009, 44100, "0:00:00.022879", "00:00:01"}, TimeCase{587, 44100, "0:00:00.013310", "00:00:00"},
        TimeCase{588, 44100, "0:00:00.013333", "00:00:01"}, TimeCase{44099, 44100, "0:00:00.999977", "00:00:74"},
        TimeCase{44100, 44100, "0:00:01.000000", "00:01:00"},
        TimeCase{44100 * 60 - 1, 44100, "0:00:59.999977", "00:59:74"},
        // CD minutes pass 99; the hours of the time have no limit.
        TimeCase{44100LL * 60 * 100, 44100, "1:40:00.000000", "100:00:00"},
        TimeCase{44100LL * 3600 * 25 + 441, 44100, "25:00:00.010000", "1500:00:00"},
        TimeCase{1, 48000, "0:00:00.000020", "00:00:00"}, TimeCase{47999, 48000, "0:00:00.999979", "00:01:06"},
        TimeCase{7, 3, "0:00:02.333333", "00:00:00"},
        // Far beyond any file: frame x 10^6 would not fit 64 bits.
        TimeCase{std::int64_t{1} << 52, 192000, "6515624:27:39.221333", "1702040675:29:70"}));

// The end frame belongs to the run, so equal start and end mean one frame. Channels are a bit mask
// in which bit 0 stands for channel 1.
SampleRun MakeRun(RunKind kind, std::int64_t start, std::int64_t end, std::uint64_t channels,
                  std::int64_t largest) {
  SampleRun run;
  run.kind = kind;
  run.startFrame = start;
  run.endFrame = end;
  run.channels = channels;
  run.largest = largest;
  return run;
}

TEST(RunLine, GivesFramesTimesChannelsAndLargestAndTheCdPositionOnlyAt44100) {
  EXPECT_EQ(RunLine(MakeRun(RunKind::Difference, 1000, 1009, 0b11, 213), 44100, false),
            "Difference at frames 1000-1009 (0:00:00.022675-0:00:00.022879, CD 00:00:01-00:00:01), channels 1 2, "
            "largest 213");
  EXPECT_EQ(RunLine(MakeRun(RunKind::Difference, 1000, 1009, 0b11, 213), 48000, false),
            "Difference at frames 1000-1009 (0:00:00.020833-0:00:00.021020), channels 1 2, largest 213");
  EXPECT_EQ(RunLine(MakeRun(RunKind::Sound, 5000, 5000, 0b10, 4), 44100, false),
            "Overhang at frames 5000-5000 (0:00:00.113378-0:00:00.113378, CD 00:00:08-00:00:08), channels 2, "
            "largest 4");
  // The top bit of the mask is channel 64. The shift binds tighter than the |, so bits 63 and 2
  // are set and the line lists 3 and 64.
  EXPECT_EQ(RunLine(MakeRun(RunKind::Difference, 0, 2, std::uint64_t{1} << 63 | 0b100, 0), 96000, false),
            "Difference at frames 0-2 (0:00:00.000000-0:00:00.000020), channels 3 64, largest 0");
}

TEST(RunLine, FloatLargestIsTheShortestNumberThatReadsBack) {
  SampleRun run = MakeRun(RunKind::Difference, 10, 11, 0b1, 0);
  run.largestFloat = 0.25;
  EXPECT_EQ(RunLine(run, 48000, true),
            "Difference at frames 10-11 (0:00:00.000208-0:00:00.000229), channels 1, largest 0.25");
  // Holds the run by reference, so each call formats the values assigned just before it.
  const auto largest = [&run] {
    const std::string line = RunLine(run, 48000, true);
    return line.substr(line.find("largest"));
  };
  // Widened to double, 1.1f is no longer the double nearest 1.1, so the shortest text that reads
  // back needs all these digits.
  run.largestFloat = static_cast<double>(1.1f);
  EXPECT_EQ(largest(), "largest 1.100000023841858");
  run.largestFloat = 3e-10;
  EXPECT_EQ(largest(), "largest 3e-10");
  // The flag wins over the number: largestFloat still holds 3e-10 here.
  run.nonFinite = true;
  EXPECT_EQ(largest(), "largest not finite");
}

TEST(RunLines, SayHowManyWereLeftOut) {
  ComparisonResult c;
  c.runs = {MakeRun(RunKind::Difference, 1, 1, 1, 1), MakeRun(RunKind::Sound, 5, 6, 1, 2)};
  c.runCount = 2;
  EXPECT_EQ(
      RunLines(c, 48000),
      (std::vector<std::string>{"Difference at frames 1-1 (0:00:00.000020-0:00:00.000020), channels 1, largest 1",
                                "Overhang at frames 5-6 (0:00:00.000104-0:00:00.000125), channels 1, largest 2"}));
  // The count now exceeds the two runs kept, which adds a closing line; while the two were equal
  // there was none.
  c.runCount = 12345;
  const std::vector<std::string> lines = RunLines(c, 48000);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Only the first 2 of 12345 runs are listed");
}

}  // namespace
}  // namespace velmaris
