/*
 * Checks the verdict on pairs whose headers declare more or less data than the files hold. Each
 * case builds a master of fixed noise and a copy with its own samples and tail, applies the same
 * header edit to both, writes them and runs the whole analysis. It then looks at two results
 * together, the verdict and whether sample data was left unread, since equality may be claimed
 * only when nothing was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/modAnalysis.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::FakeHost;
using testing::TempDir;
using testing::WavBuilder;

constexpr std::size_t kFrames = 3000;

// Interleaved stereo from a fixed start value, so master and copy get the same samples. They lie
// between 1 and 30000: none is silent, and negating one, as ChangedAt does, always changes it and
// still fits 16 bits.
std::vector<std::int16_t> Noise(std::size_t frames) {
  std::vector<std::int16_t> samples(2 * frames);
  std::uint32_t x = 12345;
  for (auto& s : samples) {
    x = x * 1103515245u + 12345u;
    s = static_cast<std::int16_t>((x >> 9) % 30000 + 1);
  }
  return samples;
}

// The noise with the frame at `frame` changed in its left sample.
std::vector<std::int16_t> ChangedAt(std::size_t frame) {
  std::vector<std::int16_t> samples = Noise(kFrames);
  samples.at(2 * frame) = static_cast<std::int16_t>(-samples.at(2 * frame));
  return samples;
}

struct VerdictCase {
  const char* name;
  std::vector<std::int16_t> copySamples;
  // A std::function because the edits made by kDataSize capture their byte count. A nullptr leaves
  // both headers as built.
  std::function<void(WaveHeader&)> editBoth;  // applied to both headers
  std::vector<std::uint8_t> copyTail;         // bytes behind the copy's samples
  Verdict verdict;
  bool unreadData;  // in either file
};

class VerdictOfHeaders : public ::testing::TestWithParam<VerdictCase> {};

// The canonical reading takes the data to the end of the file, but the header's data size governs
// the loops: what they leave unread may hold the difference, so it can never count as identical.
TEST_P(VerdictOfHeaders, NeverIdenticalForDataNobodyRead) {
  const VerdictCase& c = GetParam();
  TempDir dir;
  WavBuilder master;
  master.Samples(Noise(kFrames));
  WavBuilder copy;
  copy.Samples(c.copySamples).Tail(c.copyTail);
  // Calling an empty std::function would throw, so the cases without an edit are skipped here.
  if (c.editBoth) {
    c.editBoth(master.EditHeader());
    c.editBoth(copy.EditHeader());
  }
  master.WriteTo(dir.File("m.wav"));
  copy.WriteTo(dir.File("c.wav"));
  AnalysisPair state;
  state.NewLine = "\r\n";
  state.FileNames(1) = dir.File("m.wav");
  state.FileNames(2) = dir.File("c.wav");
  FakeHost host;
  const AnalysisResult result = AnalyseFiles(state, host);
  // The comparison is dereferenced below, so the test has to stop here if there is none.
  ASSERT_TRUE(result.comparison.has_value());
  EXPECT_EQ(result.verdict, c.verdict);
  const ComparisonResult& r = *result.comparison;
  EXPECT_EQ(r.unreadData(1) || r.unreadData(2), c.unreadData);
}

const auto kDataSize = [](std::int32_t bytes) { return [bytes](WaveHeader& h) { h.DataSize = bytes; }; };

// The samples take 3000 * 4 = 12000 bytes. A declared size of 12 covers frames 0 to 2 and misses
// the change in frame 10; 4 * 2900 = 11600 covers that change but not one in frame 2995. A
// difference that was found stands even with data unread. A size beyond the data leaves nothing
// unread, and neither do two bytes at the end, being less than a frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictOfHeaders,
    // clang-format off
    ::testing::Values(
        VerdictCase{"canonical_equal", Noise(kFrames), nullptr, {}, Verdict::Identical, false},
        VerdictCase{"canonical_different", ChangedAt(10), nullptr, {}, Verdict::Different, false},
        VerdictCase{"data_size_0", ChangedAt(10), kDataSize(0), {}, Verdict::NotCompared, true},
        VerdictCase{"data_size_ffffffff", ChangedAt(10), kDataSize(-1), {}, Verdict::NotCompared, true},
        VerdictCase{"data_size_of_three_frames", ChangedAt(10), kDataSize(12), {}, Verdict::NotCompared, true},
        VerdictCase{"difference_past_the_declared_data", ChangedAt(kFrames - 5),
                    kDataSize(4 * (kFrames - 100)), {}, Verdict::NotCompared, true},
        VerdictCase{"difference_inside_the_declared_data", ChangedAt(10), kDataSize(4 * (kFrames - 100)), {},
                    Verdict::Different, true},
        VerdictCase{"data_size_larger_than_the_data", Noise(kFrames), kDataSize(8 * kFrames), {},
                    Verdict::Identical, false},
        VerdictCase{"equal_data_size_0", Noise(kFrames), kDataSize(0), {}, Verdict::NotCompared, true},
        VerdictCase{"remainder_below_a_frame", Noise(kFrames), nullptr, {9, 9}, Verdict::Identical, false}),
    // clang-format on
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace velmaris
