// --write-manifest: the copies' manifests written by folder mode, taken by the real sha256sum -c
// run in the copy folder, never over an existing manifest without --force, and checked back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "ExternalTools.h"
#include "JsonSchemaCheck.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::vector<std::string> kNames = {"plain.wav", "sp ace.wav", "back\\slash.wav", "new\nline.wav"};

// Masters and their copies under names that sha256sum escapes; the last copy differs.
void WritePairs(const TempDir& dir) {
  fs::create_directories(dir.path() / "m");
  fs::create_directories(dir.path() / "c");
  fs::create_directories(dir.path() / "out");
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    Noise(64, 3).WriteTo(dir.path() / "m" / kNames[i]);
    Noise(64, i + 1 == kNames.size() ? 4 : 3).WriteTo(dir.path() / "c" / kNames[i]);
  }
}

TEST(CliWriteManifest, Sha256sumTakesTheManifestInTheCopyFolder) {
  VELMARIS_REQUIRE_TOOL("sha256sum");
  TempDir dir;
  WritePairs(dir);
  const CliRun run = RunCli({"--write-manifest", dir.File("out"), dir.File("m"), dir.File("c")});
  EXPECT_EQ(run.status, 1) << run.err;  // the last pair differs; its copy is in the manifests all the same
  const std::string check = "cd " + ToolCommand({dir.File("c")}) + "&& sha256sum --strict --quiet -c ";
  EXPECT_EQ(std::system((check + ToolCommand({dir.File("out/manifest-sha256.txt")})).c_str()), 0);
  const std::string audio = Contents(dir.path() / "out" / "manifest-audio-sha256.txt");
  EXPECT_NE(audio.find("\\"), std::string::npos);
  EXPECT_EQ(std::count(audio.begin(), audio.end(), '\n'), 4);

  // The formats, one JSON line per copy in name order, validated against the schema.
  const std::string formats = Contents(dir.path() / "out" / "manifest-audio-sha256.jsonl");
  KeepJsonOutput({"--jsonl", "manifest-audio-sha256.jsonl"}, formats);
  std::vector<nlohmann::json> lines;
  for (std::size_t start = 0; start < formats.size(); start = formats.find('\n', start) + 1) {
    lines.push_back(nlohmann::json::parse(formats.substr(start, formats.find('\n', start) - start)));
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["path"], "back\\x5Cslash.wav");
  EXPECT_EQ(lines[0]["container"], "wav");
  EXPECT_EQ(lines[0]["channels"], 2);
  EXPECT_EQ(lines[0]["bits_per_sample"], 16);

  // Checked back: the audio manifest verifies every copy.
  const CliRun verified = RunCli({"--verify-manifest", dir.File("out/manifest-audio-sha256.txt"), dir.File("c")});
  EXPECT_EQ(verified.status, 0) << verified.out;
}

TEST(CliWriteManifest, AnExistingManifestIsReplacedOnlyWithForce) {
  TempDir dir;
  WritePairs(dir);
  std::ofstream(dir.File("out/manifest-audio-sha256.txt")) << "kept\n";
  const CliRun refused = RunCli({"--write-manifest", dir.File("out"), "-r", dir.File("m"), dir.File("c")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");  // refused before any pair is compared
  EXPECT_NE(refused.err.find("manifest-audio-sha256.txt exists: give --force to replace it"), std::string::npos)
      << refused.err;
  EXPECT_EQ(Contents(dir.path() / "out" / "manifest-audio-sha256.txt"), "kept\n");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "manifest-sha256.txt"));

  const CliRun forced =
      RunCli({"--force", "--write-manifest", dir.File("out"), "-r", dir.File("m"), dir.File("c")});
  EXPECT_EQ(forced.status, 1) << forced.err;
  EXPECT_NE(Contents(dir.path() / "out" / "manifest-audio-sha256.txt"), "kept\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out"), fs::directory_iterator()), 3);
}

TEST(CliWriteManifest, TwoFilesAreRefused) {
  TempDir dir;
  WritePairs(dir);
  const CliRun run =
      RunCli({"--write-manifest", dir.File("out"), dir.File("m/plain.wav"), dir.File("c/plain.wav")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--write-manifest takes two folders or --manifest"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velmaris::testing
