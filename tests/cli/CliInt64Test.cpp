// 64-bit integer PCM, as SciPy writes it: read exactly, every sample bit for bit, where a double
// holds only 53 of its bits. Each test's fixture is written in code.

#include <gtest/gtest.h>

#include <sndfile.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;
using namespace bytes;

constexpr int kChannels = 3;
constexpr std::size_t kFrames = 1000;
constexpr std::int64_t kHigh = std::int64_t{1} << 62;  // where a step is far below a double's

// The header comes to 44 bytes: 12 for the RIFF form, 24 for the fmt chunk and 8 in front of the
// data. The digest test cuts the payload out by that size. Three channels of 8 bytes make a frame
// of 24, so 1000 frames hold 24000 bytes.
Bytes Int64Wav(const std::vector<std::int64_t>& samples) {
  Bytes data;
  for (const std::int64_t s : samples) data = data + U64(static_cast<std::uint64_t>(s));
  const std::uint32_t align = kChannels * 8;
  return Riff(Chunk("fmt ", U16(1) + U16(kChannels) + U32(8000) + U32(8000 * align) + U16(align) + U16(64)) +
              Chunk("data", data));
}

// Values all over the 64-bit range, most of them beyond what a double holds exactly.
std::vector<std::int64_t> Samples() {
  std::vector<std::int64_t> samples(kFrames * kChannels);
  // Unsigned arithmetic wraps modulo 2^64, so the sequence is well defined and comes out the same
  // at each call.
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::int64_t& s : samples) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    s = static_cast<std::int64_t>(x);
  }
  // Two generated values are overwritten: index 1501 is frame 500, second channel, and index 30 is
  // frame 10, first channel. Tests below change these same places, so the indices must stay in
  // step with theirs.
  samples[500 * kChannels + 1] = kHigh;
  samples[10 * kChannels] = std::numeric_limits<std::int64_t>::min();
  return samples;
}

// A wrong status is a non-fatal failure, so the output is still parsed; text that is not one JSON
// document makes parse throw, which also fails the test.
json RunJson(const std::vector<std::string>& args, int status) {
  const CliRun run = RunCli(args);
  EXPECT_EQ(run.status, status) << run.err;
  return json::parse(run.out);
}

TEST(CliInt64, AnEqualCopyIsIdenticalAndItsDigestIsOfThePayload) {
  TempDir dir;
  const std::vector<std::int64_t> samples = Samples();
  const Bytes wav = Int64Wav(samples);
  WriteBytes(dir.File("m.wav"), wav);
  WriteBytes(dir.File("c.wav"), wav);
  const json j = RunJson({"--json", "--md5", "--residual", dir.File("m.wav"), dir.File("c.wav")}, 0);
  EXPECT_EQ(j.at("verdict"), "identical");
  EXPECT_EQ(j.at("copy").at("bits_per_sample"), 64);
  EXPECT_EQ(j.at("samples_compared"), kFrames * kChannels);
  EXPECT_EQ(j.at("residual").at("exact"), true);
  // Skips the 44 header bytes, leaving just the samples for md5sum to hash.
  WriteBytes(dir.File("payload.bin"), Bytes(wav.begin() + 44, wav.end()));
  const std::optional<std::string> md5 = ToolOutput({"md5sum", dir.File("payload.bin")});
  ASSERT_TRUE(md5);
  EXPECT_EQ(j.at("copy").at("audio_md5"), md5->substr(0, 32));
}

