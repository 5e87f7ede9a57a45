// Every consumer of the comparison's pieces sees the values the comparison compared: a recording
// consumer beside the real ones (the residual, the picture's slices, the difference file, the
// diagnosis) checks each piece against the values written, and what each real one made of the
// pair against what the recorded pieces give, for pairs of two formats compared by value.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "DeltaFile.h"
#include "PlotSlices.h"
#include "SafeOutputFile.h"
#include "compare/DifferenceWatchers.h"
#include "compare/ResidualLevels.h"
#include "diagnosis/DiagnosisWatcher.h"
#include "run/modAnalysis.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using CoarseSamples = std::vector<std::int64_t>;  // samples in steps of the pair's coarser integer format

constexpr std::size_t kChannels = 2;
constexpr std::size_t kFrames = 5000;

struct PairCase {
  const char* name;
  SampleFormat master;
  SampleFormat copy;
  SampleFormat common;  // the format the pair is compared in
  int coarseBits;
  CoarseSamples (*copyOf)(const CoarseSamples& master);
  std::size_t copyExtraFrames;  // of sound behind the master's end
  std::optional<ChangeKind> finding;
};

void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }

bool IsFloat(const SampleFormat& f) { return f.type == SampleType::Float; }

// A step count as a value of `format`: shifted into a wider integer, or k / 2^(bits - 1) as float.
double ValueIn(std::int64_t steps, const SampleFormat& format, int coarseBits) {
  const auto k = static_cast<double>(steps);
  return IsFloat(format) ? std::ldexp(k, 1 - coarseBits) : std::ldexp(k, format.containerBits - coarseBits);
}

std::vector<double> ValuesIn(const CoarseSamples& steps, const SampleFormat& format, int coarseBits) {
  std::vector<double> values;
  for (const std::int64_t k : steps) values.push_back(ValueIn(k, format, coarseBits));
  return values;
}

// A tone that is never silent, so that nothing is skipped and every piece holds sound.
CoarseSamples Tone(int coarseBits) {
  const double top = std::ldexp(1.0, coarseBits - 1) / 4;
  CoarseSamples steps(kChannels * kFrames);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i] = std::llround(top * std::sin(0.013 * static_cast<double>(i))) + (i % 2 == 0 ? 7 : -5);
    if (steps[i] == 0) steps[i] = 3;
  }
  return steps;
}

// Records each piece it is handed, and checks its values against those written.
class Recorder final : public DifferenceWatcher {
 public:
  Recorder(const PairCase& c, const CoarseSamples& master, const CoarseSamples& copy)
      : c_(c), master_(master), copy_(copy), difference_(master.size(), 0) {}

  void Start(const SampleFormat& format, std::int64_t, std::int64_t) override {
    EXPECT_EQ(format.type, c_.common.type);
    EXPECT_EQ(format.containerBits, c_.common.containerBits);
  }
  bool WantsEveryPiece() const override { return true; }
  void Piece(const ComparedPiece& piece) override {
    for (int n : {1, 2}) {
      if (!piece.Holds(n)) continue;
      const CoarseSamples& written = n == 1 ? master_ : copy_;
      for (std::size_t i = 0; i < piece.Samples(); ++i) {
        const auto at = static_cast<std::size_t>(piece.Frame(n)) * kChannels + i;
        ASSERT_LT(at, written.size());
        ASSERT_EQ(piece.Values(n)[i], ValueIn(written[at], c_.common, c_.coarseBits)) << "file " << n << " " << at;
      }
    }
    if (piece.Part() != PiecePart::Compared) {
      const double* values = piece.Values(piece.File());
      sound_ += static_cast<std::size_t>(
          std::count_if(values, values + piece.Samples(), [](double v) { return v != 0; }));
      return;
    }
    compared_ += piece.Frames();
    for (std::size_t i = 0; i < piece.Samples(); ++i) {
      const auto at = static_cast<std::size_t>(piece.Frame(1)) * kChannels + i;
      difference_[at] = piece.Values(2)[i] - piece.Values(1)[i];
      masterSquares_[i % kChannels] += piece.Values(1)[i] * piece.Values(1)[i];
    }
  }
  void Finish(const ComparisonResult&, const WatchedFiles&) override {}

  // copy - master per compared sample, in values of the comparison format.
  const std::vector<double>& Difference() const { return difference_; }
  double MasterSquares(std::size_t channel) const { return masterSquares_[channel]; }
  std::size_t ComparedFrames() const { return compared_; }
  std::size_t SoundSamples() const { return sound_; }

 private:
  const PairCase& c_;
  const CoarseSamples& master_;
  const CoarseSamples& copy_;
  std::vector<double> difference_;
  double masterSquares_[kChannels] = {};
  std::size_t compared_ = 0;
  std::size_t sound_ = 0;
};

