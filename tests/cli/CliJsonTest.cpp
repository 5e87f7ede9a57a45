/*
 * Runs the command-line tool with --json on pairs of WAV files and checks the object it prints, in
 * most tests along with the exit status: 0 for identical, 1 for different, 2 for not compared.
 * Each test first writes its files into a temporary directory, then passes their paths to the tool
 * and parses standard output. The noise depends only on its arguments, so equal arguments give
 * equal samples, and differences come from deliberate edits to samples or header fields.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;

// Master: 3 zero frames, then 2000 frames of noise. Copy: 1 zero frame, the same noise with two
// samples changed (frame 4 left by -1000, frame 10 right by +3), 5 more frames holding 3
// non-zero samples, and a RiffSize one too large.
struct DifferingPair {
  // Must stay the first member: members are initialised in the order they are declared, and both
  // paths are built from dir.
  TempDir dir;
  std::string master = dir.File("master.wav");
  std::string copy = dir.File("copy.wav");

  DifferingPair() {
    const std::vector<std::int16_t> noise = NoiseSamples(2000, 9);
    WavBuilder m;
    m.ZeroFrames(3).Samples(noise);
    m.WriteTo(master);
    std::vector<std::int16_t> changed = noise;
    // Index 8 is the left sample of noise frame 4. The expected largest difference of 1000 needs a
    // noise value of at least -31768 here; below that the cast wraps and the difference becomes
    // 64536.
    changed[2 * 4] = static_cast<std::int16_t>(changed[2 * 4] - 1000);
    changed[2 * 10 + 1] = static_cast<std::int16_t>(changed[2 * 10 + 1] + 3);
    WavBuilder c;
    c.ZeroFrames(1).Samples(changed).Frames({{0, 5}, {0, 0}, {7, -7}, {0, 0}, {0, 0}});
    // The copy has 1 + 2000 + 5 = 2006 frames, so its correct RIFF size is 36 + 2006 * 4 = 8060.
    // The header error quotes the stored 8061.
    c.EditHeader().RiffSize += 1;
    c.WriteTo(copy);
  }
};

TEST(CliJson, ADifferingPairsObjectHoldsEveryFigureAndTheWarningGoesToStderr) {
  DifferingPair pair;
  const CliRun run = RunCli({"--json", pair.master, pair.copy});
  EXPECT_EQ(run.status, 1);
  const json j = json::parse(run.out);

  EXPECT_EQ(j.at("verdict"), "different");
  EXPECT_EQ(j.at("problems"), json::array());
  // Sizes are the 44-byte header plus 4 bytes a frame: 8056 for the master and 8068 for the copy.
  const struct {
    const char* key;
    std::string path;
    std::int64_t size, frames, leadingZeros;
  } files[] = {{"master", pair.master, 44 + 2003 * 4, 2003, 3}, {"copy", pair.copy, 44 + 2006 * 4, 2006, 1}};
  for (const auto& f : files) {
    const json& file = j.at(f.key);
    SCOPED_TRACE(f.key);
    EXPECT_EQ(file.at("path"), f.path);
    EXPECT_EQ(file.at("size_bytes"), f.size);
    EXPECT_EQ(file.at("channels"), 2);
    EXPECT_EQ(file.at("bits_per_sample"), 16);
    EXPECT_EQ(file.at("sample_rate"), 44100);
    EXPECT_EQ(file.at("sample_frames"), f.frames);
    EXPECT_DOUBLE_EQ(file.at("duration_seconds").get<double>(), static_cast<double>(f.frames) / 44100.0);
    EXPECT_EQ(file.at("leading_zero_frames"), f.leadingZeros);
    EXPECT_TRUE(file.at("problem").is_null());
  }
  EXPECT_EQ(
      j.at("header_errors"),
      json::parse(
          R"([{"file": 2, "check": 2, "name": "file_length", "text": " (file length): ", "value": "8061"}])"));
  EXPECT_EQ(j.at("comparable"), true);
  EXPECT_EQ(j.at("cancelled"), false);
  // The first non-zero frame pair counts as compared, unlike the report's "3998 samples compared."
  EXPECT_EQ(j.at("samples_compared"), 2 * 2000);
  EXPECT_EQ(j.at("differing_samples"), 2);
  EXPECT_DOUBLE_EQ(j.at("differing_ratio").get<double>(), 2.0 / 2 / 2000);
  EXPECT_EQ(j.at("differing_samples_left"), 1);
  EXPECT_EQ(j.at("differing_samples_right"), 1);
  EXPECT_EQ(j.at("largest_difference"), 1000);
  // Frames are counted in the master, with its 3 leading zero frames: noise frame 4 is frame 7
  // there, but frame 5 in the copy.
  EXPECT_EQ(j.at("first_difference_frame"), 3 + 4);
  EXPECT_EQ(j.at("longer_file"), 2);
  // Once the leading zeros are skipped, the copy has 2005 frames against 2000, and the 5 left over
  // hold 10 samples.
  EXPECT_EQ(j.at("trailing_samples"), 10);
  EXPECT_EQ(j.at("trailing_non_zero_samples"), 3);
  EXPECT_EQ(j.at("seconds"), 0.0);
  // The frame-count question still goes to standard error; the report does not go anywhere.
  EXPECT_EQ(run.err.rfind("Warning: The number of samples of both files are not identical! ", 0), 0u) << run.err;
  EXPECT_EQ(run.out.find("Filename1"), std::string::npos);
}

// A copy that differs in every sample: the first non-zero frame pair differs too, and counts as
// compared in JSON, so that no figure claims more differing samples than were compared.
TEST(CliJson, EverySampleDifferingIsNeverMoreThanWasCompared) {
  TempDir dir;
  std::vector<std::int16_t> master = NoiseSamples(1000, 7);
  std::vector<std::int16_t> copy = master;
  for (std::int16_t& sample : master) sample = static_cast<std::int16_t>(sample | 1);
  // Setting the lowest bit keeps every sample non-zero, so neither file has a silent lead-in.
  // Flipping the next bit makes each pair differ by exactly 2 without overflow: a noise value of 4
  // gives 5 in the master and 7 in the copy.
  for (std::int16_t& sample : copy) sample = static_cast<std::int16_t>((sample | 1) ^ 2);
  WavBuilder().Samples(master).WriteTo(dir.File("m.wav"));
  WavBuilder().Samples(copy).WriteTo(dir.File("c.wav"));
  // With sound in the very first frame, both alignments start at frame 0 and must give the same
  // figures.
  for (const char* align : {"first-nonzero", "none"}) {
    const CliRun run = RunCli({"--json", "--align", align, dir.File("m.wav"), dir.File("c.wav")});
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("samples_compared"), 2000) << align;
    EXPECT_EQ(j.at("differing_samples"), 2000) << align;
    EXPECT_EQ(j.at("differing_ratio"), 1.0) << align;
  }
  // The report keeps its own count, without the first pair.
  EXPECT_NE(RunCli({dir.File("m.wav"), dir.File("c.wav")}).out.find("\n1998 samples compared.\n"),
            std::string::npos);
}

TEST(CliJson, IdenticalPairHasNoFirstDifference) {
  TempDir dir;
  Noise(1500, 4).WriteTo(dir.File("a.wav"));
  Noise(1500, 4).WriteTo(dir.File("b.wav"));
  const CliRun run = RunCli({"--json", dir.File("a.wav"), dir.File("b.wav")});
  EXPECT_EQ(run.status, 0);
  const json j = json::parse(run.out);
  EXPECT_EQ(j.at("verdict"), "identical");
  EXPECT_EQ(j.at("samples_compared"), 2 * 1500);
  EXPECT_EQ(j.at("differing_samples"), 0);
  EXPECT_EQ(j.at("differing_ratio"), 0.0);
  EXPECT_EQ(j.at("largest_difference"), 0);
  // Null rather than 0, because 0 is a valid frame number; the counts above are real zeros, since
  // a comparison did take place.
  EXPECT_TRUE(j.at("first_difference_frame").is_null());
  EXPECT_EQ(j.at("header_errors"), json::array());
}

TEST(CliJson, PairNotComparedHasNullFigures) {
  TempDir dir;
  WavBuilder mono = Noise(100, 4);
  // Only the header changes, not the data. BlockAlign goes down with the channel count, since one
  // 16-bit channel takes 2 bytes a frame.
  mono.EditHeader().ChannelCount = 1;
  mono.EditHeader().BlockAlign = 2;
  mono.WriteTo(dir.File("mono.wav"));
  WriteBytes(dir.File("empty.wav"), {});
  struct Case {
    std::string copy;
    bool opened;
  } cases[] = {{dir.File("mono.wav"), true}, {dir.File("empty.wav"), false}, {dir.File("gone.wav"), false}};
  Noise(100, 4).WriteTo(dir.File("master.wav"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy);
    const CliRun run = RunCli({"--json", dir.File("master.wav"), c.copy});
    EXPECT_EQ(run.status, 2);
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("verdict"), "not compared");
    EXPECT_EQ(j.at("comparable"), false);
    // Fatal on purpose: the next check reads problems[0], which must exist.
    ASSERT_EQ(j.at("problems").size(), 1u);
    EXPECT_NE(run.err.find("velmaris-cli: " + j.at("problems")[0].get<std::string>() + "\n"), std::string::npos)
        << run.err;
    for (const char* key : {"samples_compared", "differing_samples", "differing_ratio", "largest_difference",
                            "first_difference_frame", "trailing_samples", "seconds"}) {
      EXPECT_TRUE(j.at(key).is_null()) << key;
    }
    EXPECT_EQ(j.at("copy").at("path"), c.copy);
    EXPECT_EQ(j.at("copy").at("channels").is_null(), !c.opened);
    // With either file empty or missing, neither header is read.
    EXPECT_EQ(j.at("master").at("sample_frames"), c.opened ? json(100) : json(nullptr));
  }
}

// A path is shown as an escaped name: bytes outside UTF-8, TAB and the backslash as \xHH.
TEST(CliJson, PathsThatAreNotUtf8StillGiveValidJson) {
  TempDir dir;
  const std::string master = dir.File("caf\xE9 \"take\"\t1.wav");  // Latin-1 byte, quotes, TAB
  const std::string copy = dir.File("Kopie \xC3\xA4.wav");
  Noise(100, 2).WriteTo(master);
  Noise(100, 2).WriteTo(copy);
  const CliRun run = RunCli({"--json", master, copy});
  EXPECT_EQ(run.status, 0);
  const json j = json::parse(run.out);
  // The backslashes here are literal text: the name holds \x09 followed by the 1 of "1.wav". The
  // quotes are escaped only by JSON itself, so parsing gives them back plain, and the copy's valid
  // UTF-8 passes unchanged.
  EXPECT_EQ(j.at("master").at("path"), dir.File("caf\\xE9 \"take\"\\x091.wav"));
  EXPECT_EQ(j.at("copy").at("path"), copy);
}

// One header that fails all nine checks: every entry carries its stable name, in check order.
TEST(CliJson, HeaderErrorsCarryStableNames) {
  TempDir dir;
  Noise(100, 3).WriteTo(dir.File("a.wav"));
  WavBuilder bad = Noise(100, 3);
  WaveHeader& h = bad.EditHeader();
  h.RiffId = {'r', 'i', 'f', 'f'};
  h.RiffSize += 2;
  h.WaveFmtId = {'W', 'A', 'V', 'E', 'f', 'm', 't', '_'};
  h.FmtSize = 18;
  h.FormatTag = 3;
  h.ChannelCount = 3;
  h.SampleBits = 12;
  // 4 suits 16-bit stereo, but a 12-bit sample takes two bytes, so three channels would need 6.
  h.BlockAlign = 4;
  h.DataId = {'D', 'A', 'T', 'A'};
  bad.WriteTo(dir.File("b.wav"));
  // The header is read at its fixed positions, since the ids a walk over the chunks goes by are
  // spoilt in this file.
  const CliRun run = RunCli({"--json", "--layout", "window", dir.File("a.wav"), dir.File("b.wav")});
  const json j = json::parse(run.out);
  const std::vector<std::string> expected = {"riff_missing",   "file_length",     "wavefmt_missing",
                                             "fmt_size",       "format_tag",      "channel_count",
                                             "bit_resolution", "block_alignment", "data_missing"};
  std::vector<std::string> names;
  std::vector<int> checks;
  for (const json& e : j.at("header_errors")) {
    EXPECT_EQ(e.at("file"), 2);
    names.push_back(e.at("name"));
    checks.push_back(e.at("check"));
  }
  // Comparing whole vectors checks the order and the count as well, so a missing, extra or
  // repeated entry fails.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(checks, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace velmaris::testing
