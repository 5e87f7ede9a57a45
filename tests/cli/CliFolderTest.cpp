#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;

// Masters a.wav (identical copy), B.WAV (copy b.wav, differing in 2 samples), c.wav (copy is
// mono), d.wav (no copy), notes.txt (not a WAV name); the copy folder also holds e.Wav, which
// has no master.
struct Folders {
  // Must stay ahead of the two paths: members are initialised in order of declaration, and both
  // paths are built from it.
  TempDir root;
  std::string masters = (root.path() / "masters").string();
  std::string copies = (root.path() / "copies").string();

  Folders() {
    std::filesystem::create_directory(masters);
    std::filesystem::create_directory(copies);
    Noise(1200, 1).WriteTo(masters + "/a.wav");
    Noise(1200, 1).WriteTo(copies + "/a.wav");
    Noise(1200, 2).WriteTo(masters + "/B.WAV");
    // Positions are interleaved: 100 is the left sample of frame 50, 2001 the right sample of
    // frame 1000. Noise samples lie between 1 and 20000, so negating one is sure to change it.
    WithChangedSamples(1200, 2, {100, 2001}).WriteTo(copies + "/b.wav");
    Noise(1200, 3).WriteTo(masters + "/c.wav");
    // Holds the same samples as its master with only the channel count altered, so it is the
    // format and not the sound that stops the comparison.
    WavBuilder mono = Noise(1200, 3);
    mono.EditHeader().ChannelCount = 1;
    mono.WriteTo(copies + "/c.wav");
    Noise(10, 4).WriteTo(masters + "/d.wav");
    Noise(10, 4).WriteTo(masters + "/notes.txt");
    Noise(10, 4).WriteTo(copies + "/notes.txt");
    Noise(10, 5).WriteTo(copies + "/e.Wav");
  }
};

TEST(CliFolders, OneLinePerPairInNameOrderAndTheWorstStatus) {
  Folders f;
  // One job and three must give the same text, so the order of the lines may not depend on which
  // pair is finished first.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const CliRun run = RunCli({"-j", jobs, f.masters, f.copies});
    // Capitals sort before small letters in byte order, which puts B.WAV ahead of a.wav. A pair
    // goes by its master's name, and e.Wav, having no master, by its own. The share is 2 of about
    // 2400 samples, 0.083%.
    EXPECT_EQ(run.out,
              "B.WAV\tdifferent\t2\t0.083%\n"
              "a.wav\tidentical\t0\t0.000%\n"
              "c.wav\tnot compared\t-\t-\n"
              "d.wav\tnot compared\t-\t-\n"
              "e.Wav\tnot compared\t-\t-\n"
              "1 identical, 1 different, 3 not compared\n");
    // One pair differs, which alone would give 1, but the three pairs not compared outrank it.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("velmaris-cli: " + f.masters + "/d.wav: no file of that name in " + f.copies + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("velmaris-cli: " + f.copies + "/e.Wav: no file of that name in " + f.masters + "\n"),
              std::string::npos)
        << run.err;
    // The mono copy's header is no canonical one, so its chunks are read (its block alignment of
    // a stereo frame taken as a mono one's): one line says why.
    EXPECT_NE(
        run.err.find("/c.wav: not comparable (16-bit integer stereo 44100 Hz / 16-bit integer mono 44100 Hz)"),
        std::string::npos)
        << run.err;
  }
}

TEST(CliFolders, JsonIsAnArrayOfThePairObjects) {
  Folders f;
  const CliRun run = RunCli({"--json", f.masters, f.copies});
  EXPECT_EQ(run.status, 2);
  const json j = json::parse(run.out);
  ASSERT_TRUE(j.is_array());
  // Stops the test on a wrong size, since the loop below uses the same index for the five expected
  // entries.
  ASSERT_EQ(j.size(), 5u);
  // The paths are json values so that nullptr can stand for the null expected on the side that has
  // no file.
  const struct {
    const char* verdict;
    json master;
    json copy;
  } expected[] = {
      {"different", f.masters + "/B.WAV", f.copies + "/b.wav"},
      {"identical", f.masters + "/a.wav", f.copies + "/a.wav"},
      {"not compared", f.masters + "/c.wav", f.copies + "/c.wav"},
      {"not compared", f.masters + "/d.wav", nullptr},
      {"not compared", nullptr, f.copies + "/e.Wav"},
  };
  for (std::size_t i = 0; i < j.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(j[i].at("verdict"), expected[i].verdict);
    EXPECT_EQ(j[i].at("master").at("path"), expected[i].master);
    EXPECT_EQ(j[i].at("copy").at("path"), expected[i].copy);
  }
  EXPECT_EQ(j[0].at("differing_samples"), 2);
  // Interleaved position 100 divided by 2 channels is frame 50.
  EXPECT_EQ(j[0].at("first_difference_frame"), 50);
}

