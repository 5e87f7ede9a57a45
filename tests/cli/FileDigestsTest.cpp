// The digests of one file: its audio's the same for each form the samples are stored in, and
// its whole file's what sha256sum, md5sum and xxhsum give.

#include "FileDigests.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "Md5.h"
#include "cli/ExternalTools.h"
#include "input/forms/LosslessReaders.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RunTool;
using testing::TempDir;
using testing::ToolOutput;
using testing::WriteBytes;

constexpr std::size_t kFrames = 100000;  // 24-bit data spans pieces with samples split between them

struct Depth {
  const char* name;
  int bits;
  bool floats;
};

// Full-scale values of `bits` (the extremes first), or floats in [-1, 1).
std::vector<double> Values(const Depth& depth) {
  std::vector<double> values;
  std::uint64_t state = 12345;
  const double top = std::ldexp(1.0, depth.bits - 1);
  values.push_back(depth.floats ? -1.0 : -top);
  values.push_back(depth.floats ? 0.5 : top - 1);
  while (values.size() < 2 * kFrames) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double unit = static_cast<double>(state >> 11) / std::ldexp(1.0, 53);  // [0, 1)
    values.push_back(depth.floats ? 2 * unit - 1 : std::floor(unit * 2 * top) - top);
  }
  return values;
}

// Each value in `width` bytes, little- or big-endian: integers in two's complement, floats as float.
Bytes Stored(const Depth& depth, const std::vector<double>& values, bool bigEndian) {
  const int width = depth.bits / 8;
  Bytes out;
  for (const double v : values) {
    const std::uint64_t bits = depth.floats ? std::bit_cast<std::uint32_t>(static_cast<float>(v))
                                            : static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    for (int i = 0; i < width; ++i) {
      out.push_back(static_cast<std::uint8_t>(bits >> (8 * (bigEndian ? width - 1 - i : i))));
    }
  }
  return out;
}

std::string Sha256Hex(const Bytes& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
  return HexText(digest, length);
}

// The file of `form` holding `values`, written under `dir`; nothing where the form cannot hold
// the depth or its tool is missing.
std::optional<std::string> WriteForm(const std::string& form, const Depth& depth,
                                     const std::vector<double>& values, const TempDir& dir) {
  const std::string path = dir.File(std::string(depth.name) + "." + form);
  const bool eight = depth.bits == 8 && !depth.floats;
  if (form == "wav" || form == "flac" || form == "wv") {
    const SampleType type = depth.floats ? SampleType::Float : eight ? SampleType::UInt8 : SampleType::Int;
    const std::string wav = dir.File(std::string(depth.name) + ".wav");
    WriteBytes(wav, testing::FormatWav(testing::MakeFormat(type, depth.bits, 2), values));
    if (form == "wav") return wav;
    if (form == "flac" && (depth.floats || !testing::HaveTool("flac"))) return std::nullopt;
    if (form == "wv" && !testing::HaveTool("wavpack")) return std::nullopt;
    const bool made = form == "flac" ? RunTool({"flac", "-s", "-f", "-o", path, wav})
                                     : RunTool({"wavpack", "-q", "-y", wav, "-o", path});
    EXPECT_TRUE(made) << form << " " << depth.name;
    return path;
  }
  if (form == "aiff") {
    WriteBytes(path, testing::AiffFile(Stored(depth, values, true), depth.bits, kFrames,
                                       depth.floats ? "fl32" : nullptr));
  } else if (form == "w64") {
    Bytes little = Stored(depth, values, false);
    if (eight) {
      for (std::uint8_t& b : little) b = static_cast<std::uint8_t>(b ^ 0x80);  // unsigned, as in WAV
    }
    WriteBytes(path, testing::W64File(little, depth.bits, depth.floats));
  } else {
    WriteBytes(path, testing::CafFile(Stored(depth, values, true), depth.bits, false, depth.floats));
  }
  return path;
}

const forms::LosslessReaders kReaders;

class AudioDigestOfForms : public ::testing::TestWithParam<Depth> {};