TEST(CliInt64, OneStepAtTheTopOfTheRangeIsFoundWithItsLevelAndDifferenceFile) {
  TempDir dir;
  std::vector<std::int64_t> samples = Samples();
  WriteBytes(dir.File("m.wav"), Int64Wav(samples));
  samples[500 * kChannels + 1] += 1;  // a double of 2^62 does not change
  WriteBytes(dir.File("c.wav"), Int64Wav(samples));
  const json j =
      RunJson({"--json", "--residual", "--delta", dir.File("d.wav"), dir.File("m.wav"), dir.File("c.wav")}, 1);
  EXPECT_EQ(j.at("differing_samples_per_channel"), json::array({0, 1, 0}));
  EXPECT_EQ(j.at("first_difference_frame"), 500);
  EXPECT_EQ(j.at("largest_difference"), 1);
  EXPECT_EQ(j.at("residual").at("exact"), false);
  // Full scale is 2^63, so one step is 2^-63 of it, about -379.3 dBFS.
  EXPECT_NEAR(j.at("residual").at("channels").at(1).at("peak_dbfs").get<double>(),
              20 * std::log10(std::ldexp(1.0, -63)), 1e-9);

  SF_INFO info{};
  SNDFILE* delta = sf_open(dir.File("d.wav").c_str(), SFM_READ, &info);
  ASSERT_TRUE(delta);
  std::vector<double> values(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_double(delta, values.data(), info.frames);
  sf_close(delta);
  ASSERT_EQ(values.size(), kFrames * kChannels);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Index 1501 alone holds the step. As a power of two, 2^-63 is exact in a double, so no
    // tolerance is needed.
    EXPECT_EQ(values[i], i == 500 * kChannels + 1 ? std::ldexp(1.0, -63) : 0.0) << i;
  }
}

TEST(CliInt64, TheLargestDifferenceStopsAtTheLargestCount) {
  TempDir dir;
  std::vector<std::int64_t> samples = Samples();
  WriteBytes(dir.File("m.wav"), Int64Wav(samples));
  samples[10 * kChannels] = std::numeric_limits<std::int64_t>::max();  // 2^64 - 1 steps from the master's
  WriteBytes(dir.File("c.wav"), Int64Wav(samples));
  const json j = RunJson({"--json", "--explain", dir.File("m.wav"), dir.File("c.wav")}, 1);
  EXPECT_EQ(j.at("differing_samples_per_channel"), json::array({1, 0, 0}));
  // The distance from -2^63 to 2^63 - 1 does not fit a signed 64-bit count, so 2^63 - 1 is
  // expected instead of a wrapped value.
  EXPECT_EQ(j.at("largest_difference"), std::numeric_limits<std::int64_t>::max());
}

// A 16-bit master against a 64-bit copy of the same values: compared by value, in 16-bit steps.
TEST(CliInt64, ComparedByValueWithA16BitMaster) {
  TempDir dir;
  SampleFormat f16 = MakeFormat(SampleType::Int, 16, kChannels);
  f16.sampleRate = 8000;
  std::vector<double> values;
  std::vector<std::int64_t> wide;
  for (std::size_t i = 0; i < kFrames * kChannels; ++i) {
    // The remainder runs from 0 to 59999, so v stays within -30000 to 29999 and fits 16 bits. For
    // i = 1 it is 7919 - 30000 = -22081.
    const auto v = static_cast<std::int64_t>(i * 7919 % 60000) - 30000;
    values.push_back(static_cast<double>(v));
    // Scaling by 2^48 puts the 16-bit value in the top bits: -30000 becomes about -8.44e18, still
    // inside the 64-bit range.
    wide.push_back(v * 65536 * 65536 * 65536);
  }
  WriteBytes(dir.File("m.wav"), FormatWav(f16, values));
  WriteBytes(dir.File("c.wav"), Int64Wav(wide));
  json j = RunJson({"--json", dir.File("m.wav"), dir.File("c.wav")}, 0);
  EXPECT_EQ(j.at("compared_by_value"), true);

  wide[700 * kChannels + 2] += std::int64_t{1} << 48;  // one 16-bit step
  WriteBytes(dir.File("c.wav"), Int64Wav(wide));
  j = RunJson({"--json", dir.File("m.wav"), dir.File("c.wav")}, 1);
  EXPECT_EQ(j.at("differing_samples_per_channel"), json::array({0, 0, 1}));
  EXPECT_EQ(j.at("first_difference_frame"), 700);
  // The change of 2^48 counts as 1, in units of the master's 16 bits.
  EXPECT_EQ(j.at("largest_difference"), 1);
}

}  // namespace
}  // namespace velmaris::testing