TEST(CliFolders, StatusIsTheWorstOfThePairs) {
  TempDir root;
  const std::string m = (root.path() / "m").string();
  const std::string c = (root.path() / "c").string();
  std::filesystem::create_directory(m);
  std::filesystem::create_directory(c);
  Noise(100, 1).WriteTo(m + "/x.wav");
  Noise(100, 1).WriteTo(c + "/x.wav");
  EXPECT_EQ(RunCli({m, c}).status, 0);
  Noise(100, 2).WriteTo(m + "/y.wav");
  WithChangedSamples(100, 2, {5}).WriteTo(c + "/y.wav");
  const CliRun run = RunCli({m, c});
  // The percentage leaves out the first non-zero frame pair: 100 stereo frames are 200 samples,
  // less 2 is 198, and 1 / 198 is 0.505%. Counting all 200 would give 0.500%.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.out,
      "x.wav\tidentical\t0\t0.000%\ny.wav\tdifferent\t1\t0.505%\n1 identical, 1 different, 0 not compared\n");
}

// The pairs done where `text` starts with "<done> of <total> pairs, <d>.<d> MB/s, <m>:<ss> left"
// (or "--:-- left").
std::optional<int> ProgressCount(const std::string& text, int total) {
  // Reading position shared by the two helpers below; each moves it past what it has accepted.
  std::size_t at = 0;
  // Takes up to `most` digits and succeeds if there were at least `least`. The cast is needed
  // because std::isdigit is undefined for negative char values.
  const auto digits = [&](std::size_t least, std::size_t most) {
    std::size_t n = 0;
    while (at < text.size() && n < most && std::isdigit(static_cast<unsigned char>(text[at]))) {
      ++at;
      ++n;
    }
    return n >= least;
  };
  // Moves on only after a full match, so a failed try leaves the position where it was and another
  // form can be tried there.
  const auto literal = [&](const std::string& piece) {
    if (text.compare(at, piece.size(), piece) != 0) return false;
    at += piece.size();
    return true;
  };
  if (!digits(1, 9)) return std::nullopt;
  // Nothing but the leading digits has been read yet, and nine of them at most, so the number fits
  // an int.
  const int done = std::stoi(text.substr(0, at));
  if (!literal(" of " + std::to_string(total) + " pairs, ") || !digits(1, 9) || !literal(".") || !digits(1, 1) ||
      !literal(" MB/s, ")) {
    return std::nullopt;
  }
  // Either form of the time may follow. Seconds need exactly two digits: "1:05" passes, "1:5" does
  // not.
  if (!literal("--:--") && !(digits(1, 9) && literal(":") && digits(2, 2))) return std::nullopt;
  if (!literal(" left")) return std::nullopt;
  return done;
}

// On a terminal, after each pair but the last: "\r<done> of <total> pairs, <rate> MB/s, <time> left",
// and the line is blanked before a pair's line or the count goes out.
TEST(CliFolders, ProgressCountsPairsOnATerminalOnly) {
  Folders f;
  CliEnvironment terminal;
  terminal.stderrIsTerminal = true;
  const CliRun shown = RunCli({"-j", "1", f.masters, f.copies}, terminal);
  std::vector<int> counts;
  for (std::size_t at = shown.err.find('\r'); at != std::string::npos; at = shown.err.find('\r', at + 1)) {
    // A carriage return that is not followed by a whole progress text gives no count and is passed
    // over.
    if (const auto done = ProgressCount(shown.err.substr(at + 1), 5)) counts.push_back(*done);
  }
  // With a single job the counts must rise one by one. The last pair shows none, as nothing is
  // left to wait for.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4})) << shown.err;
  EXPECT_EQ(shown.err.find("5 of 5"), std::string::npos);
  EXPECT_EQ(shown.out, RunCli({"-j", "1", f.masters, f.copies}).out);
  EXPECT_EQ(RunCli({"-q", f.masters, f.copies}, terminal).err.find(" pairs, "), std::string::npos);
  EXPECT_EQ(RunCli({f.masters, f.copies}).err.find(" pairs, "), std::string::npos) << "not on a pipe";
}

