// Folder mode on a tree of WAV masters against its FLAC archive, the copies written by flac.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Stereo frames, so each file holds 6000 interleaved samples. The report's count leaves out the
// first frame, so one changed sample is 1 of 5998, the 0.017% that the tests below expect.
constexpr std::size_t kFrames = 3000;
// Index into the interleaved samples: 2 * 1234 + 1 = 2469. An even index would be the left
// channel, and halving the index gives the frame again.
constexpr std::size_t kChangedSample = 2 * 1234 + 1;  // frame 1234, the right channel

// masters/ holds WAV files, archive/ the same tree in FLAC: each copy encoded by flac from its
// master, the one of "Disc 2/take.wav" from the master with one sample changed.
struct FlacTrees {
  // Must stay declared before the two paths, whose initialisers call it: members are initialised
  // in order of declaration.
  TempDir dir;
  fs::path masters = dir.path() / "masters";
  fs::path archive = dir.path() / "archive";
  // "Disc 2/take.wav" is also spelled out in Write() and in the JSON test, so a new name here
  // needs changes there and in the expected output.
  const std::vector<std::string> names = {"a.wav", "Disc 1/b.wav", "Disc 1/deep/c.wav", "Disc 2/take.wav"};

  // Fills both trees and stops with false at the first failed encoding, which leaves them
  // incomplete; hence the ASSERT_TRUE around each call. Every master gets its own seed, so a copy
  // paired with the wrong master would show up as different.
  bool Write() {
    unsigned seed = 1;
    for (const std::string& name : names) {
      const fs::path master = masters / name;
      fs::path copy = archive / name;
      copy.replace_extension(".flac");
      fs::create_directories(master.parent_path());
      fs::create_directories(copy.parent_path());
      Noise(kFrames, seed).WriteTo(master);
      fs::path source = master;
      if (name == "Disc 2/take.wav") {
        // Kept beside the two trees, not inside them, so that folder mode doesn't list it as a
        // file without a partner. The seed is the master's, and noise is never 0, so negating the
        // one sample is certain to change it and nothing else.
        source = dir.path() / "changed.wav";
        WithChangedSamples(kFrames, seed, {kChangedSample}).WriteTo(source);
      }
      if (!RunTool({"flac", "-s", "-f", source.string(), "-o", copy.string()})) return false;
      ++seed;
    }
    return true;
  }
};

TEST(CliFlacTrees, EveryPairIdenticalButTheOneWithAChangedSample) {
  VELMARIS_REQUIRE_TOOL("flac");
  FlacTrees t;
  ASSERT_TRUE(t.Write());
  const CliRun run = RunCli({"-r", "-j", "3", t.masters.string(), t.archive.string()});
  // Lines are sorted by the bytes of the relative path, so the capital "D" comes before "a.wav",
  // and three jobs must not disturb that order.
  EXPECT_EQ(run.out,
            "Disc 1/b.wav\tidentical\t0\t0.000%\n"
            "Disc 1/deep/c.wav\tidentical\t0\t0.000%\n"
            "Disc 2/take.wav\tdifferent\t1\t0.017%\n"
            "a.wav\tidentical\t0\t0.000%\n"
            "3 identical, 1 different, 0 not compared\n");
  EXPECT_EQ(run.err, "");
  // One differing pair is enough for 1, and a pair that could not be compared would make it 2.
  EXPECT_EQ(run.status, 1);
}

TEST(CliFlacTrees, JsonLinesNameTheFlacCopiesAndTheChangedSample) {
  VELMARIS_REQUIRE_TOOL("flac");
  FlacTrees t;
  ASSERT_TRUE(t.Write());
  const CliRun run = RunCli({"-r", "--jsonl", "-j", "4", t.masters.string(), t.archive.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  // Keyed by name, so this test doesn't depend on the order of the lines.
  std::map<std::string, std::string> verdicts;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const json j = json::parse(line);  // throws, and fails the test, on a line that is no JSON
    const std::string name = j.at("relative_path");
    verdicts[name] = j.at("verdict");
    EXPECT_EQ(j.at("master").at("container"), "wav") << name;
    EXPECT_EQ(j.at("copy").at("container"), "flac") << name;
    EXPECT_EQ(j.at("copy").at("codec"), "flac") << name;
    // The relative path carries the master's extension, so the copy's path is derived as Write()
    // derives it.
    fs::path copy = t.archive / name;
    copy.replace_extension(".flac");
    EXPECT_EQ(j.at("copy").at("path"), copy.string());
    if (name == "Disc 2/take.wav") {
      EXPECT_EQ(j.at("differing_samples"), 1);
      EXPECT_EQ(j.at("first_difference_frame"), kChangedSample / 2);
      EXPECT_EQ(j.at("differing_samples_right"), 1);
    }
  }
  // Comparing the whole map also catches a pair that is missing or one too many, which the checks
  // inside the loop would not notice.
  EXPECT_EQ(verdicts, (std::map<std::string, std::string>{{"Disc 1/b.wav", "identical"},
                                                          {"Disc 1/deep/c.wav", "identical"},
                                                          {"Disc 2/take.wav", "different"},
                                                          {"a.wav", "identical"}}));
}

// flac --ogg writes Ogg FLAC under .oga: folder mode pairs it with its WAV master as it pairs a
// .flac copy, and the reader decodes it.
TEST(CliFlacTrees, AnOggFlacCopyIsPairedWithItsWavMaster) {
  VELMARIS_REQUIRE_TOOL("flac");
  TempDir dir;
  const fs::path masters = dir.path() / "masters";
  const fs::path copies = dir.path() / "copies";
  fs::create_directories(masters);
  fs::create_directories(copies);
  Noise(kFrames, 1).WriteTo(masters / "a.wav");
  Noise(kFrames, 2).WriteTo(masters / "b.wav");
  WithChangedSamples(kFrames, 2, {kChangedSample}).WriteTo(dir.path() / "changed.wav");
  ASSERT_TRUE(RunTool({"flac", "-s", "--ogg", (masters / "a.wav").string(), "-o", (copies / "a.oga").string()}));
  // The capital extension checks that letter case doesn't keep a copy from being paired.
  ASSERT_TRUE(
      RunTool({"flac", "-s", "--ogg", (dir.path() / "changed.wav").string(), "-o", (copies / "b.OGA").string()}));
  const CliRun run = RunCli({masters.string(), copies.string()});
  EXPECT_EQ(run.out,
            "a.wav\tidentical\t0\t0.000%\n"
            "b.wav\tdifferent\t1\t0.017%\n"
            "1 identical, 1 different, 0 not compared\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
  // The filter is given in lower case and without a dot, and still has to let b.OGA through.
  const CliRun jsonl = RunCli({"--jsonl", "--copy-ext", "oga", masters.string(), copies.string()});
  std::istringstream lines(jsonl.out);
  int pairs = 0;
  for (std::string line; std::getline(lines, line); ++pairs) {
    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j.at("copy").at("container"), "ogg_flac") << line;
    EXPECT_EQ(j.at("copy").at("codec"), "flac") << line;
  }
  // Without this count, empty output would pass, as the loop's checks would never run.
  EXPECT_EQ(pairs, 2) << jsonl.err;
}

}  // namespace
}  // namespace velmaris::testing
