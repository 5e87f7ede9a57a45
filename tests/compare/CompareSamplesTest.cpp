#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "compare/CompareKernel.h"
#include "input/FileLayer.h"
#include "input/riff/WaveHeader.h"
#include "run/AnalysisPair.h"
#include "support/CompareSamples.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::CompareSamples;
using testing::FakeHost;
using testing::TempDir;
using testing::WavBuilder;

using Samples = std::vector<std::int16_t>;

// `frames` interleaved frames in which no sample is 0, different from frame to frame.
Samples Noise(std::size_t frames, int seed = 1) {
  Samples samples(2 * frames);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
  for (auto& sample : samples) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    sample = static_cast<std::int16_t>(state % 60000 - 30000);
    if (sample == 0) sample = 1;
  }
  return samples;
}

Samples Zeros(std::size_t frames) { return Samples(2 * frames, 0); }

Samples Join(Samples a, const Samples& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Also records the report as it stood when the main window was repainted.
class RecordingHost : public FakeHost {
 public:
  void RepaintMain() override {
    FakeHost::RepaintMain();
    reportAtRepaint = report;
  }
  std::string reportAtRepaint;
};

struct Pair {
  TempDir dir;
  AnalysisPair state;
  RecordingHost host;

  Pair() { state.NewLine = "\r\n"; }

  // Writes both files, opens them behind their headers and compares. A frame count left out is
  // the number of frames the file holds.
  ComparisonResult Compare(const Samples& one, const Samples& two, std::optional<std::int64_t> frames1 = {},
                           std::optional<std::int64_t> frames2 = {}, ReadFunction read2 = {},
                           ReadFunction read1 = {}) {
    WavBuilder().Samples(one).WriteTo(dir.File("1.wav"));
    WavBuilder().Samples(two).WriteTo(dir.File("2.wav"));
    state.SampleFrames(1) = frames1.value_or(static_cast<std::int64_t>(one.size() / 2));
    state.SampleFrames(2) = frames2.value_or(static_cast<std::int64_t>(two.size() / 2));
    WavFile file1(std::move(read1));
    WavFile file2(std::move(read2));
    EXPECT_TRUE(file1.Open(dir.File("1.wav"), nullptr));
    EXPECT_TRUE(file2.Open(dir.File("2.wav"), nullptr));
    std::uint8_t header[kWaveHeaderSize];
    file1.ReadRecord(header, sizeof header);
    file2.ReadRecord(header, sizeof header);
    return CompareSamples(state, host, file1, file2);
  }
};

struct ReportCase {
  const char* name;
  Samples one;
  Samples two;
  std::optional<std::int64_t> frames1;
  std::optional<std::int64_t> frames2;
  std::vector<std::string> lines;  // the whole report, with a zero clock
};

Samples WithFrame(Samples samples, std::size_t frame, std::int16_t left, std::int16_t right) {
  samples[2 * frame] = left;
  samples[2 * frame + 1] = right;
  return samples;
}

std::vector<ReportCase> ReportCases() {
  const Samples noise = Noise(10);
  // 100 frames of overhang: 10 frames with a left sample only, the other 90 zero.
  Samples overhang = Zeros(100);
  for (std::size_t frame = 5; frame < 100; frame += 10) overhang[2 * frame] = 7;
  const Samples long1500 = Noise(1500);
  const Samples long2000 = Noise(2000);
  const Samples first1500of2000(long2000.begin(), long2000.begin() + 3000);
  return {
      {"IdenticalFiles",
       noise,
       noise,
       {},
       {},
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "18 samples compared.", "0 of them are not identical (0.000%)!",
        "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      {"TwoFramePair",
       Noise(2),
       Noise(2),
       {},
       {},
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "2 samples compared.", "0 of them are not identical (0.000%)!",
        "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // A frame with a zero left sample and a non-zero right one ends the skip.
      {"LeftZeroRightNonZeroEndsTheSkip",
       Join(Zeros(3), Join({0, 5}, noise)),
       Join({0, 5}, noise),
       {},
       {},
       {"File 1 starts with 3 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "20 samples compared.", "0 of them are not identical (0.000%)!",
        "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // 9 frames remain in each after different skips: file 2 counts as the longer one.
      {"EqualRemainingCounts",
       Join(Zeros(2), noise),
       Join(Zeros(5), noise),
       {},
       {},
       {"File 1 starts with 2 pairs of zero samples", "File 2 starts with 5 pairs of zero samples",
        "18 samples compared.", "0 of them are not identical (0.000%)!",
        "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // The first non-zero frames count in the mismatches but not among the samples compared.
      {"DifferenceOnlyInTheFirstNonZeroFrame",
       noise,
       WithFrame(noise, 0, 11, -11),
       {},
       {},
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "18 samples compared.", "2 of them are not identical (11.111%)!",
        "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      {"OverhangWithTenNonZeroLeftSamples",
       noise,
       Join(noise, overhang),
       {},
       {},
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "18 samples compared.", "0 of them are not identical (0.000%)!",
        "Longer files contains 10 out of 200 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // The longer file is file 1 when it has more frames left.
      {"OverhangInTheMaster",
       Join(noise, overhang),
       noise,
       {},
       {},
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "18 samples compared.", "0 of them are not identical (0.000%)!",
        "Longer files contains 10 out of 200 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // 20 zero frames: 21 reads, the last past the end; the copy's first frame meets (0, 0), and
      // the copy's other 19 frames are its trailing part.
      {"AllZeroMaster",
       Zeros(20),
       Noise(20),
       {},
       {},
       {"File 1 starts with 20 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "0 samples compared.", "2 of them are not identical (ratio undefined)!",
        "Longer files contains 38 out of 38 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      {"BothAllZero",
       Zeros(4),
       Zeros(6),
       {},
       {},
       {"File 1 starts with 4 pairs of zero samples", "File 2 starts with 6 pairs of zero samples",
        "0 samples compared.", "0 of them are not identical (ratio undefined)!",
        "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // The copy holds 1500 of the 2000 frames its header gives: one block, then 475 tail frames
      // up to its end, and one more whose read runs past it and meets the master's frame 1500.
      {"CopyShorterThanItsHeaderSays",
       long2000,
       first1500of2000,
       2000,
       2000,
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "3000 samples compared.", "2 of them are not identical (0.067%)!",
        "Longer files contains 0 out of 998 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // A header that promises no more frames than the skip read compares nothing.
      {"HeaderPromisesOnlyTheFirstFrame",
       noise,
       noise,
       1,
       10,
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "0 samples compared.", "0 of them are not identical (ratio undefined)!",
        "Longer files contains 18 out of 18 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      // Extreme 32-bit header counts: the loops end at the end of the data, and doubled counts
      // pass the 32-bit range.
      {"HugeAndNegativeHeaderCounts",
       noise,
       noise,
       std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::min(),
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "0 samples compared.", "0 of them are not identical (ratio undefined)!",
        "Longer files contains 18 out of 4294967292 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
      {"HugeHeaderCountsOnBothFiles",
       Noise(3000),
       Noise(3000),
       std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::max(),
       {"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
        "6144 samples compared.", "0 of them are not identical (0.000%)!",
        "Longer files contains 0 out of 4294961148 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
  };
}

class CompareReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(CompareReport, WritesTheResultLinesAndRepaintsOnceBothSkipLinesStand) {
  const ReportCase& c = GetParam();
  Pair pair;
  pair.host.report = "head\r\n";
  pair.Compare(c.one, c.two, c.frames1, c.frames2);
  EXPECT_EQ(pair.host.report, "head\r\n" + Lines(c.lines));
  // The main window is repainted once the two skip lines stand in the report.
  EXPECT_EQ(pair.host.reportAtRepaint, "head\r\n" + Lines({c.lines[0], c.lines[1]}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareReport, ::testing::ValuesIn(ReportCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CompareSamples, CopyEndingInsideABlockCountsTheWholeBlock) {
  // The copy holds the master's first 1100 of 3000 frames and its header says 2500: the second
  // block runs past the copy's end and is compared whole against the zeros the read leaves;
  // the master's frames behind that block are its trailing part.
  const Samples master = Noise(3000);
  const Samples copy(master.begin(), master.begin() + 2 * 1100);
  Pair pair;
  const ComparisonResult result = pair.Compare(master, copy, 3000, 2500);
  EXPECT_EQ(result.samplesCompared, 2 * 2048);
  EXPECT_EQ(result.mismatches, 2 * (2048 - 1100 + 1));
  EXPECT_EQ(result.firstDifferenceFrame, 1100);
  EXPECT_EQ(result.longerFile, 1);
  EXPECT_EQ(result.trailingSamples, 2 * (2999 - 2048));
  EXPECT_EQ(result.trailingNonZero, 2 * (2999 - 2048));
}

struct ProgressCase {
  std::int64_t shorterFrames;
  int steps;  // progress steps shown after "0 %"
};

class CompareProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(CompareProgress, StepsOncePerBlockAtMost) {
  const ProgressCase& c = GetParam();
  // One non-zero first frame, then the frames to compare.
  const Samples samples = Noise(static_cast<std::size_t>(c.shorterFrames) + 1);
  Pair pair;
  const ComparisonResult result = pair.Compare(samples, samples);

  std::vector<std::string> expected = {"repaint main", "show progress: 0 %"};
  for (int step = 1; step <= c.steps; ++step) {
    expected.push_back("progress: " + std::to_string(step) + " %");
  }
  expected.push_back("hide progress");
  EXPECT_EQ(pair.host.events, expected);
  EXPECT_EQ(result.samplesCompared, 2 * c.shorterFrames);
}

// Frames left for the tail loop: 500, 1023, 0, 848, 680 and 0. With 102400 frames a step is
// one block exactly, and the count reaching the step is enough.
INSTANTIATE_TEST_SUITE_P(Cases, CompareProgress,
                         ::testing::Values(ProgressCase{500, 0}, ProgressCase{1023, 0}, ProgressCase{1024, 1},
                                           ProgressCase{50000, 48}, ProgressCase{441000, 99},
                                           ProgressCase{102400, 100}));

TEST(CompareSamples, TwoComparisonsShowTheProgressWindowEachTimeAndStartAtZero) {
  Pair pair;
  const Samples samples = Noise(3000);
  pair.Compare(samples, samples);
  EXPECT_EQ(pair.host.progressText, "2 %");
  pair.host.events.clear();
  pair.Compare(samples, samples);
  ASSERT_GE(pair.host.events.size(), 2u);
  EXPECT_EQ(pair.host.events[1], "show progress: 0 %");
  EXPECT_EQ(pair.host.progressShows, 2);
  EXPECT_EQ(pair.host.events.back(), "hide progress");
}

struct ClockCase {
  const char* name;
  float start;
  float end;
  const char* separator;
  float seconds;
  std::vector<std::string> tail;  // the last two lines
};

class CompareClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(CompareClock, ReportsTheElapsedTime) {
  const ClockCase& c = GetParam();
  Pair pair;
  pair.host.separator = c.separator;
  pair.host.clockReadings = {c.start, c.end};
  const Samples samples = Noise(5);
  const ComparisonResult result = pair.Compare(samples, WithFrame(samples, 2, 1, 1));
  const std::string report = pair.host.report;
  const std::string expectedTail = Lines(c.tail);
  ASSERT_GE(report.size(), expectedTail.size());
  EXPECT_EQ(report.substr(report.size() - expectedTail.size()), expectedTail);
  EXPECT_TRUE(pair.host.clockReadings.empty()) << "the clock is read once on entry and once at the end";
  EXPECT_EQ(result.seconds, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareClock,
    // clang-format off
    ::testing::Values(
        ClockCase{"SameReading", 100.0f, 100.0f, ".", 0.0f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
        ClockCase{"OneAndAHalfSeconds", 3600.0f, 3601.5f, ".", 1.5f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  1.50 sec."}},
        ClockCase{"LongRun", 10.0f, 85.25f, ".", 75.25f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  75.25 sec."}},
        ClockCase{"AcrossMidnight", 86399.5f, 0.75f, ".", 1.25f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  1.25 sec."}},
        ClockCase{"OneSecondAcrossMidnight", 86399.5f, 0.5f, ".", 1.0f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  1.00 sec."}},
        // A clock set back: a small drop is no comparison across midnight.
        ClockCase{"SetBackOneSecond", 100.0f, 99.0f, ".", 0.0f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
        ClockCase{"SetBackHalfADay", 50000.0f, 6800.0f, ".", 0.0f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}},
        // A drop of more than half a day is a comparison across midnight: 36400 s to it, 6799 s after.
        ClockCase{"DropOfMoreThanHalfADay", 50000.0f, 6799.0f, ".", 43199.0f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  43199.00 sec."}},
        ClockCase{"CommaSeparator", 0.0f, 1.5f, ",", 1.5f,
                  {"Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  1,50 sec."}}),
    // clang-format on
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CompareSamples, FirstFramesCountAsComparedOnlyWhereBothFilesReachSound) {
  struct Case {
    const char* name;
    Samples one;
    Samples two;
    bool compared;
  };
  const std::vector<Case> cases = {
      {"one equal frame each", {5, -5}, {5, -5}, true},
      {"silence before the one frame", Join(Zeros(3), {0, 9}), {0, 9}, true},
      {"both silent", Zeros(4), Zeros(2), false},
      {"the copy silent", {5, -5}, Zeros(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    const ComparisonResult result = pair.Compare(c.one, c.two);
    EXPECT_EQ(result.samplesCompared, 0);
    EXPECT_EQ(result.firstFramesCompared, c.compared);
  }
}

TEST(CompareSamples, TheRatioTakesTheHostsDecimalSeparator) {
  Pair pair;
  pair.host.separator = ",";
  const Samples samples = Noise(5);
  pair.Compare(samples, WithFrame(samples, 2, 1, 1));
  EXPECT_NE(pair.host.report.find("\r\n2 of them are not identical (25,000%)!\r\n"), std::string::npos)
      << pair.host.report;
}

// The system read, but failing with EIO once `budget` bytes have been delivered.
ReadFunction FailingAfter(std::size_t budget) {
  return [budget](int fd, void* buffer, std::size_t size) mutable -> long {
    if (budget == 0) {
      errno = EIO;
      return -1;
    }
    const long got = static_cast<long>(::read(fd, buffer, std::min(size, budget)));
    if (got > 0) budget -= static_cast<std::size_t>(got);
    return got;
  };
}

TEST(CompareSamples, ReadErrorEndsTheFileAndIsReported) {
  // The copy's reads fail after its header and 1500 frames: its second block is compared as far
  // as the copy delivered it, never the filler behind, and no overhang is counted.
  const Samples master = Noise(3000);
  Pair pair;
  const ComparisonResult result = pair.Compare(master, master, {}, {}, FailingAfter(kWaveHeaderSize + 4 * 1500));
  EXPECT_EQ(pair.host.report,
            Lines({"File 1 starts with 0 pairs of zero samples", "File 2 starts with 0 pairs of zero samples",
                   "Error in File 2 (read error): Input/output error", "2998 samples compared.",
                   "0 of them are not identical (0.000%)!",
                   "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}));
  EXPECT_EQ(result.readError(1), "");
  EXPECT_EQ(result.readError(2), "Input/output error");
  EXPECT_EQ(result.failedFrame(2), 1500);
}

// A read that fails at a file's first frame, or inside its leading silence, leaves nothing to
// compare: the first frames are not compared apart, and the filler counts as no difference.
TEST(CompareSamples, AReadErrorBeforeTheFirstFrameComparesAndCountsNothing) {
  struct Case {
    const char* name;
    int failing;
    std::size_t leadingZeros;  // of the failing file
    std::size_t budget;        // the bytes it delivers
    std::string starts;        // what the failing file starts with
  };
  const Case cases[] = {
      {"the copy at frame 0", 2, 0, kWaveHeaderSize, "0 pairs"},
      {"the master at frame 0", 1, 0, kWaveHeaderSize, "0 pairs"},
      {"the copy inside its silence", 2, 100, kWaveHeaderSize + 4 * 50, "50 pairs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Samples failing(2 * c.leadingZeros, 0);
    const Samples noise = Noise(3000);
    failing.insert(failing.end(), noise.begin(), noise.end());
    Pair pair;
    const ComparisonResult result = c.failing == 2
                                        ? pair.Compare(noise, failing, {}, {}, FailingAfter(c.budget))
                                        : pair.Compare(failing, noise, {}, {}, {}, FailingAfter(c.budget));
    const std::string other = "0 pairs";
    EXPECT_EQ(
        pair.host.report,
        Lines({"File 1 starts with " + (c.failing == 1 ? c.starts : other) + " of zero samples",
               "File 2 starts with " + (c.failing == 2 ? c.starts : other) + " of zero samples",
               "Error in File " + std::to_string(c.failing) + " (read error): Input/output error",
               "0 samples compared.", "0 of them are not identical (ratio undefined)!",
               "Longer files contains 0 out of 0 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."}));
    EXPECT_EQ(result.mismatches, 0);
    EXPECT_FALSE(result.firstFramesCompared);
    EXPECT_FALSE(result.firstFramesCounted);
  }
}

struct ExtrasCase {
  const char* name;
  std::size_t leadingZeros1;
  std::size_t leadingZeros2;
  // Changes to the copy, by frame of the aligned streams (0 is the first non-zero frame):
  // frame, channel (0 left, 1 right), value added.
  std::vector<std::tuple<std::size_t, int, int>> changes;
  std::int64_t left;
  std::int64_t right;
  std::int32_t largest;
  std::optional<std::int64_t> firstFrame;  // in the master's data
};

class CompareExtras : public ::testing::TestWithParam<ExtrasCase> {};

TEST_P(CompareExtras, CountsPerChannelLargestAndFirst) {
  const ExtrasCase& c = GetParam();
  const std::size_t frames = 5000;  // blocks of aligned frames 1 to 4096, tail up to 4999
  Samples music = Noise(frames);
  Samples changed = music;
  for (const auto& [frame, channel, delta] : c.changes) {
    auto& sample = changed[2 * frame + static_cast<std::size_t>(channel)];
    sample = static_cast<std::int16_t>(delta == 65535 ? 32767 : sample + delta);
    if (delta == 65535) music[2 * frame + static_cast<std::size_t>(channel)] = -32768;
  }
  Pair pair;
  const ComparisonResult result =
      pair.Compare(Join(Zeros(c.leadingZeros1), music), Join(Zeros(c.leadingZeros2), changed));
  EXPECT_EQ(result.mismatchesLeft, c.left);
  EXPECT_EQ(result.mismatchesRight, c.right);
  EXPECT_EQ(result.mismatches, c.left + c.right);
  EXPECT_EQ(result.largestDifference, c.largest);
  EXPECT_EQ(result.firstDifferenceFrame, c.firstFrame);
}

std::vector<std::tuple<std::size_t, int, int>> EveryFrame(std::size_t from, std::size_t to, int channel) {
  std::vector<std::tuple<std::size_t, int, int>> changes;
  for (std::size_t frame = from; frame < to; ++frame) changes.emplace_back(frame, channel, 1);
  return changes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareExtras,
    ::testing::Values(
        ExtrasCase{"Identical", 0, 0, {}, 0, 0, 0, std::nullopt},
        ExtrasCase{"FirstNonZeroFrameLeft", 3, 3, {{0, 0, 5}}, 1, 0, 5, 3},
        // 65535 stands for the widest distance, -32768 against 32767.
        ExtrasCase{"BlockAndTail", 5, 5, {{1500, 1, 7}, {2000, 0, 65535}, {4500, 0, -3}}, 2, 1, 65535, 1505},
        ExtrasCase{"IndexCountsTheMastersZeros", 0, 4, {{10, 1, -2}}, 0, 1, 2, 10},
        ExtrasCase{"IndexCountsTheMastersZerosNotTheCopys", 6, 1, {{10, 1, -2}}, 0, 1, 2, 16},
        ExtrasCase{"FirstBlockPosition", 0, 0, {{1, 0, 1}}, 1, 0, 1, 1},
        ExtrasCase{"LastBlockPosition", 0, 0, {{2048, 1, -100}}, 0, 1, 100, 2048},
        ExtrasCase{"TailOnly", 0, 0, {{4999, 1, 9}}, 0, 1, 9, 4999},
        // Differing blocks 1 and 2, an equal block 3, one difference in block 4.
        ExtrasCase{"DifferingBlocksThenEqual", 0, 0,
                   [] {
                     auto changes = EveryFrame(1, 1300, 0);
                     changes.emplace_back(4000, 1, 4);
                     return changes;
                   }(),
                   1299, 1, 4, 1},
        // Every sample of block 1, then one left sample in block 3.
        ExtrasCase{"WholeBlockDiffers", 0, 0,
                   [] {
                     auto changes = EveryFrame(1, 1025, 0);
                     const auto right = EveryFrame(1, 1025, 1);
                     changes.insert(changes.end(), right.begin(), right.end());
                     changes.emplace_back(3000, 0, 2);
                     return changes;
                   }(),
                   1025, 1024, 2, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CompareSamples, DifferencesWhereTheFileLayersPiecesMeetAreAllFound) {
  // The file layer reads in pieces from byte 0: the master's frame `second` is the first of its
  // second piece and `third` the first of its third, so blocks around them straddle two reads.
  // 1500 zero frames in front of the copy put its straddles in other blocks.
  const std::size_t second = (kFilePieceBytes - 44) / 4;
  const std::size_t third = (2 * kFilePieceBytes - 44) / 4;
  const Samples master = Noise(third + 40000);
  Samples copy = master;
  for (const std::size_t at :
       {2 * (second - 1), 2 * second + 1, 2 * (second + 1), 2 * (third - 1) + 1, 2 * third}) {
    copy[at] = static_cast<std::int16_t>(copy[at] / 2 + 1);
  }
  Pair pair;
  const ComparisonResult result = pair.Compare(master, Join(Zeros(1500), copy));
  EXPECT_EQ(result.mismatchesLeft, 3);
  EXPECT_EQ(result.mismatchesRight, 2);
  EXPECT_EQ(result.firstDifferenceFrame, static_cast<std::int64_t>(second - 1));
  EXPECT_EQ(result.samplesCompared, static_cast<std::int64_t>(2 * (master.size() / 2 - 1)));
}

// The system read, delivering at most `most` bytes per call, as a pipe or a network share may.
ReadFunction Trickle(std::size_t most) {
  return [most](int fd, void* buffer, std::size_t size) -> long {
    return static_cast<long>(::read(fd, buffer, std::min(size, most)));
  };
}

TEST(CompareSamples, ShortReadsUnderneathChangeNothing) {
  // 140000 leading zero frames reach past the first pieces the file layer reads.
  Samples overhang = Zeros(50);
  for (std::size_t frame = 0; frame < 50; frame += 5) overhang[2 * frame] = 3;
  const Samples music = Noise(3000);
  const Samples master = Join(Zeros(140000), music);
  const Samples copy =
      Join(Zeros(5), Join(WithFrame(WithFrame(music, 700, 1, 1), 2500, music[5000], 9), overhang));
  const std::string expected =
      Lines({"File 1 starts with 140000 pairs of zero samples", "File 2 starts with 5 pairs of zero samples",
             "5998 samples compared.", "3 of them are not identical (0.050%)!",
             "Longer files contains 10 out of 100 Non-Zero-Samples at end!", "Calculation time =  0.00 sec."});
  for (const std::size_t most : {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{4094},
                                 std::size_t{4100}, std::size_t{70001}}) {
    SCOPED_TRACE(most);
    Pair pair;
    const ComparisonResult result =
        most == 0 ? pair.Compare(master, copy) : pair.Compare(master, copy, {}, {}, Trickle(most), Trickle(most));
    EXPECT_EQ(pair.host.report, expected);
    EXPECT_EQ(result.mismatchesLeft, 1);
    EXPECT_EQ(result.mismatchesRight, 2);
    EXPECT_EQ(result.firstDifferenceFrame, 140000 + 700);
  }
}

// Kernel: each position of a block, and the lane layout behind the per-channel counts.
TEST(CompareKernel, EveryPositionIsSeenWithItsChannel) {
  for (std::size_t position : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{15},
                               std::size_t{1000}, std::size_t{2046}, std::size_t{2047}}) {
    SCOPED_TRACE(position);
    std::vector<std::uint8_t> a(kBytesPerBlock, 0);
    std::vector<std::uint8_t> b(kBytesPerBlock, 0);
    // -32768 against 32767 at one position.
    a[2 * position + 1] = 0x80;
    b[2 * position] = 0xFF;
    b[2 * position + 1] = 0x7F;
    EXPECT_EQ(CountDifferences(a.data(), b.data()), 1);
    EXPECT_EQ(CountLeftDifferences(a.data(), b.data()), position % 2 == 0 ? 1 : 0);
    EXPECT_EQ(LargestDifference(a.data(), b.data()), 65535);
    EXPECT_EQ(LargestDifference(b.data(), a.data()), 65535);
    EXPECT_EQ(FirstDifference(a.data(), b.data()), static_cast<std::int32_t>(position));
    EXPECT_EQ(CountNonZero(a.data()), 1);
    EXPECT_EQ(CountNonZero(b.data()), 1);
  }
}

TEST(CompareKernel, ABlockDifferingEverywhereCountsEachPositionAndItsLeftHalf) {
  std::vector<std::uint8_t> a(kBytesPerBlock, 0x11);
  std::vector<std::uint8_t> b(kBytesPerBlock, 0x12);
  EXPECT_EQ(CountDifferences(a.data(), b.data()), 2048);
  EXPECT_EQ(CountLeftDifferences(a.data(), b.data()), 1024);
  EXPECT_EQ(LargestDifference(a.data(), b.data()), 0x1212 - 0x1111);
  EXPECT_EQ(FirstDifference(a.data(), a.data()), -1);
  EXPECT_EQ(CountNonZero(a.data()), 2048);
}

}  // namespace
}  // namespace velmaris