std::vector<double> ReadDelta(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<double> values(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_double(file, values.data(), info.frames);
  sf_close(file);
  return values;
}

class PieceConsumers : public ::testing::TestWithParam<PairCase> {};

TEST_P(PieceConsumers, EverySeesTheValuesTheComparisonCompared) {
  const PairCase& c = GetParam();
  const CoarseSamples master = Tone(c.coarseBits);
  CoarseSamples copy = c.copyOf(master);
  for (std::size_t i = 0; i < kChannels * c.copyExtraFrames; ++i) copy.push_back(i % 3 == 0 ? 0 : 5);
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(c.master, ValuesIn(master, c.master, c.coarseBits)));
  WriteBytes(dir.File("c.wav"), FormatWav(c.copy, ValuesIn(copy, c.copy, c.coarseBits)));

  Recorder recorder(c, master, copy);
  ResidualLevels residual;
  cli::PlotSlices slices;
  std::string reason;
  std::optional<cli::SafeOutputFile> out = cli::SafeOutputFile::Open(dir.File("d.wav"), false, {}, &reason);
  ASSERT_TRUE(out) << reason;
  cli::DeltaFile delta(std::move(*out));
  DiagnosisWatcher diagnosis;
  DifferenceWatchers watchers;
  for (DifferenceWatcher* w :
       std::initializer_list<DifferenceWatcher*>{&recorder, &residual, &slices, &delta, &diagnosis})
    watchers.Add(w);
  AnalysisPlugIns plugIns;
  plugIns.watcher = &watchers;
  AnalysisPair pair;
  pair.NewLine = "\r\n";
  pair.FileNames(1) = dir.File("m.wav");
  pair.FileNames(2) = dir.File("c.wav");
  FakeHost host;
  const AnalysisResult result = AnalyseFiles(
      pair, host, {.layout = LayoutMode::Chunks, .align = AlignMode::None, .runs = true, .byValue = true},
      plugIns);
  ASSERT_EQ(result.verdict, Verdict::Different) << host.report;
  ASSERT_TRUE(result.comparison);
  EXPECT_EQ(recorder.ComparedFrames(), kFrames);
  EXPECT_EQ(recorder.SoundSamples(), static_cast<std::size_t>(result.comparison->trailingNonZero));

  // The residual, in steps of the coarser format.
  const double unit = ValueIn(1, c.common, c.coarseBits);
  const ResidualFigures& figures = residual.Figures();
  for (std::size_t ch = 0; ch < kChannels; ++ch) {
    double peak = 0;
    double squares = 0;
    for (std::size_t i = ch; i < kChannels * kFrames; i += kChannels) {
      peak = std::max(peak, std::fabs(recorder.Difference()[i]) / unit);
      squares += std::pow(recorder.Difference()[i] / unit, 2);
    }
    EXPECT_EQ(figures.channels[ch].peak, peak) << ch;
    EXPECT_NEAR(figures.channels[ch].sumOfSquares, squares, 1e-9 * squares) << ch;
    const double masterSquares = recorder.MasterSquares(ch) / unit / unit;
    EXPECT_NEAR(figures.channels[ch].masterSumOfSquares.value_or(-1), masterSquares, 1e-9 * masterSquares) << ch;
  }

  // The picture's slices: the largest |copy - master| of each, in values of the comparison format.
  const std::int64_t perSlice = (slices.SpanFrames() + 999) / 1000;
  std::vector<std::vector<double>> peaks(kChannels, std::vector<double>(cli::PlotSlices::kSlices, 0));
  for (std::size_t i = 0; i < kChannels * kFrames; ++i) {
    double& peak = peaks[i % kChannels][i / kChannels / static_cast<std::size_t>(perSlice)];
    peak = std::max(peak, std::fabs(recorder.Difference()[i]));
  }
  EXPECT_EQ(slices.Peaks(), peaks);

  // The difference file, at the comparison format's full scale.
  EXPECT_TRUE(delta.Complete(&*result.comparison, false).empty());
  const double fullScale = IsFloat(c.common) ? 1.0 : std::ldexp(1.0, c.common.containerBits - 1);
  std::vector<double> expected;
  for (const double d : recorder.Difference()) expected.push_back(d / fullScale);
  EXPECT_EQ(ReadDelta(dir.File("d.wav")), expected);

  // The diagnosis, on the same values, finds the change made.
  ASSERT_TRUE(diagnosis.Findings());
  if (c.finding) {
    ASSERT_FALSE(diagnosis.Findings()->empty());
    EXPECT_EQ(diagnosis.Findings()->front().kind, *c.finding);
  }
}

CoarseSamples Inverted(const CoarseSamples& master) {
  CoarseSamples copy = master;
  for (std::int64_t& k : copy) k = -k;
  return copy;
}

// A stretch of one channel, another of both, changed by whole steps.
CoarseSamples Stretches(const CoarseSamples& master) {
  CoarseSamples copy = master;
  for (std::size_t f = 1500; f < 1600; ++f) copy[kChannels * f] += 3;
  for (std::size_t i = kChannels * 4100; i < kChannels * 4140; ++i) copy[i] -= 2;
  return copy;
}

INSTANTIATE_TEST_SUITE_P(
    ByValue, PieceConsumers,
    ::testing::Values(PairCase{"i16_i24", MakeFormat(SampleType::Int, 16, 2), MakeFormat(SampleType::Int, 24, 2),
                               MakeFormat(SampleType::Int, 24, 2), 16, Inverted, 0, ChangeKind::PolarityInverted},
                      PairCase{"u8_i16", MakeFormat(SampleType::UInt8, 8, 2), MakeFormat(SampleType::Int, 16, 2),
                               MakeFormat(SampleType::Int, 16, 2), 8, Stretches, 300, std::nullopt},
                      PairCase{"i24_f64", MakeFormat(SampleType::Int, 24, 2), MakeFormat(SampleType::Float, 64, 2),
                               MakeFormat(SampleType::Float, 64, 2), 24, Stretches, 0, std::nullopt},
                      PairCase{"f32_i16", MakeFormat(SampleType::Float, 32, 2), MakeFormat(SampleType::Int, 16, 2),
                               MakeFormat(SampleType::Float, 64, 2), 16, Inverted, 0,
                               ChangeKind::PolarityInverted}),
    [](const ::testing::TestParamInfo<PairCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmaris::testing
