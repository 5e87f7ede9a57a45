#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AnalysisOptions.h"
#include "run/modAnalysis.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::FakeHost;
using testing::TempDir;
using testing::WavBuilder;

// Records what stood in the report at each reading of the clock and at the repaint.
class MomentHost : public FakeHost {
 public:
  float SecondsSinceMidnight() override {
    reportAtClock.push_back(report);
    return FakeHost::SecondsSinceMidnight();
  }
  void RepaintMain() override {
    FakeHost::RepaintMain();
    reportAtRepaint = report;
  }
  std::vector<std::string> reportAtClock;
  std::string reportAtRepaint;
};

// The comparison's lines keep their moments in both readings and both alignments: the clock is
// read before the first start line and again right behind the overhang line, and the main window
// is repainted once both start lines stand.
struct MomentCase {
  const char* name;
  LayoutMode layout;
  AlignMode align;
  const char* start1;  // file 1's start line
};

class ComparisonMoments : public ::testing::TestWithParam<MomentCase> {};

TEST_P(ComparisonMoments, SkipLinesBeforeTheRepaintAndTheClockBehindTheThirdResultLine) {
  const MomentCase& c = GetParam();
  TempDir dir;
  AnalysisPair state;
  state.NewLine = "\r\n";
  state.FileNames(1) = dir.File("master.wav");
  state.FileNames(2) = dir.File("copy.wav");
  WavBuilder master;
  master.ZeroFrames(3).Frames({{5, 6}, {7, 8}});
  WavBuilder copy;
  copy.ZeroFrames(3).Frames({{5, 6}, {7, 9}, {1, 1}});
  master.WriteTo(state.FileNames(1));
  copy.WriteTo(state.FileNames(2));
  MomentHost host;
  host.clockReadings = {100.0f, 100.5f};
  AnalysisOptions options;
  options.layout = c.layout;
  options.align = c.align;
  host.answers = {MessageAnswer::Ok};  // the frame counts differ

  AnalyseFiles(state, host, options);

  const std::string& report = host.report;
  const std::size_t start = report.find(c.start1);
  ASSERT_NE(start, std::string::npos) << report;
  ASSERT_EQ(host.reportAtClock.size(), 2u);
  EXPECT_EQ(host.reportAtClock[0], report.substr(0, start));
  const std::string overhang = "Longer files contains 2 out of 2 Non-Zero-Samples at end!\r\n";
  const std::size_t third = report.find(overhang);
  ASSERT_NE(third, std::string::npos) << report;
  EXPECT_EQ(host.reportAtClock[1], report.substr(0, third + overhang.size()));
  EXPECT_EQ(report.substr(third + overhang.size()), "Calculation time =  0.50 sec.\r\n");
  const std::size_t second = report.find("File 2 starts", start);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(host.reportAtRepaint, report.substr(0, report.find("\r\n", second) + 2));
}

INSTANTIATE_TEST_SUITE_P(
    ReadingsAndAlignments, ComparisonMoments,
    ::testing::Values(MomentCase{"canonical_first_non_zero", LayoutMode::Canonical, AlignMode::FirstNonZero,
                                 "File 1 starts with 3 pairs of zero samples\r\n"},
                      MomentCase{"chunks_first_non_zero", LayoutMode::Chunks, AlignMode::FirstNonZero,
                                 "File 1 starts with 3 pairs of zero samples\r\n"},
                      MomentCase{"canonical_from_frame_0", LayoutMode::Canonical, AlignMode::None,
                                 "File 1 starts at frame 0\r\n"}),
    [](const ::testing::TestParamInfo<MomentCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmaris
