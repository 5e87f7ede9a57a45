// Files of differing bit depths, integer or float, compared by value: equal values are
// identical, and what differs counts in steps of the coarser integer format.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;
using Values = std::vector<double>;

constexpr std::size_t kFrames = 3000;

const SampleFormat kU8 = MakeFormat(SampleType::UInt8, 8, 2);
const SampleFormat kI16 = MakeFormat(SampleType::Int, 16, 2);
const SampleFormat kI24 = MakeFormat(SampleType::Int, 24, 2);
const SampleFormat kI32 = MakeFormat(SampleType::Int, 32, 2);
const SampleFormat kF32 = MakeFormat(SampleType::Float, 32, 2);
const SampleFormat kF64 = MakeFormat(SampleType::Float, 64, 2);

bool IsFloat(const SampleFormat& format) { return format.type == SampleType::Float; }

// Integer values of the format's own steps: a silent lead-in, both extremes, then noise. For
// float, values that float 32 holds exactly.
Values MasterValues(const SampleFormat& format) {
  const int bits = IsFloat(format) ? 24 : format.containerBits;
  const double top = std::ldexp(1.0, bits - 1);
  Values values(kFrames * 2, 0.0);
  unsigned x = 12345;
  for (std::size_t i = 20; i < values.size(); ++i) {
    x = x * 1103515245u + 12345u;
    values[i] = std::fmod(static_cast<double>(x >> 4), 2 * top) - top;
  }
  values[40] = -top;
  values[41] = top - 1;
  if (IsFloat(format)) {
    for (double& v : values) v /= top;
  }
  return values;
}

// The master's values as a file of `copy` holds them: integers shifted up, s / 2^(n-1) as float.
Values AsCopy(const SampleFormat& master, const SampleFormat& copy, Values values) {
  if (IsFloat(master)) return values;
  const int masterBits = master.containerBits;
  for (double& v : values)
    v = IsFloat(copy) ? std::ldexp(v, 1 - masterBits) : std::ldexp(v, copy.containerBits - masterBits);
  return values;
}

// The next value up that the format holds.
double NextUp(const SampleFormat& format, double value) {
  if (!IsFloat(format)) return value + 1;
  if (format.containerBits == 32) return std::nextafter(static_cast<float>(value), 2.0f);
  return std::nextafter(value, 2.0);
}

std::string Name(const SampleFormat& format, const char* role) {
  return std::to_string(format.containerBits) + "-bit " + (IsFloat(format) ? "float " : "") + role;
}

struct Pair {
  CliRun run;
  json j;
};

Pair JsonRun(std::vector<std::string> args) {
  args.insert(args.begin(), "--json");
  Pair pair;
  pair.run = RunCli(args);
  pair.j = json::parse(pair.run.out);
  return pair;
}

struct ByValueCase {
  SampleFormat coarse;
  SampleFormat fine;
};

class ByValue : public ::testing::TestWithParam<ByValueCase> {};

