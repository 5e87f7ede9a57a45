/*
 * Checks the list of runs that a comparison returns: stretches of neighbouring frames that differ,
 * or that hold sound in the overhang of the longer file. Samples are built as plain numbers,
 * encoded to bytes, written to two temporary files and passed through CompareData, so a test sees
 * the same result structure as any other caller. A parameterised suite damages noise in many
 * patterns and formats and sets the outcome against a slow reference that reads both streams frame
 * by frame. The single tests behind it spell out results by hand, so that an error in the
 * reference can't hide one in the tracker. Throughout, input 1 is the master and input 2 the copy.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "compare/CompareData.h"
#include "report/ComparisonLineWriter.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::FakeHost;
using testing::TempDir;

// Interleaved samples as values: integers in steps of the sample, float as a number.
using Values = std::vector<double>;

SampleFormat Format(SampleType type, int bits, int channels) { return testing::MakeFormat(type, bits, channels); }

// One, two and six channels and each sample type: the channel mask, the silence value and the way
// distances are taken depend on these.
const SampleFormat kStereo16 = Format(SampleType::Int, 16, 2);
const SampleFormat kStereo24 = Format(SampleType::Int, 24, 2);
const SampleFormat kSix16 = Format(SampleType::Int, 16, 6);
const SampleFormat kMono8 = Format(SampleType::UInt8, 8, 1);
const SampleFormat kFloat32 = Format(SampleType::Float, 32, 2);
const SampleFormat kFloat64Mono = Format(SampleType::Float, 64, 1);

// Becomes part of a gtest parameter name, so it may hold only letters, digits and underscores and
// must differ between the formats of the suite, e.g. Int16x2.
std::string Name(const SampleFormat& f) {
  const char* type = f.type == SampleType::Float ? "Float" : f.type == SampleType::UInt8 ? "UInt" : "Int";
  return type + std::to_string(f.containerBits) + "x" + std::to_string(f.channels);
}

// Turns each value into containerBits / 8 bytes, lowest byte first. In 16 bits the value -9
// becomes F7 FF.
std::vector<std::uint8_t> Encode(const SampleFormat& f, const Values& values) {
  std::vector<std::uint8_t> bytes;
  for (const double v : values) {
    std::uint64_t bits = 0;
    if (f.type == SampleType::Float) {
      // The bit pattern is taken over as it is, so the sign of -0.0 and a NaN reach the file. A
      // 32-bit pattern widens to 64 bits with zeros above, which the byte loop never reaches.
      bits = f.containerBits == 32 ? std::bit_cast<std::uint32_t>(static_cast<float>(v))
                                   : std::bit_cast<std::uint64_t>(v);
    } else if (f.type == SampleType::UInt8) {
      // 8-bit samples are stored with an offset of 0x80: value 0 is byte 0x80, -1 is 0x7F and 127
      // is 0xFF.
      bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + 0x80);
    } else {
      // The step through a signed integer is needed: converting a negative double straight to an
      // unsigned type is undefined, while signed to unsigned wraps and leaves the two's complement
      // in the low bytes.
      bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    }
    for (int i = 0; i < f.containerBits / 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  return bytes;
}

// Noise that is never silent: 1 to 99 for 8 bits, so that no change below makes a sample silent,
// within ±20000 for wider integers, within ±1 for float.
Values Noise(const SampleFormat& f, std::size_t frames, unsigned seed) {
  Values values(frames * static_cast<std::size_t>(f.channels));
  std::uint32_t x = 2463534242u + seed;
  for (double& v : values) {
    // A xorshift generator with a fixed start: the same seed gives the same samples on every run,
    // so a failure can be repeated.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    const int step = static_cast<int>(x % 199) - 99;
    const double value = step == 0 ? 1 : step;
    // Float values are multiples of 1/128, which float and double hold exactly, also after a
    // change of a whole number or 0.25 is added; distances can therefore be compared without a
    // tolerance. Wider integers are multiples of 200, so adding 1 to 9, or 300, never lands on 0.
    // At 8 bits the top is 99, which leaves room for additions below 127.
    v = f.type == SampleType::Float ? value / 128 : f.containerBits == 8 ? std::fabs(value) : value * 200;
  }
  return values;
}

// Runs a comparison of two headerless files made from the values. With `report` set, the text the
// host collected is handed out too; null means it isn't wanted.
ComparisonResult Compare(const SampleFormat& f, const Values& one, const Values& two, bool runs = true,
                         std::string* report = nullptr) {
  // Declared ahead of the two files so that it is destroyed after them.
  TempDir dir;
  testing::WriteBytes(dir.File("1"), Encode(f, one));
  testing::WriteBytes(dir.File("2"), Encode(f, two));
  WavFile file1;
  WavFile file2;
  EXPECT_TRUE(file1.Open(dir.File("1"), nullptr));
  EXPECT_TRUE(file2.Open(dir.File("2"), nullptr));
  const auto channels = static_cast<std::size_t>(f.channels);
  PerFile<CompareInput> input;
  // Lengths are given in frames, so each value list must hold whole frames: a remainder would be
  // cut off by the division.
  input(1) = {&file1, static_cast<std::int64_t>(one.size() / channels), {}};
  input(2) = {&file2, static_cast<std::int64_t>(two.size() / channels), {}};
  FakeHost host;
  AnalysisOptions options;
  options.runs = runs;
  ComparisonLineWriter lines(host, "\r\n");
  ComparisonResult result = CompareData(host, lines, f, input, options);
  if (report) *report = host.report;
  return result;
}

// Silence is value zero, -0.0 too; NaN is sound.
bool Silent(const SampleFormat&, double v) { return v == 0; }

bool Same(const SampleFormat& f, double a, double b) {
  if (f.type != SampleType::Float) return a == b;
  if (f.containerBits == 32)
    return std::bit_cast<std::uint32_t>(static_cast<float>(a)) ==
           std::bit_cast<std::uint32_t>(static_cast<float>(b));
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The runs as one reads them off the two streams frame by frame, for streams that start with
// sound (no zeros to skip): the compared part, then the longer stream's overhang against silence.
std::vector<SampleRun> ExpectedRuns(const SampleFormat& f, const Values& one, const Values& two) {
  const auto channels = static_cast<std::size_t>(f.channels);
  // At equal lengths this is the master, and no frame counts as overhang.
  const Values& longer = two.size() > one.size() ? two : one;
  const std::size_t shorterFrames = std::min(one.size(), two.size()) / channels;
  std::vector<SampleRun> runs;
  for (std::size_t frame = 0; frame < longer.size() / channels; ++frame) {
    const bool overhang = frame >= shorterFrames;
    // Each frame starts as a run of its own, one frame long with no channels marked. One frame
    // number serves both streams because neither has leading zeros to skip.
    SampleRun piece{overhang ? RunKind::Sound : RunKind::Difference, static_cast<std::int64_t>(frame),
                    static_cast<std::int64_t>(frame), 0};
    for (std::size_t c = 0; c < channels; ++c) {
      const double a = longer[frame * channels + c];
      // The overhang has no partner, so it is measured against 0 and its distance is simply the
      // size of the sample.
      const double b = overhang ? 0.0 : (&longer == &one ? two : one)[frame * channels + c];
      if (overhang ? Silent(f, a) : Same(f, a, b)) continue;
      piece.channels |= std::uint64_t{1} << c;
      // 32-bit samples are rounded to float first but subtracted as doubles, so the difference
      // itself isn't rounded to float.
      const double distance = f.type == SampleType::Float && f.containerBits == 32
                                  ? std::fabs(static_cast<double>(static_cast<float>(a)) - static_cast<float>(b))
                                  : std::fabs(a - b);
      if (f.type != SampleType::Float) {
        piece.largest = std::max(piece.largest, static_cast<std::int64_t>(distance));
      } else if (!std::isfinite(distance)) {
        // A NaN or infinite distance is only flagged. Left in the maximum it would hide the
        // largest finite distance of the run.
        piece.nonFinite = true;
      } else {
        piece.largestFloat = std::max(piece.largestFloat, distance);
      }
    }
    // A frame without a marked channel adds nothing, and the gap it leaves in the numbering ends
    // the run before it.
    if (piece.channels == 0) continue;
    SampleRun* last = runs.empty() ? nullptr : &runs.back();
    // End frames are inclusive, so a frame joins the run only when it follows directly: 1024 and
    // 1025 merge, 2048 and 2050 don't. The kind must match as well, which keeps a difference in
    // the last compared frame apart from sound in the first overhang frame.
    if (last && last->kind == piece.kind && last->endFrame + 1 == piece.startFrame) {
      last->endFrame = piece.endFrame;
      last->channels |= piece.channels;
      last->largest = std::max(last->largest, piece.largest);
      last->largestFloat = std::max(last->largestFloat, piece.largestFloat);
      last->nonFinite = last->nonFinite || piece.nonFinite;
    } else {
      runs.push_back(piece);
    }
  }
  return runs;
}

// The mask is printed in decimal: 1 is the left channel of a stereo pair, 2 the right, 3 both. The
// largest distance shows as integer/float, and the side that doesn't apply stays 0 or 0.000000.
std::string Text(const SampleRun& r) {
  return std::string(r.kind == RunKind::Sound ? "overhang " : "difference ") + std::to_string(r.startFrame) + "-" +
         std::to_string(r.endFrame) + " mask " + std::to_string(r.channels) + " largest " +
         std::to_string(r.largest) + "/" + std::to_string(r.largestFloat) + (r.nonFinite ? " non-finite" : "");
}

// Strings rather than structures, so that a failed expectation prints the runs in readable form.
std::vector<std::string> Texts(const std::vector<SampleRun>& runs) {
  std::vector<std::string> texts;
  for (const SampleRun& r : runs) texts.push_back(Text(r));
  return texts;
}

// A change to the copy: `add` added to the sample of `frame` in `channel` (0-based).
struct Change {
  std::size_t frame;
  // Taken modulo the format's channel count when applied, so one case serves all formats: channel
  // 9 is 1 in stereo, 3 with six channels and 0 in mono.
  std::size_t channel;
  // Changes that fall on the same sample add up, as happens in mono when a case names two channels
  // for one frame.
  double add;
};

// Frames 0 and 1 to 1024 (the first block), 1025 to 2048, ... are read as the comparison reads
// them: the first frame that holds sound alone, then blocks of 1024, then a tail frame by frame.
struct DamageCase {
  // Ends up in the gtest name, so letters and digits only, and unique among the cases.
  const char* name;
  std::size_t frames = 5000;
  std::vector<Change> changes;
  std::size_t copyExtra = 0;    // frames of overhang behind the copy (noise, with silent stretches)
  std::size_t masterExtra = 0;  // the same behind the master
};

// Both ends are included: Burst(1020, 1030, 0) changes 11 frames.
std::vector<Change> Burst(std::size_t from, std::size_t to, std::size_t channel, double add = 1) {
  std::vector<Change> changes;
  for (std::size_t frame = from; frame <= to; ++frame) changes.push_back({frame, channel, add});
  return changes;
}

std::vector<Change> Join(std::vector<std::vector<Change>> parts) {
  std::vector<Change> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<DamageCase> DamageCases() {
  std::vector<Change> random;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300; ++i) {
    x = x * 1103515245u + 12345u;
    // Channels 0 to 7 and additions of 1 to 5. Frames may repeat or touch, which gives runs of
    // varying length and mask.
    random.push_back({(x >> 8) % 5000, (x >> 4) % 8, static_cast<double>((x >> 20) % 5 + 1)});
  }
  // With 5000 frames there is the first frame, four blocks up to frame 4096 and a tail of 903
  // frames. The case with 1 + 3 * 1024 frames ends exactly with a block and has no tail. In the
  // case with the copy's overhang, frame 2999 differs and frame 3000 sounds, so two runs of
  // different kind touch.
  return {
      {"Identical", 5000, {}},
      {"FirstFrameOnly", 5000, {{0, 0, 3}}},
      {"FirstFrameAndTheFirstBlockAfterIt", 5000, Burst(0, 3, 0)},
      {"BurstOverABlockBoundary", 5000, Burst(1020, 1030, 0, 7)},
      {"LastOfABlockAndFirstOfTheNext", 5000,
       Join({Burst(1024, 1025, 0), Burst(2048, 2048, 0), Burst(2050, 2050, 0)})},
      {"WholeBlockWithNeighbours", 5000, Join({Burst(1024, 2049, 0), Burst(1500, 1500, 1, 9)})},
      {"EverySampleOfABlockAndOneFrameEachSide", 5000, Join({Burst(1024, 2049, 0), Burst(1025, 2048, 1, 3)})},
      {"EverySampleOfTwoBlocksFromTheFirstFrame", 5000, Join({Burst(0, 2048, 0), Burst(0, 2048, 1, 5)})},
      {"EightFrameStepsInAndOut", 5000, Join({Burst(1030, 1037, 0), Burst(1039, 1055, 1), Burst(1057, 1057, 0)})},
      {"BurstAtTheEndInTheTail", 5000, Burst(4990, 4999, 0, 2)},
      {"BurstAtTheEndOfTheLastBlock", 1 + 3 * 1024, Burst(3060, 3072, 1, 2)},
      {"OneChannelOnly", 5000, Join({Burst(300, 310, 9), Burst(3000, 3100, 9, 4)})},
      {"RandomDamage", 5000, random},
      {"OverhangOfTheCopy", 3000, Burst(2999, 2999, 0), 2500},
      {"OverhangOfTheMaster", 3000, Burst(100, 120, 0), 0, 1500},
  };
}

// The overhang: noise with a silent stretch in the middle and frames of single sound.
Values Overhang(const SampleFormat& f, std::size_t frames, unsigned seed) {
  Values values = Noise(f, frames, seed);
  const auto channels = static_cast<std::size_t>(f.channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    // The silent stretch of 1098 frames is longer than a block of 1024, and every seventh frame
    // beyond it breaks the sound into short runs.
    const bool silent = (frame >= 2 && frame < 1100) || frame % 7 == 3;
    for (std::size_t c = 0; c < channels; ++c) {
      // -0.0 is as silent as +0.0 (and the same 0 in integers).
      if (silent || (frame % 5 == 1 && c > 0)) values[frame * channels + c] = frame % 2 == 0 ? 0.0 : -0.0;
    }
  }
  return values;
}

class RunsOfDamage : public ::testing::TestWithParam<std::tuple<SampleFormat, DamageCase>> {};

TEST_P(RunsOfDamage, AreTheStretchesOfDifferingFramesReadFrameByFrame) {
  const auto& [f, c] = GetParam();
  const auto channels = static_cast<std::size_t>(f.channels);
  Values master = Noise(f, c.frames, 1);
  Values copy = master;
  // Applied before the overhangs are appended, so damage lies in the compared part only. It never
  // silences a sample, which would otherwise shift the alignment that ExpectedRuns relies on.
  for (const Change& change : c.changes) copy[change.frame * channels + change.channel % channels] += change.add;
  const Values copyExtra = Overhang(f, c.copyExtra, 2);
  const Values masterExtra = Overhang(f, c.masterExtra, 3);
  copy.insert(copy.end(), copyExtra.begin(), copyExtra.end());
  master.insert(master.end(), masterExtra.begin(), masterExtra.end());

  const ComparisonResult result = Compare(f, master, copy);
  const std::vector<SampleRun> expected = ExpectedRuns(f, master, copy);
  EXPECT_TRUE(result.runsTracked);
  EXPECT_EQ(Texts(result.runs), Texts(expected));
  EXPECT_EQ(result.runCount, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(result.lastDifferenceFrame.has_value(), result.mismatches > 0);
  // Runs in the overhang don't count here: the last difference is the end of the last run of kind
  // Difference, and empty if there is none.
  std::optional<std::int64_t> last;
  for (const SampleRun& r : expected) {
    if (r.kind == RunKind::Difference) last = r.endFrame;
  }
  EXPECT_EQ(result.lastDifferenceFrame, last);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunsOfDamage,
                         ::testing::Combine(::testing::Values(kStereo16, kStereo24, kSix16, kMono8, kFloat32,
                                                              kFloat64Mono),
                                            ::testing::ValuesIn(DamageCases())),
                         [](const auto& testInfo) {
                           return Name(std::get<0>(testInfo.param)) + "_" + std::get<1>(testInfo.param).name;
                         });

// The reference above must itself be right: a few results spelled out.
TEST(Runs, BurstsAtBlockEdgesAndTheLastFrameAreOneRunEach) {
  Values master = Noise(kStereo16, 5000, 1);
  Values copy = master;
  // Index 2 * frame is the left sample, 2 * frame + 1 the right. The one step of 300 sits inside
  // the second block, so the run's largest must be carried over the boundary behind frame 1024.
  for (std::size_t frame = 1020; frame <= 1030; ++frame) copy[2 * frame] += frame == 1025 ? 300 : 1;
  copy[2 * 2048 + 1] += 2;  // the last frame of the second block
  copy[2 * 2049 + 1] += 2;  // the first of the third
  copy[2 * 4999] -= 5;      // the very last frame
  copy[2 * 4999 + 1] += 4;
  const ComparisonResult result = Compare(kStereo16, master, copy);
  EXPECT_EQ(Texts(result.runs), (std::vector<std::string>{"difference 1020-1030 mask 1 largest 300/0.000000",
                                                          "difference 2048-2049 mask 2 largest 2/0.000000",
                                                          "difference 4999-4999 mask 3 largest 5/0.000000"}));
  EXPECT_EQ(result.runCount, 3);
  EXPECT_EQ(result.lastDifferenceFrame, 4999);
}

TEST(Runs, OverhangIsNumberedPastTheMastersEndAndKeptApartFromADifferenceNextToIt) {
  Values master = Noise(kStereo16, 3000, 1);
  Values copy = master;
  copy[2 * 2999] += 1;  // the last compared frame
  // 1500 frames, silent but for the first and last. They are numbered on from the master's 3000
  // frames: 3000 and 3000 + 1499 = 4499.
  Values tail(2 * 1500, 0);
  tail[0] = 5;              // the first frame of the overhang, left
  tail[2 * 1499 + 1] = -9;  // its last, right
  copy.insert(copy.end(), tail.begin(), tail.end());
  const ComparisonResult result = Compare(kStereo16, master, copy);
  EXPECT_EQ(Texts(result.runs), (std::vector<std::string>{"difference 2999-2999 mask 1 largest 1/0.000000",
                                                          "overhang 3000-3000 mask 1 largest 5/0.000000",
                                                          "overhang 4499-4499 mask 2 largest 9/0.000000"}));
  EXPECT_EQ(result.lastDifferenceFrame, 2999);
  EXPECT_EQ(result.trailingNonZero, 2);
}

// Frames are those of the master's data, its skipped zeros included; the first non-zero frames
// are compared and their difference is a run like any other.
TEST(Runs, FirstNonZeroFramesAndMastersZerosInTheNumbering) {
  // Frame n of the music is frame 3 + n of the master and 5 + n of the copy, so aligned frame 10
  // is reported as 13.
  Values music = Noise(kStereo16, 2000, 4);
  Values master(2 * 3, 0);
  Values copy(2 * 5, 0);
  master.insert(master.end(), music.begin(), music.end());
  copy.insert(copy.end(), music.begin(), music.end());
  copy[2 * 5 + 1] += 1;     // the copy's first non-zero frame, right
  copy[2 * (5 + 1)] += 1;   // and the frame behind it, left
  copy[2 * (5 + 10)] += 1;  // aligned frame 10
  const ComparisonResult result = Compare(kStereo16, master, copy);
  EXPECT_EQ(Texts(result.runs), (std::vector<std::string>{"difference 3-4 mask 3 largest 1/0.000000",
                                                          "difference 13-13 mask 1 largest 1/0.000000"}));
  EXPECT_EQ(result.firstDifferenceFrame, 3);
  EXPECT_EQ(result.mismatches, 3);
}

TEST(Runs, FloatRunsTakeTheirLargestAsANumberAndFlagWhatIsNotFinite) {
  Values master = Noise(kFloat32, 3000, 1);
  Values copy = master;
  copy[2 * 100] += 0.25;
  copy[2 * 101 + 1] = std::numeric_limits<double>::quiet_NaN();
  // Negation makes the distance twice the sample's size.
  copy[2 * 2000] = -copy[2 * 2000];
  Values tail(2 * 10, 0);
  tail[2 * 2] = -0.0;                                          // silent
  tail[2 * 4 + 1] = std::numeric_limits<double>::quiet_NaN();  // sound
  copy.insert(copy.end(), tail.begin(), tail.end());
  const ComparisonResult result = Compare(kFloat32, master, copy);
  ASSERT_EQ(result.runs.size(), 3u);
  EXPECT_EQ(result.runs[0].startFrame, 100);
  EXPECT_EQ(result.runs[0].endFrame, 101);
  EXPECT_EQ(result.runs[0].channels, 3u);
  EXPECT_TRUE(result.runs[0].nonFinite);
  // The NaN in frame 101 belongs to the same run but leaves the 0.25 of frame 100 standing as the
  // largest.
  EXPECT_EQ(result.runs[0].largestFloat, 0.25);
  EXPECT_EQ(result.runs[1].largestFloat, 2 * std::fabs(static_cast<double>(static_cast<float>(master[2 * 2000]))));
  EXPECT_FALSE(result.runs[1].nonFinite);
  EXPECT_EQ(Text(result.runs[2]), "overhang 3004-3004 mask 2 largest 0/0.000000 non-finite");
  EXPECT_EQ(result.trailingNonZero, 1);
}

// A copy inverted by negation turns its silent lead-in and overhang into -0.0: still silence, so
// the pair is aligned as it stands and every sample of sound differs, bit for bit.
TEST(Runs, FloatSilenceIsValueZeroOfEitherSignAndNaNIsSound) {
  for (const SampleFormat& f : {kFloat32, kFloat64Mono}) {
    SCOPED_TRACE(Name(f));
    const auto channels = static_cast<std::size_t>(f.channels);
    Values master(channels * 300, 0.0);
    const Values music = Noise(f, 2000, 3);
    master.insert(master.end(), music.begin(), music.end());
    Values copy;
    for (const double v : master) copy.push_back(-v);
    copy.insert(copy.end(), channels * 50, -0.0);
    ComparisonResult result = Compare(f, master, copy);
    // If -0.0 counted as sound, the copy's lead-in would be 0 frames long and the music would be
    // compared out of step.
    EXPECT_EQ(result.leadingZeroFrames(1), 300);
    EXPECT_EQ(result.leadingZeroFrames(2), 300);
    EXPECT_EQ(result.framesCompared, 2000 - 1);  // behind the first frames, compared apart
    EXPECT_EQ(result.mismatches, static_cast<std::int64_t>(music.size()));
    EXPECT_EQ(result.trailingSamples, static_cast<std::int64_t>(channels * 50));
    EXPECT_EQ(result.trailingNonZero, 0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    Values nanBehind = copy;
    nanBehind.back() = nan;
    EXPECT_EQ(Compare(f, master, nanBehind).trailingNonZero, 1);
    Values nanInFront = copy;
    nanInFront[channels * 100] = nan;
    // A NaN in frame 100 is the copy's first sound, so only the 100 frames ahead of it are leading
    // silence.
    EXPECT_EQ(Compare(f, master, nanInFront).leadingZeroFrames(2), 100);
  }
}

TEST(Runs, EightBitOverhangCountsFromItsSilenceAt0x80) {
  Values master = Noise(kMono8, 1500, 1);
  Values copy = master;
  Values tail(40, 0);
  tail[20] = -1;   // byte 0x7F
  tail[21] = 127;  // byte 0xFF
  copy.insert(copy.end(), tail.begin(), tail.end());
  const ComparisonResult result = Compare(kMono8, master, copy);
  EXPECT_EQ(Texts(result.runs), (std::vector<std::string>{"overhang 1520-1521 mask 1 largest 127/0.000000"}));
  EXPECT_FALSE(result.lastDifferenceFrame.has_value());
}

// Every other frame differs: more runs than are kept. The count, the last difference and the
// overhang's runs behind them still come out whole.
TEST(Runs, BeyondTheCapOnlyTheFirstAreKeptAndAllAreCounted) {
  // An odd count: frames 1, 3, ... up to frames - 2 differ, which makes kRunsKept + 50 runs. The
  // last frame is equal.
  const std::size_t frames = 2 * kRunsKept + 101;
  Values master = Noise(kStereo16, frames, 1);
  Values copy = master;
  for (std::size_t frame = 1; frame < frames; frame += 2) copy[2 * frame + 1] += 1;
  Values tail(2 * 4, 0);
  tail[2 * 2] = 1;
  copy.insert(copy.end(), tail.begin(), tail.end());
  const ComparisonResult result = Compare(kStereo16, master, copy);
  ASSERT_EQ(result.runs.size(), kRunsKept);
  const auto differenceRuns = static_cast<std::int64_t>(frames / 2);
  EXPECT_EQ(result.runCount, differenceRuns + 1);
  EXPECT_EQ(Text(result.runs.front()), "difference 1-1 mask 2 largest 1/0.000000");
  // The runs kept are the first ones, and the k-th of them lies at frame 2k - 1.
  EXPECT_EQ(Text(result.runs.back()), "difference " + std::to_string(2 * kRunsKept - 1) + "-" +
                                          std::to_string(2 * kRunsKept - 1) + " mask 2 largest 1/0.000000");
  EXPECT_EQ(result.lastDifferenceFrame, static_cast<std::int64_t>(frames) - 2);
  EXPECT_EQ(result.mismatches, differenceRuns);
}

TEST(Runs, NotAskedForNothingIsKeptAndTheReportIsTheSame) {
  Values master = Noise(kStereo16, 3000, 1);
  Values copy = master;
  copy[2 * 1500] += 1;
  // Two frames of overhang, of which only the right sample of the first sounds: together with
  // frame 1500 that makes two runs.
  copy.insert(copy.end(), {0, 3, 0, 0});
  std::string withRuns;
  std::string without;
  const ComparisonResult asked = Compare(kStereo16, master, copy, true, &withRuns);
  const ComparisonResult notAsked = Compare(kStereo16, master, copy, false, &without);
  EXPECT_EQ(asked.runCount, 2);
  EXPECT_FALSE(notAsked.runsTracked);
  EXPECT_TRUE(notAsked.runs.empty());
  EXPECT_EQ(notAsked.runCount, 0);
  EXPECT_FALSE(notAsked.lastDifferenceFrame.has_value());
  // Tracking runs must leave the report text untouched, whether asked for or not.
  EXPECT_EQ(withRuns, without);
  EXPECT_EQ(asked.mismatches, notAsked.mismatches);
  EXPECT_EQ(asked.trailingNonZero, notAsked.trailingNonZero);
}

}  // namespace
}  // namespace velmaris
