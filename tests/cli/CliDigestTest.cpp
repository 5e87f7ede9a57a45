// --digest: each file's digest of its audio, the same for every form the samples are stored in
// and whatever the file is compared with, and of the whole file, as sha256sum and md5sum give it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <openssl/evp.h>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// The first word of what `tool` prints for `path`: sha256sum's, md5sum's and xxhsum's digest.
std::string ToolDigest(const std::vector<std::string>& tool, const std::string& path) {
  std::vector<std::string> argv = tool;
  argv.push_back(path);
  const std::optional<std::string> out = ToolOutput(argv);
  return out ? out->substr(0, out->find(' ')) : tool.at(0) + " failed";
}

std::string Sha256Of(const Bytes& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
  std::ostringstream hex;
  for (unsigned i = 0; i < length; ++i)
    hex << "0123456789abcdef"[digest[i] >> 4] << "0123456789abcdef"[digest[i] & 15];
  return hex.str();
}

// The text gives, after the report, each file's audio digests and then its whole file's; the
// audio SHA-256 is that of the 16-bit samples as little-endian bytes, worked out here, and the
// audio MD5 the one flac keeps.
TEST(CliDigest, TextLinesGiveTheAudioAndTheWholeFileOfEach) {
  VELMARIS_REQUIRE_TOOL("flac");
  VELMARIS_REQUIRE_TOOL("metaflac");
  TempDir dir;
  const std::vector<std::int16_t> samples = NoiseSamples(30000, 7);
  WavBuilder().Samples(samples).WriteTo(dir.File("m.wav"));
  ASSERT_TRUE(RunTool({"flac", "-s", "-f", "-o", dir.File("c.flac"), dir.File("m.wav")}));
  const CliRun run = RunCli({"--digest", "md5", "--digest", "sha256", dir.File("m.wav"), dir.File("c.flac")});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string audio = Sha256Of(EncodeSamples(samples));
  const std::string flacMd5 =
      ToolOutput({"metaflac", "--show-md5sum", dir.File("c.flac")}).value_or("").substr(0, 32);
  std::vector<std::string> expected;
  for (const auto& [n, file] : {std::pair{"1", "m.wav"}, std::pair{"2", "c.flac"}}) {
    expected.push_back(std::string("Audio SHA-256 of File ") + n + ": " + audio);
    expected.push_back(std::string("Audio MD5 of File ") + n + ": " + flacMd5);
    expected.push_back(std::string("Whole-file SHA-256 of File ") + n + ": " +
                       ToolDigest({"sha256sum"}, dir.File(file)));
    expected.push_back(std::string("Whole-file MD5 of File ") + n + ": " + ToolDigest({"md5sum"}, dir.File(file)));
  }
  std::vector<std::string> inOrder;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("Audio ", 0) == 0 || line.rfind("Whole-file ", 0) == 0) inOrder.push_back(line);
  }
  EXPECT_EQ(inOrder, expected);
  // The report itself ends before them, as without --digest.
  const CliRun plain = RunCli({dir.File("m.wav"), dir.File("c.flac")});
  EXPECT_EQ(run.out.substr(0, plain.out.size()), plain.out);
}

struct CopyForm {
  const char* name;
  std::vector<std::string> make;  // the tool's command; IN and OUT stand for the files
  const char* tool;
};

void PrintTo(const CopyForm& c, std::ostream* out) { *out << c.name; }

class DigestOfCopies : public ::testing::TestWithParam<CopyForm> {};

// A copy made by a peer tool has the master's audio digest; its whole file's is its own, as
// sha256sum gives it. Folder mode, in its JSON and its JSON lines, gives the same per file.
TEST_P(DigestOfCopies, HasTheMastersAudioDigest) {
  const CopyForm form = GetParam();
  VELMARIS_REQUIRE_TOOL(form.tool);
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "m");
  std::filesystem::create_directories(dir.path() / "c");
  WavBuilder().Samples(NoiseSamples(20000, 3)).WriteTo(dir.File("m/take.wav"));
  const std::string copy = dir.File(std::string("c/take.") + form.name);
  std::vector<std::string> make;
  for (const std::string& word : form.make)
    make.push_back(word == "IN" ? dir.File("m/take.wav") : word == "OUT" ? copy : word);
  ASSERT_TRUE(RunTool(make));
  const CliRun pair = RunCli({"--json", "--digest", "sha256", dir.File("m/take.wav"), copy});
  EXPECT_EQ(pair.status, 0) << pair.err;
  const json j = json::parse(pair.out);
  const json& master = j.at("master").at("digests");
  EXPECT_EQ(j.at("copy").at("digests").at("audio"), master.at("audio"));
  EXPECT_EQ(master.at("file").at("sha256"), ToolDigest({"sha256sum"}, dir.File("m/take.wav")));
  EXPECT_EQ(j.at("copy").at("digests").at("file").at("sha256"), ToolDigest({"sha256sum"}, copy));
  for (const char* mode : {"--json", "--jsonl"}) {
    const CliRun folders = RunCli({mode, "--digest", "sha256", dir.File("m"), dir.File("c")});
    EXPECT_EQ(folders.status, 0) << folders.err;
    const json entry = std::string(mode) == "--json" ? json::parse(folders.out).at(0)
                                                     : json::parse(folders.out.substr(0, folders.out.find('\n')));
    EXPECT_EQ(entry.at("master").at("digests"), master) << mode;
    EXPECT_EQ(entry.at("copy").at("digests"), j.at("copy").at("digests")) << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DigestOfCopies,
                         ::testing::Values(CopyForm{"flac", {"flac", "-s", "-f", "-o", "OUT", "IN"}, "flac"},
                                           CopyForm{"wv", {"wavpack", "-q", "-y", "IN", "-o", "OUT"}, "wavpack"},
                                           CopyForm{"aiff", {"sox", "IN", "OUT"}, "sox"},
                                           CopyForm{"w64", {"sox", "IN", "OUT"}, "sox"},
                                           CopyForm{"caf", {"sndfile-convert", "IN", "OUT"}, "sndfile-convert"}),
                         [](const auto& formInfo) { return std::string(formInfo.param.name); });

