// AIFF, AIFF-C, W64 and CAF files written here byte by byte (ALAC by sndfile-convert), holding
// every value of 8 and 16 bits and a spread of 24 and 32, read back by velmaris-cli against a
// WAV of the same values: any slip of a byte order, a sign or a shift shows as a difference.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/CliProcess.h"
#include "cli/ExternalTools.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kChangedChannel = 1;

// Every value of the depth (8 and 16 bits: on both channels, in two orders), or for 20, 24 and
// 32 bits a stride through the range with both ends and the values around zero.
std::vector<std::int64_t> Values(int bits) {
  const std::int64_t low = -(std::int64_t{1} << (bits - 1));
  const std::int64_t span = std::int64_t{1} << bits;
  const std::int64_t frames = bits <= 16 ? span : 70000;
  std::vector<std::int64_t> values;
  for (std::int64_t i = 0; i < frames; ++i) {
    const std::int64_t left = bits <= 16 ? low + i : low + i * (span / frames);
    const std::int64_t right = low + static_cast<std::int64_t>((static_cast<std::uint64_t>(i) * 2654435761u) %
                                                               static_cast<std::uint64_t>(span));
    values.push_back(left);
    values.push_back(right);
  }
  for (const std::int64_t edge : {low, low + 1, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, -low - 1})
    values.push_back(edge);
  // Whole frames, a multiple of 8 bytes at 8 bits: a W64's data chunk then ends without padding.
  while (values.size() % 8) values.push_back(-low - 1);
  return values;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void AppendInteger(Bytes& out, std::uint64_t value, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - i : i))));
}
void AppendTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// How a file of the container stores one sample: integer (8-bit signed or unsigned), or the
// value scaled into a float of 4 or 8 bytes.
struct Coding {
  int bytes;
  bool bigEndian;
  bool unsigned8 = false;
  bool floats = false;
};

Bytes SampleBytes(const std::vector<std::int64_t>& values, int bits, const Coding& coding) {
  Bytes out;
  for (const std::int64_t v : values) {
    if (!coding.floats) {
      AppendInteger(out, static_cast<std::uint64_t>(v + (coding.unsigned8 ? 0x80 : 0)), coding.bytes,
                    coding.bigEndian);
    } else if (coding.bytes == 4) {
      AppendInteger(out,
                    std::bit_cast<std::uint32_t>(static_cast<float>(std::ldexp(static_cast<double>(v), 1 - bits))),
                    4, coding.bigEndian);
    } else {
      AppendInteger(out, std::bit_cast<std::uint64_t>(std::ldexp(static_cast<double>(v), 1 - bits)), 8,
                    coding.bigEndian);
    }
  }
  return out;
}