// Both ways round: the master may be the finer file too.
TEST_P(ByValue, EqualValuesAreIdenticalAndOneFinerStepDiffers) {
  const ByValueCase c = GetParam();
  for (const bool coarseMaster : {true, false}) {
    SCOPED_TRACE(coarseMaster ? "coarse master" : "fine master");
    const SampleFormat& master = coarseMaster ? c.coarse : c.fine;
    const SampleFormat& copy = coarseMaster ? c.fine : c.coarse;
    const Values coarseValues = MasterValues(c.coarse);
    Values fineValues = AsCopy(c.coarse, c.fine, coarseValues);
    TempDir dir;
    WriteBytes(dir.File("m.wav"), FormatWav(master, coarseMaster ? coarseValues : fineValues));
    WriteBytes(dir.File("c.wav"), FormatWav(copy, coarseMaster ? fineValues : coarseValues));
    const Pair same = JsonRun({dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(same.run.status, 0) << same.run.err;
    EXPECT_EQ(same.j.at("verdict"), "identical");
    EXPECT_EQ(same.j.at("compared_by_value"), true);
    EXPECT_EQ(same.j.at("samples_compared"), kFrames * 2 - 20);
    EXPECT_EQ(same.run.err,
              "velmaris-cli: compared by value: " + Name(master, "master") + ", " + Name(copy, "copy") + "\n");

    // The smallest step of the finer file: a difference the coarser format cannot hold still
    // differs, counted as one step of the coarser format.
    fineValues[1001] = NextUp(c.fine, fineValues[1001]);
    WriteBytes(dir.File(coarseMaster ? "c.wav" : "m.wav"), FormatWav(c.fine, fineValues));
    const Pair changed = JsonRun({dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(changed.run.status, 1) << changed.run.err;
    EXPECT_EQ(changed.j.at("differing_samples"), 1);
    EXPECT_EQ(changed.j.at("differing_samples_right"), 1);
    if (IsFloat(c.coarse)) {
      EXPECT_GT(changed.j.at("largest_difference").get<double>(), 0);  // two float files: as a value
      EXPECT_LT(changed.j.at("largest_difference").get<double>(), 1e-6);
    } else {
      EXPECT_EQ(changed.j.at("largest_difference"), 1);
    }
    EXPECT_EQ(changed.j.at("first_difference_frame"), 500);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ByValue,
                         ::testing::Values(ByValueCase{kI16, kI24}, ByValueCase{kI16, kI32},
                                           ByValueCase{kI16, kF32}, ByValueCase{kI24, kF32},
                                           ByValueCase{kI24, kF64}, ByValueCase{kU8, kI16},
                                           ByValueCase{kF32, kF64}));

// Dither in the bits the 16-bit master lacks: each such sample differs, and the largest
// difference, the runs and the residual are all in 16-bit terms.
TEST(CliByValue, DitheredLowBitsDifferInStepsOfTheCoarserFormat) {
  const Values master = MasterValues(kI16);
  Values copy = AsCopy(kI16, kI24, master);
  copy[200] += 1;            // frame 100, left: 1/256 of a 16-bit step
  copy[601] += 3 * 256 + 5;  // frame 300, right: more than 3 steps, so 4
  copy[603] -= 128;          // frame 301, right: half a step
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(kI16, master));
  WriteBytes(dir.File("c.wav"), FormatWav(kI24, copy));
  const Pair pair = JsonRun({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(pair.run.status, 1);
  EXPECT_EQ(pair.j.at("compared_by_value"), true);
  EXPECT_EQ(pair.j.at("differing_samples"), 3);
  EXPECT_EQ(pair.j.at("largest_difference"), 4);
  const json& runs = pair.j.at("runs");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].at("start_frame"), 100);
  EXPECT_EQ(runs[0].at("largest_difference"), 1);
  EXPECT_EQ(runs[1].at("start_frame"), 300);
  EXPECT_EQ(runs[1].at("end_frame"), 301);
  EXPECT_EQ(runs[1].at("largest_difference"), 4);
  // The residual's peak is 773/256 steps of 16-bit full scale, whichever file is the finer.
  EXPECT_NEAR(pair.j.at("residual").at("all").at("peak_dbfs").get<double>(),
              20 * std::log10((3 * 256 + 5) / 256.0 / 32768.0), 1e-9);

  const CliRun text = RunCli({"--runs", "--residual", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_NE(text.out.find("Residual of channel 2: peak -80.71 dBFS"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Difference at frames 300-301 ("), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("channels 2, largest 4\n"), std::string::npos) << text.out;
}

// Each file's leading silence is skipped by its own rule: 0x80 in 8-bit unsigned, 0 in 16-bit.
TEST(CliByValue, LeadingSilenceSkippedInEachFormat) {
  const Values master = MasterValues(kU8);
  Values copy(8, 0.0);
  const Values shifted = AsCopy(kU8, kI16, master);
  copy.insert(copy.end(), shifted.begin(), shifted.end());
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(kU8, master));
  WriteBytes(dir.File("c.wav"), FormatWav(kI16, copy));
  const Pair pair = JsonRun({"--quiet", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(pair.j.at("verdict"), "identical") << pair.run.err;
  EXPECT_EQ(pair.j.at("master").at("leading_zero_frames"), 10);
  EXPECT_EQ(pair.j.at("copy").at("leading_zero_frames"), 14);
}

// A tolerance counts in the same steps: a float copy 2.5 steps of its 16-bit master away, and a
// 24-bit copy 773/256 steps away, are 3 and 4 steps off.
TEST(CliByValue, ToleranceInStepsOfTheCoarserFormat) {
  const Values master = MasterValues(kI16);
  Values asFloat = AsCopy(kI16, kF32, master);
  asFloat[1001] += 2.5 / 32768;
  Values as24 = AsCopy(kI16, kI24, master);
  as24[601] += 3 * 256 + 5;
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(kI16, master));
  WriteBytes(dir.File("f.wav"), FormatWav(kF32, asFloat));
  WriteBytes(dir.File("i.wav"), FormatWav(kI24, as24));
  for (const auto& [copy, steps] : {std::pair<std::string, int>{"f.wav", 3}, {"i.wav", 4}}) {
    SCOPED_TRACE(copy);
    const std::string under = std::to_string(steps - 1);
    const Pair outside = JsonRun({"--tolerance", under, dir.File("m.wav"), dir.File(copy)});
    EXPECT_EQ(outside.run.status, 1);
    EXPECT_EQ(outside.j.at("largest_difference"), steps);
    EXPECT_EQ(outside.j.at("tolerance").at("largest_difference").at("value"), steps);
    const Pair within = JsonRun({"--tolerance", std::to_string(steps), dir.File("m.wav"), dir.File(copy)});
    EXPECT_EQ(within.run.status, 0);
    EXPECT_EQ(within.j.at("verdict"), "within_tolerance");
  }
}

// The search reads both files converted: the copy's values at an offset are found.
TEST(CliByValue, SuggestedOffsetFoundAcrossFormats) {
  const Values master = MasterValues(kI16);
  // 37 frames of sound in front of the master's values.
  Values copy(2 * 37, std::ldexp(1000.0, -15));
  const Values shifted = AsCopy(kI16, kF32, master);
  copy.insert(copy.end(), shifted.begin(), shifted.end());
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(kI16, master));
  WriteBytes(dir.File("c.wav"), FormatWav(kF32, copy));
  const Pair pair = JsonRun({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(pair.j.at("verdict"), "different");
  EXPECT_EQ(pair.j.at("suggested_offset_frames"), 37);
}

TEST(CliByValue, StrictAndDifferingRatesRefuse) {
  const Values master = MasterValues(kI16);
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(kI16, master));
  WriteBytes(dir.File("c.wav"), FormatWav(kI24, AsCopy(kI16, kI24, master)));
  SampleFormat other = kI24;
  other.sampleRate = 48000;
  WriteBytes(dir.File("r.wav"), FormatWav(other, AsCopy(kI16, kI24, master)));

  const Pair strict = JsonRun({"--strict", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(strict.run.status, 2);
  EXPECT_EQ(strict.j.at("compared_by_value"), nullptr);
  EXPECT_EQ(strict.run.err,
            "velmaris-cli: " + dir.File("m.wav") + " and " + dir.File("c.wav") +
                ": not comparable (16-bit integer stereo 44100 Hz / 24-bit integer stereo 44100 Hz)\n");

  const Pair rate = JsonRun({dir.File("m.wav"), dir.File("r.wav")});
  EXPECT_EQ(rate.run.status, 2);
  EXPECT_EQ(rate.run.err,
            "velmaris-cli: " + dir.File("m.wav") + " and " + dir.File("r.wav") +
                ": not comparable (16-bit integer stereo 44100 Hz / 24-bit integer stereo 48000 Hz)\n");

  const Pair same = JsonRun({dir.File("c.wav"), dir.File("c.wav")});
  EXPECT_EQ(same.j.at("compared_by_value"), false);
  EXPECT_EQ(same.run.err,
            "velmaris-cli: " + dir.File("c.wav") + " and " + dir.File("c.wav") + " are the same file\n");
}

// Copies that sox writes: the master's values, at more bits or as float.
TEST(CliByValue, SoxCopiesAreIdentical) {
  VELMARIS_REQUIRE_TOOL("sox");
  TempDir dir;
  WriteBytes(dir.File("m.wav"), FormatWav(kI16, MasterValues(kI16)));
  const std::vector<std::pair<std::vector<std::string>, std::string>> copies = {
      {{"-b", "24"}, "24-bit copy"},
      {{"-b", "32"}, "32-bit copy"},
      {{"-e", "floating-point"}, "32-bit float copy"},
      {{"-e", "floating-point", "-b", "64"}, "64-bit float copy"}};
  for (const auto& [options, name] : copies) {
    SCOPED_TRACE(name);
    std::vector<std::string> sox = {"sox", dir.File("m.wav")};
    sox.insert(sox.end(), options.begin(), options.end());
    sox.push_back(dir.File("c.wav"));
    ASSERT_TRUE(RunTool(sox));
    const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "velmaris-cli: compared by value: 16-bit master, " + name + "\n");
  }
}

}  // namespace
}  // namespace velmaris::testing