// A file's audio digest is its own: the master's is the same against a copy that differs in one
// sample and against a float copy, which is compared by its values; the changed copy's differs.
TEST(CliDigest, AFilesAudioDigestDoesNotDependOnItsCopy) {
  VELMARIS_REQUIRE_TOOL("xxhsum");
  TempDir dir;
  Noise(5000, 9).WriteTo(dir.File("m.wav"));
  WithChangedSamples(5000, 9, {777}).WriteTo(dir.File("changed.wav"));
  WriteBytes(dir.File("float.wav"),
             FormatWav(MakeFormat(SampleType::Float, 32, 2), std::vector<double>(200, 0.25)));
  const auto digests = [&](const std::string& copy) {
    const CliRun run = RunCli({"--json", "--digest", "xxh128", dir.File("m.wav"), dir.File(copy)});
    return json::parse(run.out);
  };
  const json changed = digests("changed.wav");
  const json other = digests("float.wav");
  EXPECT_EQ(changed.at("verdict"), "different");
  EXPECT_EQ(changed.at("master").at("digests"), other.at("master").at("digests"));
  EXPECT_NE(changed.at("copy").at("digests").at("audio").at("xxh128"),
            changed.at("master").at("digests").at("audio").at("xxh128"));
  EXPECT_EQ(changed.at("master").at("digests").at("file").at("xxh128"),
            ToolDigest({"xxhsum", "-H128"}, dir.File("m.wav")));
}

// RIFX stores its samples big-endian: its audio digest is that of the same samples in a WAV
// file, integers and floats alike.
TEST(CliDigest, ARifxFileHasTheAudioDigestOfItsWav) {
  TempDir dir;
  std::vector<double> values;
  for (int i = 0; i < 4000; ++i) values.push_back(static_cast<double>((i * 7919) % 2001 - 1000) / 1024.0);
  for (const auto& [name, format, width] : {std::tuple{"int32", MakeFormat(SampleType::Int, 32, 2), 4u},
                                            std::tuple{"float32", MakeFormat(SampleType::Float, 32, 2), 4u}}) {
    std::vector<double> scaled = values;
    if (format.type == SampleType::Int) {
      for (double& v : scaled) v = std::floor(v * 2097152.0);
    }
    const Bytes wav = FormatWav(format, scaled);
    WriteBytes(dir.File("m.wav"), wav);
    WriteBytes(dir.File("c.wav"), RifxOf(wav, width));
    const CliRun run = RunCli({"--json", "--digest", "sha256", dir.File("m.wav"), dir.File("c.wav")});
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("verdict"), "identical") << name << run.err;
    EXPECT_EQ(j.at("copy").at("digests").at("audio"), j.at("master").at("digests").at("audio")) << name;
    EXPECT_EQ(j.at("master").at("digests").at("audio").at("sha256"), Sha256Of(Bytes(wav.begin() + 44, wav.end())))
        << name;
  }
}

// Without --digest the JSON has no digests, as before the option existed.
TEST(CliDigest, WithoutTheOptionTheJsonHasNoDigests) {
  TempDir dir;
  Noise(500, 1).WriteTo(dir.File("m.wav"));
  const json j = json::parse(RunCli({"--json", dir.File("m.wav"), dir.File("m.wav")}).out);
  EXPECT_FALSE(j.at("master").contains("digests"));
  const CliRun wrong = RunCli({"--digest", "sha1", dir.File("m.wav"), dir.File("m.wav")});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--digest: one of sha256, sha512, xxh128, md5"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace velmaris::testing
