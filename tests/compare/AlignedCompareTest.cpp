/*
 * Checks how two-channel 16-bit WAV pairs are lined up, compared and judged when their sound
 * starts at different frames. The tests put samples together from noise and silence, wrap them as
 * WAV bytes and pass them to Analyse, which writes both files, runs AnalyseFiles and returns the
 * result with the report text. The noise holds no zero sample, so the expected start frames and
 * counts follow from the lengths of the parts alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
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

using Samples = std::vector<std::int16_t>;

// Gives values from 1 to 30000, so they fit 16 bits and are never silent. The same seed gives the
// same samples again; the arithmetic is unsigned, so its overflow wraps as defined.
Samples Noise(std::size_t frames, std::uint32_t seed) {
  Samples samples(2 * frames);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& s : samples) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out.
    s = static_cast<std::int16_t>((x >> 9) % 30000 + 1);
  }
  return samples;
}

Samples Cat(std::initializer_list<Samples> parts) {
  Samples all;
  for (const Samples& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Samples Zeros(std::size_t frames) { return Samples(2 * frames, 0); }

std::vector<std::uint8_t> Canonical(const Samples& samples) {
  WavBuilder builder;
  builder.Samples(samples);
  return builder.Bytes();
}

// The canonical file with a 26-byte LIST chunk between fmt and data: its samples start at byte 78.
std::vector<std::uint8_t> WithListChunk(const Samples& samples) {
  std::vector<std::uint8_t> bytes = Canonical(samples);
  std::vector<std::uint8_t> chunk = {'L', 'I', 'S', 'T', 26, 0, 0, 0};
  chunk.resize(chunk.size() + 26, 'x');
  // Byte 36 is behind the 12-byte RIFF header and the 24-byte fmt chunk. The insert is 8 + 26 = 34
  // bytes long and moves the samples from byte 44 to 78.
  bytes.insert(bytes.begin() + 36, chunk.begin(), chunk.end());
  // The RIFF size leaves out the first 8 bytes of the file and has to grow with the insert; it is
  // stored low byte first.
  const auto riff = static_cast<std::uint32_t>(bytes.size() - 8);
  for (std::size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  return bytes;
}

struct Analysis {
  AnalysisResult result;
  std::string report;
};

// The default folder lives until the end of the caller's full expression, so the files are there
// for the whole analysis. A caller passes its own folder to run two analyses on the same paths.
Analysis Analyse(const std::vector<std::uint8_t>& master, const std::vector<std::uint8_t>& copy,
                 const AnalysisOptions& options, const TempDir& dir = TempDir()) {
  testing::WriteBytes(dir.File("m.wav"), master);
  testing::WriteBytes(dir.File("c.wav"), copy);
  AnalysisPair state;
  state.NewLine = "\r\n";
  state.FileNames(1) = dir.File("m.wav");
  state.FileNames(2) = dir.File("c.wav");
  FakeHost host;
  Analysis analysis{AnalyseFiles(state, host, options), {}};
  analysis.report = host.report;
  return analysis;
}

AnalysisOptions Options(AlignMode align, LayoutMode layout = LayoutMode::Auto) {
  AnalysisOptions options;
  options.layout = layout;
  options.align = align;
  // Differs from the default options, with which the last test expects no suggested offset.
  options.suggestOffset = true;
  return options;
}

// Master: 40 zero frames, then noise. The copy is 37 frames late behind other noise, with one
// sample changed at master frame 4500 (behind the probe), and read by its chunks from byte 78.
TEST(AlignedCompare, ASearchedPairIsComparedFromItsStartFramesInTheMastersFrameNumbers) {
  const Samples master = Cat({Zeros(40), Noise(5000, 1)});
  Samples copy = Cat({Noise(37, 2), master});
  // Flipping one bit always changes the sample, here the first channel of the copy's frame 4537.
  copy[2 * (37 + 4500)] = static_cast<std::int16_t>(copy[2 * (37 + 4500)] ^ 4);
  const Analysis a = Analyse(Canonical(master), WithListChunk(copy), Options(AlignMode::Search));
  ASSERT_TRUE(a.result.comparison);
  const ComparisonResult& c = *a.result.comparison;
  EXPECT_EQ(a.result.alignment.found, true);
  EXPECT_EQ(c.startFrame(1), 40);
  EXPECT_EQ(c.startFrame(2), 77);
  EXPECT_EQ(c.unmatchedLeading(1), 0);
  // The 37 noise frames count as samples, 2 for each frame. The 40 silent frames behind them don't
  // count, though they too lie before the start.
  EXPECT_EQ(c.unmatchedLeading(2), 2 * 37);
  // 5040 - 40 frames of the master and 5077 - 77 of the copy: both end together, so nothing
  // trails.
  EXPECT_EQ(c.framesCompared, 5000);
  EXPECT_EQ(c.mismatches, 1);
  // Counted from the master's first frame: neither 4460, the distance from the start frame, nor
  // 4537, the copy's own number.
  EXPECT_EQ(c.firstDifferenceFrame, 4500);
  EXPECT_EQ(c.trailingSamples, 0);
  EXPECT_EQ(a.result.verdict, Verdict::Different);
  EXPECT_NE(
      a.report.find("\r\nFile 1 starts at frame 40\r\nFile 2 starts at frame 77\r\n10000 samples compared.\r\n"
                    "1 of them are not identical (0.010%)!\r\n"),
      std::string::npos)
      << a.report;
}

TEST(AlignedCompare, TheVerdictCountsUnmatchedLeadInAndTheOverhangApart) {
  const Samples master = Cat({Zeros(10), Noise(3000, 3)});
  const struct {
    std::string name;
    Samples copy;
    AlignMode align;
    Verdict verdict;
    // Stays 0 for sound in front or behind: those pairs are Different without one mismatch.
    // Shifted by a frame and not searched, all 3000 noise frames differ in both channels, which
    // makes 6000.
    std::int64_t mismatches = 0;
  } cases[] = {
      {"searched, equal", master, AlignMode::Search, Verdict::Identical},
      {"searched, sound in front", Cat({Noise(1, 4), Zeros(5), master}), AlignMode::Search, Verdict::Different},
      {"searched, silence in front", Cat({Zeros(5), master}), AlignMode::Search, Verdict::Identical},
      {"searched, sound behind", Cat({master, Noise(1, 5)}), AlignMode::Search, Verdict::Different},
      {"none, equal", master, AlignMode::None, Verdict::Identical},
      {"none, shifted in silence", Cat({Zeros(1), master}), AlignMode::None, Verdict::Different, 6000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Analysis a = Analyse(Canonical(master), Canonical(k.copy), Options(k.align));
    ASSERT_TRUE(a.result.comparison);
    EXPECT_EQ(a.result.comparison->mismatches, k.mismatches);
    EXPECT_EQ(a.result.verdict, k.verdict);
  }
}

// The window program runs with the default options: no search, whatever the pair.
TEST(AlignedCompare, TheWindowsDefaultsNeverSearch) {
  const Samples master = Noise(5000, 6);
  // 200 samples are 100 whole frames; an odd count would swap the channels.
  const Samples copy(master.begin() + 200, master.end());
  const TempDir dir;
  const Analysis window = Analyse(Canonical(master), Canonical(copy), AnalysisOptions{}, dir);
  ASSERT_TRUE(window.result.comparison);
  EXPECT_EQ(window.result.verdict, Verdict::Different);
  EXPECT_FALSE(window.result.alignment.suggestedOffset);
  EXPECT_FALSE(window.result.alignment.found);

  const Analysis asked = Analyse(Canonical(master), Canonical(copy), Options(AlignMode::FirstNonZero), dir);
  // The copy lacks the master's first 100 frames, so its sound lies 100 frames earlier. Both files
  // start with sound, so FirstNonZero doesn't make up for the shift and the verdict stays
  // Different.
  EXPECT_EQ(asked.result.alignment.suggestedOffset, -100);
  EXPECT_EQ(asked.report, window.report) << "the suggestion adds nothing to the report";
  EXPECT_EQ(asked.result.verdict, Verdict::Different);
}

}  // namespace
}  // namespace velmaris
