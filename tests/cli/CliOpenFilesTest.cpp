// Folder mode under a low limit of open files: no more pairs are open at once than the limit
// lets, so that every pair is compared however high -j is.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPairs = 40;
constexpr std::size_t kFrames = 20000;
constexpr int kJobs = 32;

enum class CopyForm { SameWav, Aiff, WavBehindSound };

std::vector<std::uint8_t> BigEndian(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    bytes.push_back(static_cast<std::uint8_t>(s));
  }
  return bytes;
}

// kPairs masters and their copies in two folders.
void WriteTrees(const TempDir& dir, CopyForm form) {
  fs::create_directory(dir.path() / "m");
  fs::create_directory(dir.path() / "c");
  for (unsigned i = 0; i < kPairs; ++i) {
    const std::string name = "take" + std::to_string(100 + i);
    const std::vector<std::int16_t> samples = NoiseSamples(kFrames, i);
    Noise(kFrames, i).WriteTo(dir.path() / "m" / (name + ".wav"));
    if (form == CopyForm::Aiff) {
      WriteBytes(dir.path() / "c" / (name + ".aiff"), AiffFile(BigEndian(samples), 16, kFrames, nullptr));
      continue;
    }
    std::vector<std::int16_t> copy = samples;
    // 37 frames of sound in front: the pair differs, and the diagnosis reads the copy again.
    if (form == CopyForm::WavBehindSound) copy.insert(copy.begin(), 2 * 37, 1000);
    WavBuilder builder;
    builder.Samples(copy);
    builder.WriteTo(dir.path() / "c" / (name + ".wav"));
  }
}

TEST(CliOpenFiles, EveryPairIsComparedUnderALowLimit) {
  const struct {
    CopyForm form;
    const char* name;
    std::vector<std::string> options;
    std::string verdict;
  } cases[] = {
      {CopyForm::SameWav, "WAV copies", {}, "identical"},
      {CopyForm::Aiff, "AIFF copies", {}, "identical"},
      {CopyForm::WavBehindSound, "copies diagnosed", {"--json"}, "different"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteTrees(dir, c.form);
    std::vector<std::string> args = {"-j", std::to_string(kJobs)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((dir.path() / "m").string());
    args.push_back((dir.path() / "c").string());
    CliEnvironment limited;
    limited.ulimit = "-n 30";
    const CliRun run = RunCli(args, limited);
    EXPECT_EQ(run.status, c.verdict == "identical" ? 0 : 1) << run.err;
    // One line says how many pairs are open at once; the copies behind sound are longer than
    // their masters, which each pair says too.
    const std::string head = "velmaris-cli: the limit of open files (30) lets ";
    const std::string tail = " be open at once, not " + std::to_string(kJobs);
    std::istringstream lines(run.err);
    int limitLines = 0;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.find("Too many open files"), std::string::npos) << line;
      if (line.rfind(head, 0) != 0) continue;
      ++limitLines;
      std::size_t digits = 0;
      const int atOnce = std::stoi(line.substr(head.size()), &digits);
      EXPECT_EQ(line.substr(head.size() + digits), (atOnce == 1 ? " pair" : " pairs") + tail);
      EXPECT_GE(atOnce, 1) << line;
      EXPECT_LT(atOnce, kJobs) << line;
    }
    EXPECT_EQ(limitLines, 1) << run.err;
    if (c.options.empty()) {
      EXPECT_NE(run.out.find("\n" + std::to_string(kPairs) + " " + c.verdict + ", "), std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(" 0 not compared\n"), std::string::npos) << run.out;
    } else {
      const nlohmann::json pairs = nlohmann::json::parse(run.out);
      ASSERT_EQ(pairs.size(), kPairs);
      for (const auto& pair : pairs) {
        EXPECT_EQ(pair.at("verdict"), c.verdict) << pair.at("relative_path");
        EXPECT_EQ(pair.at("suggested_offset_frames"), 37) << pair.at("relative_path");
      }
    }
  }
}

// With room for every worker's pair, nothing is said.
TEST(CliOpenFiles, NothingIsSaidWhereTheLimitLetsEveryWorkerOpenItsPair) {
  TempDir dir;
  WriteTrees(dir, CopyForm::SameWav);
  CliEnvironment limited;
  limited.ulimit = "-n 30";
  const CliRun run = RunCli({"-j", "2", (dir.path() / "m").string(), (dir.path() / "c").string()}, limited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace velmaris::testing