// Every form holds the samples in its own byte order and sign; the audio digest is the SHA-256 of
// them as flac hashes them (floats little-endian), worked out here from the values themselves.
TEST_P(AudioDigestOfForms, IsTheDigestOfTheSamplesInFlacsForm) {
  const Depth depth = GetParam();
  const std::vector<double> values = Values(depth);
  const std::string expected = Sha256Hex(Stored(depth, values, false));
  TempDir dir;
  std::vector<std::string> digestedForms;
  for (const std::string form : {"wav", "flac", "wv", "aiff", "w64", "caf"}) {
    const std::optional<std::string> path = WriteForm(form, depth, values, dir);
    if (!path) continue;
    digestedForms.push_back(form);
    const DigestedFile digested = DigestFile(*path, {DigestAlgorithm::Sha256}, &kReaders);
    EXPECT_EQ(digested.problem, "") << form;
    EXPECT_EQ(digested.layout.format.channels, 2) << form;
    ASSERT_EQ(digested.digests.audio.count(DigestAlgorithm::Sha256), 1u) << form << " " << depth.name;
    EXPECT_EQ(digested.digests.audio.at(DigestAlgorithm::Sha256), expected) << form << " " << depth.name;
  }
  // flac holds no floats; every other form holds every depth.
  const bool tools = testing::HaveTool("flac") && testing::HaveTool("wavpack");
  if (tools) {
    EXPECT_EQ(digestedForms.size(), depth.floats ? 5u : 6u);
  }
}

// One sample changed by its smallest step changes the audio digest.
TEST_P(AudioDigestOfForms, ChangesWithOneSample) {
  const Depth depth = GetParam();
  std::vector<double> values = Values(depth);
  TempDir dir;
  const std::optional<std::string> path = WriteForm("wav", depth, values, dir);
  const std::string before =
      DigestFile(*path, {DigestAlgorithm::Sha256}, &kReaders).digests.audio.at(DigestAlgorithm::Sha256);
  values[kFrames] += depth.floats ? 0x1p-20 : 1.0;
  WriteForm("wav", depth, values, dir);
  const std::string after =
      DigestFile(*path, {DigestAlgorithm::Sha256}, &kReaders).digests.audio.at(DigestAlgorithm::Sha256);
  EXPECT_NE(before, after);
}

INSTANTIATE_TEST_SUITE_P(Depths, AudioDigestOfForms,
                         ::testing::Values(Depth{"int8", 8, false}, Depth{"int16", 16, false},
                                           Depth{"int24", 24, false}, Depth{"int32", 32, false},
                                           Depth{"float32", 32, true}),
                         [](const auto& depthInfo) { return std::string(depthInfo.param.name); });

std::string FirstWord(const std::optional<std::string>& line) {
  return line ? line->substr(0, line->find(' ')) : std::string("(tool failed)");
}

// The whole file's digests are those of the tools archives check them with, with and without threads.
TEST(FileDigests, OfTheWholeFileAreWhatTheToolsGive) {
  VELMARIS_REQUIRE_TOOL("xxhsum");
  TempDir dir;
  const Depth depth{"int24", 24, false};
  const std::string path = *WriteForm("aiff", depth, Values(depth), dir);
  for (const bool threads : {true, false}) {
    const DigestedFile digested = DigestFile(
        path, {DigestAlgorithm::Md5, DigestAlgorithm::Sha256, DigestAlgorithm::Sha512, DigestAlgorithm::Xxh128},
        &kReaders, {}, threads);
    const auto& file = digested.digests.file;
    EXPECT_EQ(file.at(DigestAlgorithm::Sha256), FirstWord(ToolOutput({"sha256sum", path})));
    EXPECT_EQ(file.at(DigestAlgorithm::Sha512), FirstWord(ToolOutput({"sha512sum", path})));
    EXPECT_EQ(file.at(DigestAlgorithm::Md5), FirstWord(ToolOutput({"md5sum", path})));
    EXPECT_EQ(file.at(DigestAlgorithm::Xxh128), FirstWord(ToolOutput({"xxhsum", "-H128", path})));
    EXPECT_EQ(digested.digests.audio.size(), 4u);
    EXPECT_EQ(digested.layout.container, Container::Aiff);
  }
}

// A file that cannot be read says why and gives no digest; one whose format holds no samples to
// hash gives its file's digests only.
TEST(FileDigests, NoneWhereTheFileIsMissingOrHoldsNoSamples) {
  TempDir dir;
  const DigestedFile missing = DigestFile(dir.File("none.wav"), {DigestAlgorithm::Sha256}, &kReaders);
  EXPECT_NE(missing.problem, "");
  EXPECT_TRUE(missing.digests.audio.empty());
  EXPECT_TRUE(missing.digests.file.empty());
  WriteBytes(dir.File("text.wav"), Bytes{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  const DigestedFile text = DigestFile(dir.File("text.wav"), {DigestAlgorithm::Sha256}, &kReaders);
  EXPECT_TRUE(text.digests.audio.empty());
  EXPECT_EQ(text.digests.file.at(DigestAlgorithm::Sha256),
            FirstWord(ToolOutput({"sha256sum", dir.File("text.wav")})));
}

}  // namespace
}  // namespace velmaris::cli