// The WAV master: a plain fmt, or EXTENSIBLE where the valid bits fall short of the container.
// Float masters hold the values scaled by 2^(1 - bits) in `floatBits`.
Bytes Master(const std::vector<std::int64_t>& values, int bits, int floatBits) {
  const bool floats = floatBits != 0;
  const int container = floats ? floatBits : 8 * ((bits + 7) / 8);
  if (floats || bits % 8 == 0) {
    SampleFormat format = MakeFormat(floats      ? SampleType::Float
                                     : bits == 8 ? SampleType::UInt8
                                                 : SampleType::Int,
                                     container, 2);
    std::vector<double> samples;
    for (const std::int64_t v : values)
      samples.push_back(floats ? std::ldexp(static_cast<double>(v), 1 - bits) : static_cast<double>(v));
    return FormatWav(format, samples);
  }
  std::vector<std::int64_t> shifted;
  for (const std::int64_t v : values) shifted.push_back(v * (std::int64_t{1} << (container - bits)));
  const Bytes data = SampleBytes(shifted, container, {container / 8, false});
  Bytes fmt;
  AppendInteger(fmt, 0xFFFE, 2, false);
  AppendInteger(fmt, 2, 2, false);
  AppendInteger(fmt, 44100, 4, false);
  AppendInteger(fmt, static_cast<std::uint64_t>(44100 * 2 * container / 8), 4, false);
  AppendInteger(fmt, static_cast<std::uint64_t>(2 * container / 8), 2, false);
  AppendInteger(fmt, static_cast<std::uint64_t>(container), 2, false);
  AppendInteger(fmt, 22, 2, false);
  AppendInteger(fmt, static_cast<std::uint64_t>(bits), 2, false);
  AppendInteger(fmt, 3, 4, false);
  Append(fmt,
         Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  Bytes body;
  AppendTag(body, "WAVE");
  const auto chunk = [&body](const char* id, const Bytes& b) {
    AppendTag(body, id);
    AppendInteger(body, b.size(), 4, false);
    Append(body, b);
  };
  chunk("fmt ", fmt);
  chunk("data", data);
  Bytes out;
  AppendTag(out, "RIFF");
  AppendInteger(out, body.size(), 4, false);
  Append(out, body);
  return out;
}

struct ExactCase {
  const char* name;
  int bits;
  int floatBits;          // 0 for integers
  const char* container;  // as JSON names it
  const char* codec;
  // The copy's bytes.
  std::function<Bytes(const std::vector<std::int64_t>&, int)> write;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

Bytes AiffOf(const std::vector<std::int64_t>& v, int bits, const char* compression, Coding coding) {
  return AiffFile(SampleBytes(v, bits, coding), bits, v.size() / 2, compression);
}

// clang-format off
const ExactCase kCases[] = {
    {"aiff8",      8, 0, "aiff", "pcm",   [](auto& v, int b) { return AiffOf(v, b, nullptr, {1, true}); }},
    {"aiff16",    16, 0, "aiff", "pcm",   [](auto& v, int b) { return AiffOf(v, b, nullptr, {2, true}); }},
    {"aiff24",    24, 0, "aiff", "pcm",   [](auto& v, int b) { return AiffOf(v, b, nullptr, {3, true}); }},
    {"aiff32",    32, 0, "aiff", "pcm",   [](auto& v, int b) { return AiffOf(v, b, nullptr, {4, true}); }},
    {"aifc_none16", 16, 0, "aifc", "pcm", [](auto& v, int b) { return AiffOf(v, b, "NONE", {2, true}); }},
    {"aifc_none24", 24, 0, "aifc", "pcm", [](auto& v, int b) { return AiffOf(v, b, "NONE", {3, true}); }},
    {"aifc_sowt16", 16, 0, "aifc", "pcm", [](auto& v, int b) { return AiffOf(v, b, "sowt", {2, false}); }},
    {"aifc_sowt24", 24, 0, "aifc", "pcm", [](auto& v, int b) { return AiffOf(v, b, "sowt", {3, false}); }},
    {"aifc_fl32", 24, 32, "aifc", "float",
     [](auto& v, int b) { return AiffFile(SampleBytes(v, b, {4, true, false, true}), 32, v.size() / 2, "fl32"); }},
    {"aifc_fl64", 24, 64, "aifc", "float",
     [](auto& v, int b) { return AiffFile(SampleBytes(v, b, {8, true, false, true}), 64, v.size() / 2, "fl64"); }},
    {"w64_8",      8, 0, "w64", "pcm",    [](auto& v, int b) { return W64File(SampleBytes(v, b, {1, false, true}), 8, false); }},
    {"w64_16",    16, 0, "w64", "pcm",    [](auto& v, int b) { return W64File(SampleBytes(v, b, {2, false}), b, false); }},
    {"w64_24",    24, 0, "w64", "pcm",    [](auto& v, int b) { return W64File(SampleBytes(v, b, {3, false}), b, false); }},
    {"w64_32",    32, 0, "w64", "pcm",    [](auto& v, int b) { return W64File(SampleBytes(v, b, {4, false}), b, false); }},
    {"caf_be16",  16, 0, "caf", "pcm",    [](auto& v, int b) { return CafFile(SampleBytes(v, b, {2, true}), b, false, false); }},
    {"caf_be24",  24, 0, "caf", "pcm",    [](auto& v, int b) { return CafFile(SampleBytes(v, b, {3, true}), b, false, false); }},
    {"caf_le16",  16, 0, "caf", "pcm",    [](auto& v, int b) { return CafFile(SampleBytes(v, b, {2, false}), b, true, false); }},
    {"caf_le24",  24, 0, "caf", "pcm",    [](auto& v, int b) { return CafFile(SampleBytes(v, b, {3, false}), b, true, false); }},
    {"caf_be32",  32, 0, "caf", "pcm",    [](auto& v, int b) { return CafFile(SampleBytes(v, b, {4, true}), b, false, false); }},
    {"caf_float", 24, 32, "caf", "float",
     [](auto& v, int b) { return CafFile(SampleBytes(v, b, {4, true, false, true}), 32, false, true); }},
    // No ALAC rows: libsndfile 1.2.0's ALAC encoder (sndfile-convert) does not give these values
    // back the same on every machine, so a failure here would be the encoder's. The ALAC reader
    // is held by the copy table of tests/forms/SndfileCopiesTest.cpp.
};
// clang-format on

class SndfileExact : public ::testing::TestWithParam<ExactCase> {};

// The copy of `values` in the case's container, written at `path`.
void WriteCopy(const ExactCase& c, const std::vector<std::int64_t>& values, const std::string& path) {
  WriteBytes(path, c.write(values, c.bits));
}

TEST_P(SndfileExact, EveryValueComesBackAndOneChangedSampleIsFoundWhereItIs) {
  const ExactCase& c = GetParam();
  TempDir dir;
  std::vector<std::int64_t> values = Values(c.bits);
  WriteBytes(dir.File("master.wav"), Master(values, c.bits, c.floatBits));
  const std::string extension = std::string(".") + (std::string(c.container) == "w64"   ? "w64"
                                                    : std::string(c.container) == "caf" ? "caf"
                                                                                        : "aif");
  WriteCopy(c, values, dir.File("copy" + extension));
  const std::size_t changedFrame = values.size() / 2 - 5;
  std::int64_t& changed = values[changedFrame * 2 + kChangedChannel];
  changed = changed == 0 ? 1 : changed / 2;
  WriteCopy(c, values, dir.File("changed" + extension));

  const CliRun same = RunCli({"--json", dir.File("master.wav"), dir.File("copy" + extension)});
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  const json s = json::parse(same.out);
  EXPECT_EQ(s["verdict"], "identical");
  EXPECT_EQ(s["copy"]["container"], c.container);
  EXPECT_EQ(s["copy"]["codec"], c.codec);
  EXPECT_EQ(s["samples_compared"], values.size());

  const CliRun differs = RunCli({"--json", dir.File("master.wav"), dir.File("changed" + extension)});
  EXPECT_EQ(differs.status, 1) << differs.out << differs.err;
  const json d = json::parse(differs.out);
  EXPECT_EQ(d["differing_samples"], 1);
  EXPECT_EQ(d["first_difference_frame"], changedFrame);
  EXPECT_EQ(d["differing_samples_per_channel"], json::array({0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Containers, SndfileExact, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExactCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmaris::testing

namespace velmaris::testing {
namespace {

// ffmpeg writes ALAC in CAF with format flags 0, where libsndfile wants the depth (1 to 4).
TEST(SndfileAlacRefused, InOneLineThatNamesTheReason) {
  VELMARIS_REQUIRE_TOOL("sndfile-convert");
  TempDir dir;
  WriteBytes(dir.File("m.wav"), Master(Values(16), 16, 0));
  ASSERT_TRUE(RunTool({"sndfile-convert", "-alac16", dir.File("m.wav"), dir.File("c.caf")}));
  Bytes caf = ReadAll(dir.File("c.caf"));
  ASSERT_EQ(std::string(caf.begin() + 28, caf.begin() + 32), "alac");
  std::fill(caf.begin() + 32, caf.begin() + 36, 0);
  WriteBytes(dir.File("c.caf"), caf);

  const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.caf")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "velmaris-cli: " + dir.File("m.wav") + " and " + dir.File("c.caf") +
                         ": not comparable (not read: ALAC with format flags 0, which libsndfile rejects)\n");
}

}  // namespace
}  // namespace velmaris::testing
