/*
 * Runs the command line program on pairs of WAV files whose shift is known and checks the
 * alignment it reports in JSON, text, standard error and exit status. Each test builds a master
 * from silence and noise, derives the copy by putting frames in front or cutting them off, writes
 * both to a temporary folder and compares the output with numbers worked out from the
 * construction. Positions are in frames and counts in samples, with two samples to a stereo frame,
 * so many expected values carry a factor of 2.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;
using Samples = std::vector<std::int16_t>;

// Left and right samples alternate, hence two zeroes for each frame.
Samples Zeros(std::size_t frames) { return Samples(2 * frames, 0); }

// The parts follow each other with nothing between them. Each must hold whole frames, or the
// channels of everything behind it would be swapped.
Samples Cat(std::initializer_list<Samples> parts) {
  Samples all;
  for (const Samples& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The frames from `frame` on.
Samples Drop(const Samples& samples, std::size_t frame) {
  // `frame` may be at most the number of frames held; beyond that the start would lie behind the
  // end.
  return Samples(samples.begin() + static_cast<std::ptrdiff_t>(2 * frame), samples.end());
}

// The format is left to the builder. The tests on --search-seconds rely on it being 44100 Hz: they
// count 0.5 seconds as 22050 frames.
void Write(const std::string& path, const Samples& samples) {
  WavBuilder builder;
  builder.Samples(samples);
  builder.WriteTo(path);
}

struct JsonRun {
  CliRun run;
  json j;
};

// The parser throws on anything but a single JSON value, so a stray line on standard output fails
// the calling test. Runs that end with status 1 or 2 are parsed just the same.
JsonRun RunJson(std::vector<std::string> args) {
  args.insert(args.begin(), {"-q", "--json"});
  JsonRun result{RunCli(args), {}};
  result.j = json::parse(result.run.out);
  return result;
}

// `found` and `window` are JSON values so that null can be passed: no search was made, or no
// window matched. The offset is derived, as in 4397 - 300 = 4097. Tests compare the whole object,
// so a key too many fails as well.
json Alignment(const std::string& mode, const json& found, std::int64_t masterStart, std::int64_t copyStart,
               const json& window) {
  return {{"mode", mode},
          {"found", found},
          {"master_start_frame", masterStart},
          {"copy_start_frame", copyStart},
          {"offset_frames", copyStart - masterStart},
          {"window_frames", window}};
}

// The master: 300 zero frames, then 6000 frames of noise. The copies are shifted by k frames:
// late where they hold more in front, early where they lack the master's first frames.
TEST(CliAlign, SearchFindsCopiesShiftedEitherWayWithAWindowOf4096Frames) {
  TempDir dir;
  const Samples master = Cat({Zeros(300), NoiseSamples(6000, 1)});
  Write(dir.File("m.wav"), master);
  // Late copies start at 300 plus the delay. Cutting 200 frames leaves 100 of the 300 silent ones,
  // so the copy starts at 100. Cutting 1000 takes all the silence and 700 frames of sound: the
  // master starts at 1000, the copy at 0, 2 * 700 = 1400 master samples are unmatched and 6000 -
  // 700 = 5300 frames are compared.
  const struct Case {
    std::string name;
    Samples copy;
    std::int64_t masterStart, copyStart;
    std::int64_t unmatchedMaster, unmatchedCopy;  // samples with sound in front of the start frames
    std::int64_t framesCompared;
    const char* verdict;
  } cases[] = {
      {"the same", master, 300, 300, 0, 0, 6000, "identical"},
      {"late by 1", Cat({Zeros(1), master}), 300, 301, 0, 0, 6000, "identical"},
      {"late by 4097", Cat({Zeros(4097), master}), 300, 4397, 0, 0, 6000, "identical"},
      // 2500 frames of other noise in front: sound that matches nothing.
      {"late by 2500 behind sound", Cat({NoiseSamples(2500, 9), master}), 300, 2800, 0, 5000, 6000, "different"},
      {"early by 200", Drop(master, 200), 300, 100, 0, 0, 6000, "identical"},
      // The copy lacks the master's first 700 frames of sound.
      {"early by 1000", Drop(master, 1000), 1000, 0, 1400, 0, 5300, "different"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir.File("c.wav"), c.copy);
    const JsonRun r = RunJson({"--align", "search", dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(r.j.at("alignment"), Alignment("search", true, c.masterStart, c.copyStart, 4096));
    EXPECT_EQ(r.j.at("master").at("unmatched_leading_samples"), c.unmatchedMaster);
    EXPECT_EQ(r.j.at("copy").at("unmatched_leading_samples"), c.unmatchedCopy);
    EXPECT_EQ(r.j.at("samples_compared"), 2 * c.framesCompared) << "every compared frame counts";
    // Zero even in the cases judged different: there the unmatched sound in front alone decides
    // the verdict.
    EXPECT_EQ(r.j.at("differing_samples"), 0);
    EXPECT_EQ(r.j.at("master").at("leading_zero_frames"), nullptr) << "no leading silence was skipped";
    EXPECT_EQ(r.j.at("verdict"), c.verdict);
    EXPECT_EQ(r.run.status, c.verdict == std::string("identical") ? 0 : 1);
    // The search has already applied the offset, so there is nothing left to suggest.
    EXPECT_EQ(r.j.at("suggested_offset_frames"), nullptr);
  }

  // The text report for the copy one frame late: 6000 frames give the 12000 samples, and with no
  // sound unmatched nothing goes to standard error.
  Write(dir.File("c.wav"), Cat({Zeros(1), master}));
  const CliRun text = RunCli({"-q", "--align", "search", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_NE(text.out.find("\nFile 1 starts at frame 300\nFile 2 starts at frame 301\n12000 samples compared.\n"
                          "0 of them are not identical (0.000%)!\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.err, "");
}

// One stray LSB in the copy's lead-in silence: the default alignment locks onto it.
TEST(CliAlign, AStrayLsbInTheLeadInIsAnUnmatchedLeadingSample) {
  TempDir dir;
  const Samples master = Cat({Zeros(1000), NoiseSamples(5000, 3)});
  Samples copy = master;
  // The right sample of frame 500, halfway through the 1000 silent frames.
  copy[2 * 500 + 1] = 1;
  const std::string m = dir.File("m.wav");
  const std::string c = dir.File("c.wav");
  Write(m, master);
  Write(c, copy);

  const JsonRun plain = RunJson({m, c});
  EXPECT_EQ(plain.run.status, 1);
  EXPECT_EQ(plain.j.at("verdict"), "different");
  // The copy starts at its stray sample, 500 frames ahead of its noise, while the master starts at
  // the noise itself. Sound thus meets silence first and then noise 500 frames off, and hardly a
  // sample agrees.
  EXPECT_GT(plain.j.at("differing_ratio").get<double>(), 0.99);
  EXPECT_EQ(plain.j.at("alignment"), Alignment("first-nonzero", nullptr, 1000, 500, nullptr));
  EXPECT_EQ(plain.j.at("copy").at("unmatched_leading_samples"), 0) << "always 0 in the default alignment";
  EXPECT_EQ(plain.j.at("suggested_offset_frames"), 0) << "the files are aligned as they stand";
  EXPECT_EQ(plain.run.err, "velmaris-cli: " + m + " and " + c +
                               ": where they overlap, the copy equals the master at an offset of 0 frames (copy "
                               "frame = master frame + offset); --align search compares them so\n");

  // The search pairs the noise at frame 1000 of both files: 5000 frames, 10000 samples, all equal.
  // The stray sample now lies in front of the start frame, and it alone keeps the verdict at
  // different.
  const JsonRun searched = RunJson({"--align", "search", m, c});
  EXPECT_EQ(searched.run.status, 1);
  EXPECT_EQ(searched.j.at("verdict"), "different");
  EXPECT_EQ(searched.j.at("alignment"), Alignment("search", true, 1000, 1000, 4096));
  EXPECT_EQ(searched.j.at("differing_samples"), 0) << "the compared part is equal";
  EXPECT_EQ(searched.j.at("samples_compared"), 10000);
  EXPECT_EQ(searched.j.at("master").at("unmatched_leading_samples"), 0);
  EXPECT_EQ(searched.j.at("copy").at("unmatched_leading_samples"), 1);
  EXPECT_EQ(searched.j.at("suggested_offset_frames"), nullptr);
  EXPECT_EQ(searched.run.err, "velmaris-cli: " + c +
                                  ": 1 non-silent samples in front of its start frame 1000, matched by nothing\n");
}

// The copy is 1 s and a little more late behind other sound; --search-seconds 0.5 looks 22050
// frames either way.
TEST(CliAlign, NoMatchWithinTheBoundFallsBackToTheFirstNonZeroFrames) {
  TempDir dir;
  const Samples master = Cat({Zeros(100), NoiseSamples(5000, 4)});
  const std::string m = dir.File("m.wav");
  const std::string c = dir.File("c.wav");
  Write(m, master);
  // At 44100 Hz half a second is 22050 frames. The bound itself is still searched; one frame more
  // is out of reach.
  const struct {
    std::size_t late;
    bool found;
  } cases[] = {{22050, true}, {22051, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.late);
    Write(c, Cat({NoiseSamples(k.late, 5), master}));
    const JsonRun r = RunJson({"--align", "search", "--search-seconds", "0.5", m, c});
    EXPECT_EQ(r.run.status, 1) << "the copy's lead-in, or its misalignment, differs";
    EXPECT_EQ(r.j.at("verdict"), "different");
    if (k.found) {
      // The copy's start is the master's 100 silent frames behind the 22050 of other noise, and
      // those 22050 frames are what remains unmatched.
      EXPECT_EQ(r.j.at("alignment"), Alignment("search", true, 100, 22150, 4096));
      EXPECT_EQ(r.j.at("differing_samples"), 0);
      EXPECT_EQ(r.j.at("copy").at("unmatched_leading_samples"), 2 * 22050);
      continue;
    }
    // With no match the copy starts at frame 0, where its noise begins, so no sound lies in front
    // of it and its unmatched count is 0. The master has 5100 - 100 = 5000 frames left, which
    // limits the comparison.
    EXPECT_EQ(r.j.at("alignment"), Alignment("search", false, 100, 0, nullptr));
    EXPECT_EQ(r.j.at("master").at("leading_zero_frames"), 100);
    EXPECT_EQ(r.j.at("samples_compared"), 2 * (5100 - 100)) << "counted as the default alignment counts";
    EXPECT_EQ(r.j.at("copy").at("unmatched_leading_samples"), 0);
    // The fallback must be announced, since the numbers then describe files that were not really
    // brought into line.
    EXPECT_EQ(r.run.err, "velmaris-cli: " + m + " and " + c +
                             ": no offset within 0.5 seconds makes the copy match the master; aligned at the "
                             "first non-zero frames\n");
  }
}

TEST(CliAlign, NoneComparesEveryFrameFromFrameZero) {
  TempDir dir;
  const Samples master = Cat({Zeros(50), NoiseSamples(2000, 6)});
  const std::string m = dir.File("m.wav");
  const std::string c = dir.File("c.wav");
  Write(m, master);
  const struct {
    std::string name;
    Samples copy;
    const char* verdictNone;
    const char* verdictDefault;
  } cases[] = {
      {"the same", master, "identical", "identical"},
      // One zero frame more in front: the default alignment skips it, frame 0 compares it.
      {"one frame late in silence", Cat({Zeros(1), master}), "different", "identical"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Write(c, k.copy);
    const JsonRun none = RunJson({"--align", "none", m, c});
    EXPECT_EQ(none.j.at("verdict"), k.verdictNone);
    EXPECT_EQ(none.run.status, k.verdictNone == std::string("identical") ? 0 : 1);
    EXPECT_EQ(none.j.at("alignment"), Alignment("none", nullptr, 0, 0, nullptr));
    // The later copy has 2051 frames, but only the 2050 that both files hold are counted.
    EXPECT_EQ(none.j.at("samples_compared"), 2 * 2050) << "the silence and the first frame count too";
    EXPECT_EQ(none.j.at("copy").at("unmatched_leading_samples"), 0);
    const JsonRun plain = RunJson({m, c});
    EXPECT_EQ(plain.j.at("verdict"), k.verdictDefault);
    // Here the silence is skipped, 50 frames in the master and 50 or 51 in the copy, leaving the
    // 2000 frames of noise.
    EXPECT_EQ(plain.j.at("samples_compared"), 2 * 2000);
  }
  const CliRun text = RunCli({"-q", "--align", "none", m, m});
  EXPECT_NE(text.out.find("\nFile 1 starts at frame 0\nFile 2 starts at frame 0\n4100 samples compared.\n"),
            std::string::npos)
      << text.out;
}

// The master has no silence in front; the copy lacks its first 100 frames, so the default
// alignment compares frame n with frame n + 100 of the master.
TEST(CliAlign, TheDefaultSuggestsTheOffsetOfACopyMissingItsFirst100Frames) {
  TempDir dir;
  const Samples master = NoiseSamples(5000, 7);
  const std::string m = dir.File("m.wav");
  const std::string c = dir.File("c.wav");
  const std::string other = dir.File("other.wav");
  Write(m, master);
  Write(c, Drop(master, 100));
  Write(other, NoiseSamples(5000, 8));
  // Shared by the JSON and the text run below, which must print the same line on standard error.
  const std::string line = "velmaris-cli: " + m + " and " + c +
                           ": where they overlap, the copy equals the master at an offset of -100 frames (copy "
                           "frame = master frame + offset); --align search compares them so\n";

  const JsonRun r = RunJson({m, c});
  EXPECT_EQ(r.run.status, 1);
  EXPECT_EQ(r.j.at("verdict"), "different") << "the verdict stays the default alignment's";
  EXPECT_GT(r.j.at("differing_ratio").get<double>(), 0.99);
  EXPECT_EQ(r.j.at("suggested_offset_frames"), -100);
  EXPECT_EQ(r.j.at("alignment"), Alignment("first-nonzero", nullptr, 0, 0, nullptr));
  EXPECT_EQ(r.run.err, line);

  // The report is the window's, byte for byte; the suggestion goes to standard error only.
  const CliRun text = RunCli({"-q", m, c});
  // The window's report ends its lines with CR LF, so the program's output is converted before the
  // two are compared.
  EXPECT_EQ(WithCrLf(text.out), WindowAnalysis(m, c).report);
  EXPECT_EQ(text.err, line);

  // Out of reach of the bound, or no offset at all: nothing is suggested.
  for (const auto& args : {std::vector<std::string>{"--search-seconds", "0.002", m, c}, {m, other}}) {
    const JsonRun none = RunJson(args);
    EXPECT_EQ(none.run.status, 1);
    EXPECT_EQ(none.j.at("suggested_offset_frames"), nullptr);
    EXPECT_EQ(none.run.err, "");
  }
  // Searched, the copy's frames all match and the master's first 100 frames are unmatched.
  const JsonRun searched = RunJson({"--align", "search", m, c});
  EXPECT_EQ(searched.j.at("alignment"), Alignment("search", true, 100, 0, 4096));
  EXPECT_EQ(searched.j.at("master").at("unmatched_leading_samples"), 200);
  EXPECT_EQ(searched.j.at("differing_samples"), 0);
  EXPECT_EQ(searched.run.status, 1);
}

TEST(CliAlign, SearchSecondsTakeMoreThan0UpTo600) {
  TempDir dir;
  const std::string m = dir.File("m.wav");
  Write(m, NoiseSamples(500, 1));
  // Both ends of the range are tried from outside, 0 itself included. "nan" needs care because it
  // compares false with every number, so a check that only asks for too small or too large would
  // let it pass.
  for (const std::string bad : {"0", "-1", "600.001", "nan", "inf", "ten", ""}) {
    SCOPED_TRACE(bad);
    const CliRun run = RunCli({"--align", "search", "--search-seconds", bad, m, m});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // rfind from position 0 finds only a match at the very start, so this asks for the prefix.
    EXPECT_EQ(run.err.rfind("velmaris-cli: ", 0), 0u) << run.err;
  }
  // The upper bound itself, a fraction and an exponent are all accepted. The file is compared with
  // itself, so status 0 shows that the search ran and matched.
  for (const std::string good : {"600", "0.001", "1e2"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(RunCli({"-q", "--align", "search", "--search-seconds", good, m, m}).status, 0);
  }
  // An unknown mode is refused, not replaced by the default.
  EXPECT_EQ(RunCli({"--align", "best", m, m}).status, 2);
}

// With the copy missing the JSON is still printed, but its alignment fields are null: a 0 would
// read as a measured result.
TEST(CliAlign, NothingComparedHasNoAlignment) {
  TempDir dir;
  Write(dir.File("m.wav"), NoiseSamples(500, 1));
  const JsonRun r = RunJson({"--align", "search", dir.File("m.wav"), dir.File("missing.wav")});
  EXPECT_EQ(r.run.status, 2);
  EXPECT_EQ(r.j.at("alignment"), nullptr);
  EXPECT_EQ(r.j.at("suggested_offset_frames"), nullptr);
  EXPECT_EQ(r.j.at("master").at("unmatched_leading_samples"), nullptr);
}

}  // namespace
}  // namespace velmaris::testing
