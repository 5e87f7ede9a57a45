/*
 * Runs the command line tool on pairs of WAV files built here and checks how it lists runs, the
 * stretches of neighbouring frames that differ, in JSON and as text lines. A test writes its files
 * to a temporary folder of its own, starts the tool on them and compares exit status and output
 * with values worked out from the changed samples. In the output, frames count from 0, channels
 * count from 1, and the end frame belongs to the run.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;

// Samples are interleaved stereo, so frame 1025 on channel 1 (the right) is index 2051; at()
// throws on a frame past the end. The sum is narrowed back to 16 bits, so the expected differences
// hold only where sample plus delta stays in that range.
void Add(std::vector<std::int16_t>& samples, std::size_t frame, int channel, int delta) {
  auto& sample = samples.at(2 * frame + static_cast<std::size_t>(channel));
  sample = static_cast<std::int16_t>(sample + delta);
}

// Master: 5000 frames of noise. Copy: the same with a burst over the boundary of the first two
// blocks of the comparison (frame 0 alone, then 1 to 1024, 1025 to 2048), one right sample, the
// last frame changed, and 3 frames of overhang of which one holds sound.
struct DamagedPair {
  // Stands first because members are initialised in order of declaration and both paths come from
  // it.
  TempDir dir;
  std::string master = dir.File("master.wav");
  std::string copy = dir.File("copy.wav");

  explicit DamagedPair(std::int32_t rate = 44100) {
    const std::vector<std::int16_t> noise = NoiseSamples(5000, 3);
    std::vector<std::int16_t> changed = noise;
    // Eleven frames on both channels give 22 differing samples. The -213 sits in frame 1025, the
    // first after the block boundary, so one run with largest 213 comes out only if the two parts
    // are joined, the later maximum wins and the sign is dropped.
    for (std::size_t frame = 1020; frame <= 1030; ++frame) {
      Add(changed, frame, 0, 2);
      Add(changed, frame, 1, frame == 1025 ? -213 : 1);
    }
    Add(changed, 3000, 1, 9);
    Add(changed, 4999, 0, -1);
    WavBuilder m;
    m.Samples(noise);
    WavBuilder c;
    // These frames get the numbers 5000 to 5002. Only 5001 holds sound, on the right channel, so
    // the overhang run is that single frame and silent overhang is not listed.
    c.Samples(changed).Frames({{0, 0}, {0, -5}, {0, 0}});
    // Both headers get the same rate, so only samples differ; the byte rate must follow it, at 4
    // bytes per frame of 16-bit stereo.
    for (WavBuilder* b : {&m, &c}) {
      b->EditHeader().SamplesPerSec = rate;
      b->EditHeader().BytesPerSec = 4 * rate;
    }
    m.WriteTo(master);
    c.WriteTo(copy);
  }
};

json RunJson(const char* kind, std::int64_t start, std::int64_t end, double rate, std::vector<int> channels,
             const json& largest) {
  // The end time is that of the last frame itself, not of the one after it, so a run of one frame
  // starts and ends at the same second. Times are compared as exact doubles: the JSON must carry
  // enough digits to give the quotient back.
  return {{"kind", kind},
          {"start_frame", start},
          {"end_frame", end},
          {"start_seconds", static_cast<double>(start) / rate},
          {"end_seconds", static_cast<double>(end) / rate},
          {"channels", channels},
          {"largest_difference", largest}};
}

TEST(CliRuns, JsonListsEachRunWithItsFramesTimesChannelsAndLargest) {
  DamagedPair pair;
  const CliRun run = RunCli({"--json", pair.master, pair.copy});
  EXPECT_EQ(run.status, 1) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j.at("verdict"), "different");
  EXPECT_EQ(j.at("runs"), json::array({RunJson("difference", 1020, 1030, 44100, {1, 2}, 213),
                                       RunJson("difference", 3000, 3000, 44100, {2}, 9),
                                       RunJson("difference", 4999, 4999, 44100, {1}, 1),
                                       RunJson("overhang", 5001, 5001, 44100, {2}, 5)}));
  EXPECT_EQ(j.at("run_count"), 4);
  EXPECT_EQ(j.at("runs_truncated"), false);
  // Overhang does not count here: frame 5001 has a run, yet the last difference stays at 4999.
  EXPECT_EQ(j.at("last_difference_frame"), 4999);
  EXPECT_EQ(j.at("first_difference_frame"), 1020);
  // 11 frames on two channels, plus one sample each at 3000 and 4999; the -5 in the overhang is
  // left out.
  EXPECT_EQ(j.at("differing_samples"), 22 + 2);

  // --jsonl carries the same runs.
  const json line = json::parse(RunCli({"--jsonl", pair.master, pair.copy}).out);
  EXPECT_EQ(line.at("runs"), j.at("runs"));
}

// The lines follow the report, which stays what it is without --runs; CD positions only at
// 44100 Hz.
TEST(CliRuns, TextLinesFollowTheReport) {
  // Times are cut to microseconds, not rounded: 4999 / 48000 is 0.1041458 and prints as 0.104145.
  // The last CD field counts sectors of 588 frames (44100 / 75), also cut: 4999 / 588 is 8.5 and
  // gives 08.
  const struct {
    std::int32_t rate;
    std::vector<std::string> lines;
  } cases[] = {
      {44100,
       {"Difference at frames 1020-1030 (0:00:00.023129-0:00:00.023356, CD 00:00:01-00:00:01), channels 1 2, "
        "largest 213",
        "Difference at frames 3000-3000 (0:00:00.068027-0:00:00.068027, CD 00:00:05-00:00:05), channels 2, "
        "largest 9",
        "Difference at frames 4999-4999 (0:00:00.113356-0:00:00.113356, CD 00:00:08-00:00:08), channels 1, "
        "largest 1",
        "Overhang at frames 5001-5001 (0:00:00.113401-0:00:00.113401, CD 00:00:08-00:00:08), channels 2, largest "
        "5"}},
      {48000,
       {"Difference at frames 1020-1030 (0:00:00.021250-0:00:00.021458), channels 1 2, largest 213",
        "Difference at frames 3000-3000 (0:00:00.062500-0:00:00.062500), channels 2, largest 9",
        "Difference at frames 4999-4999 (0:00:00.104145-0:00:00.104145), channels 1, largest 1",
        "Overhang at frames 5001-5001 (0:00:00.104187-0:00:00.104187), channels 2, largest 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    DamagedPair pair(c.rate);
    const CliRun plain = RunCli({pair.master, pair.copy});
    const CliRun withRuns = RunCli({"--runs", pair.master, pair.copy});
    EXPECT_EQ(withRuns.status, 1);
    EXPECT_EQ(plain.status, 1);
    std::string expected = plain.out;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(withRuns.out, expected);
    EXPECT_EQ(withRuns.err, plain.err);
  }
}

TEST(CliRuns, IdenticalPairHasNoRunsAndNoLines) {
  TempDir dir;
  Noise(3000, 4).WriteTo(dir.File("a.wav"));
  Noise(3000, 4).WriteTo(dir.File("b.wav"));
  const CliRun run = RunCli({"--json", dir.File("a.wav"), dir.File("b.wav")});
  EXPECT_EQ(run.status, 0);
  const json j = json::parse(run.out);
  // An empty array says that the files were compared and no run was found; a pair that was not
  // compared has null instead.
  EXPECT_EQ(j.at("runs"), json::array());
  EXPECT_EQ(j.at("run_count"), 0);
  EXPECT_EQ(j.at("runs_truncated"), false);
  EXPECT_TRUE(j.at("last_difference_frame").is_null());
  const CliRun text = RunCli({"--runs", dir.File("a.wav"), dir.File("b.wav")});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, RunCli({dir.File("a.wav"), dir.File("b.wav")}).out);
}

TEST(CliRuns, NothingComparedHasNullRuns) {
  TempDir dir;
  Noise(100, 1).WriteTo(dir.File("a.wav"));
  const CliRun run = RunCli({"--json", dir.File("a.wav"), dir.File("missing.wav")});
  EXPECT_EQ(run.status, 2);
  const json j = json::parse(run.out);
  for (const char* key : {"runs", "run_count", "runs_truncated", "last_difference_frame"}) {
    EXPECT_TRUE(j.at(key).is_null()) << key;
  }
}

// Every other frame differs: 10,050 runs, of which the first 10,000 are kept and listed.
TEST(CliRuns, MoreRunsThanAreKeptAreCountedAndSaidSo) {
  TempDir dir;
  const std::size_t frames = 20101;
  const std::vector<std::int16_t> noise = NoiseSamples(frames, 5);
  std::vector<std::int16_t> changed = noise;
  // Odd frames 1 to 20099 change, which makes 10050. The equal frame between two of them ends the
  // run, so none merge; run number n is frame 2n - 1, and the 10000th is frame 19999.
  for (std::size_t frame = 1; frame < frames; frame += 2) Add(changed, frame, 1, 1);
  WavBuilder().Samples(noise).WriteTo(dir.File("m.wav"));
  WavBuilder().Samples(changed).WriteTo(dir.File("c.wav"));

  const CliRun run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 1);
  const json j = json::parse(run.out);
  EXPECT_EQ(j.at("verdict"), "different");
  ASSERT_EQ(j.at("runs").size(), 10000u);
  EXPECT_EQ(j.at("runs").back(), RunJson("difference", 19999, 19999, 44100, {2}, 1));
  EXPECT_EQ(j.at("run_count"), 10050);
  EXPECT_EQ(j.at("runs_truncated"), true);
  EXPECT_EQ(j.at("last_difference_frame"), 20099);
  EXPECT_EQ(j.at("differing_samples"), 10050);

  const CliRun text = RunCli({"--runs", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(text.status, 1);
  const std::string tail =
      "Difference at frames 19999-19999 (0:00:00.453492-0:00:00.453492, CD 00:00:34-00:00:34), "
      "channels 2, largest 1\nOnly the first 10000 of 10050 runs are listed\n";
  // Guards the subtraction below, which would wrap around on output shorter than the tail.
  ASSERT_GE(text.out.size(), tail.size());
  EXPECT_EQ(text.out.substr(text.out.size() - tail.size()), tail);
  const std::string report = RunCli({dir.File("m.wav"), dir.File("c.wav")}).out;
  EXPECT_EQ(text.out.rfind(report, 0), 0u);
  EXPECT_EQ(std::count(text.out.begin() + static_cast<std::ptrdiff_t>(report.size()), text.out.end(), '\n'),
            10001);
}

// A 32-bit float stereo file, plain format chunk (tag 3).
std::vector<std::uint8_t> FloatWav(const std::vector<float>& samples) {
  std::vector<std::uint8_t> bytes;
  const auto put32 = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto put16 = [&bytes](std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto tag = [&bytes](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  const auto dataBytes = static_cast<std::uint32_t>(4 * samples.size());
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk with its
  // header and 8 for the data header make 36.
  tag("RIFF"), put32(36 + dataBytes), tag("WAVE");
  tag("fmt "), put32(16), put16(3), put16(2), put32(44100), put32(44100 * 8), put16(8), put16(32);
  tag("data"), put32(dataBytes);
  for (const float s : samples) put32(std::bit_cast<std::uint32_t>(s));
  return bytes;
}

TEST(CliRuns, FloatLargestIsANumber) {
  TempDir dir;
  std::vector<float> master;
  // Multiples of 1/128 and the two deltas below are exact in binary, so the largest difference is
  // exactly 0.5 and needs no tolerance.
  for (int i = 0; i < 2 * 2000; ++i) master.push_back(static_cast<float>(i % 97 + 1) / 128);
  std::vector<float> copy = master;
  // Left of frame 700 and right of 701: neighbouring frames join into one run even where their
  // channels do not overlap, and the run names both.
  copy[2 * 700] += 0.25f;
  copy[2 * 701 + 1] -= 0.5f;
  WriteBytes(dir.File("m.wav"), FloatWav(master));
  WriteBytes(dir.File("c.wav"), FloatWav(copy));
  const CliRun run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(json::parse(run.out).at("runs"), json::array({RunJson("difference", 700, 701, 44100, {1, 2}, 0.5)}));
  const CliRun text = RunCli({"--runs", dir.File("m.wav"), dir.File("c.wav")});
  const std::string line =
      "Difference at frames 700-701 (0:00:00.015873-0:00:00.015895, CD 00:00:01-00:00:01), channels 1 2, "
      "largest 0.5\n";
  ASSERT_GE(text.out.size(), line.size());
  EXPECT_EQ(text.out.substr(text.out.size() - line.size()), line);
}

}  // namespace
}  // namespace velmaris::testing