TEST(CliFolders, CaseMatchOnlyWhereItIsUnambiguous) {
  TempDir root;
  const std::string m = (root.path() / "m").string();
  const std::string c = (root.path() / "c").string();
  std::filesystem::create_directory(m);
  std::filesystem::create_directory(c);
  // The names differ only in letter case, so this test needs a file system that keeps such files
  // apart. Every file holds the same noise, leaving the verdicts to the name matching alone.
  for (const char* name : {"Take.wav", "x.WAV"}) Noise(100, 1).WriteTo(m + "/" + name);
  // Take.wav has two candidates in another case; x.WAV has its exact partner beside a case twin.
  for (const char* name : {"take.wav", "TAKE.WAV", "x.WAV", "X.wav"}) Noise(100, 1).WriteTo(c + "/" + name);
  const CliRun run = RunCli({m, c});
  // Neither candidate is picked for Take.wav, so all three names get a line of their own. The
  // exact match claims x.WAV first, which leaves X.wav without a master.
  EXPECT_EQ(run.out,
            "TAKE.WAV\tnot compared\t-\t-\n"
            "Take.wav\tnot compared\t-\t-\n"
            "X.wav\tnot compared\t-\t-\n"
            "take.wav\tnot compared\t-\t-\n"
            "x.WAV\tidentical\t0\t0.000%\n"
            "1 identical, 0 different, 4 not compared\n");
  EXPECT_NE(run.err.find("velmaris-cli: " + m + "/Take.wav: more than one file in " + c +
                         " matches the name in another letter case\n"),
            std::string::npos)
      << run.err;
}

// Copies are paired by name whatever their extension; what a file holds is read from its bytes,
// so WAV data under other extensions stands in for any container here.
TEST(CliFolders, CopiesUnderOtherExtensionsPairWithTheirMasters) {
  TempDir root;
  const std::string m = (root.path() / "m").string();
  const std::string c = (root.path() / "c").string();
  std::filesystem::create_directory(m);
  std::filesystem::create_directory(c);
  for (const char* name : {"a.wav", "take.wav", "notes.txt"}) Noise(100, 1).WriteTo(m + "/" + name);
  for (const char* name : {"a.FLAC", "take.flac", "take.wv", "notes.txt", "take.wvc"}) {
    Noise(100, 1).WriteTo(c + "/" + name);
  }
  const CliRun run = RunCli({m, c});
  // Both candidates for take.wav are named in the message and get no lines of their own. The
  // notes.txt pair and take.wvc appear nowhere, which the exact comparison of standard error
  // confirms.
  EXPECT_EQ(run.out,
            "a.wav\tidentical\t0\t0.000%\n"
            "take.wav\tnot compared\t-\t-\n"
            "1 identical, 0 different, 1 not compared\n");
  EXPECT_EQ(run.err, "velmaris-cli: " + m + "/take.wav: not compared: 2 copies (take.flac, take.wv)\n");
  EXPECT_EQ(run.status, 2);

  // The extension is accepted with its dot and in capitals. Narrowing the copies to it settles
  // take.wav on take.wv, but takes a.FLAC away from a.wav.
  const CliRun onlyWavPack = RunCli({"--copy-ext", ".WV", m, c});
  EXPECT_EQ(onlyWavPack.out,
            "a.wav\tnot compared\t-\t-\n"
            "take.wav\tidentical\t0\t0.000%\n"
            "1 identical, 0 different, 1 not compared\n");
  EXPECT_EQ(onlyWavPack.err, "velmaris-cli: " + m + "/a.wav: no file of that name in " + c + "\n");

  EXPECT_EQ(RunCli({"--copy-ext", "mp3", m, c}).status, 2);
  EXPECT_NE(RunCli({"--copy-ext", "flac", m + "/a.wav", c + "/a.FLAC"}).err.find("--copy-ext takes two folders"),
            std::string::npos);
}

// A WavPack hybrid file is read with its correction file beside it, as a pair of two files is,
// on either side; the correction file is no file of its own.
TEST(CliFolders, AWavPackHybridIsReadWithItsCorrectionFile) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  TempDir root;
  const std::string m = (root.path() / "m").string();
  const std::string c = (root.path() / "c").string();
  std::filesystem::create_directory(m);
  std::filesystem::create_directory(c);
  Noise(30000, 4).WriteTo(m + "/a.wav");
  ASSERT_TRUE(RunTool({"wavpack", "-q", "-y", "-b3", "-c", m + "/a.wav", "-o", c + "/a.wv"}));
  Noise(30000, 5).WriteTo(c + "/b.wav");
  ASSERT_TRUE(RunTool({"wavpack", "-q", "-y", "-b3", "-c", c + "/b.wav", "-o", m + "/b.wv"}));
  ASSERT_TRUE(std::filesystem::exists(c + "/a.wvc"));
  const CliRun run = RunCli({m, c});
  EXPECT_EQ(run.out,
            "a.wav\tidentical\t0\t0.000%\n"
            "b.wv\tidentical\t0\t0.000%\n"
            "2 identical, 0 different, 0 not compared\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace velmaris::testing
