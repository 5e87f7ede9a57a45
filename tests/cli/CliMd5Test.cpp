// --md5: the digest of each file's sample data, as metaflac and md5sum give it, and the check of
// a BWF MD5 chunk; the verdict and the exit status are the same as without it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;
using namespace bytes;

Bytes PlainFmt(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 48000) {
  const std::uint32_t align = channels * bits / 8u;
  return Chunk("fmt ", U16(1) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits));
}
Bytes ExtensibleFmt(std::uint16_t channels, std::uint16_t bits, std::uint32_t mask, std::uint32_t rate = 48000,
                    std::uint16_t validBits = 0) {
  const std::uint32_t align = channels * bits / 8u;
  const Bytes pcm = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  return Chunk("fmt ", U16(0xFFFE) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits) +
                           U16(22) + U16(validBits ? validBits : bits) + U32(mask) + pcm);
}

Bytes NoiseBytes(std::size_t count, unsigned seed) {
  Bytes bytes(count);
  unsigned x = seed * 2654435761u + 1;
  for (std::uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// Samples of `sampleBytes` bytes whose lowest `unusedBits` bits are zero, as a writer of fewer
// valid bits than the container leaves them.
Bytes LowBitsCleared(Bytes bytes, std::size_t sampleBytes, unsigned unusedBits) {
  for (std::size_t i = 0; i < bytes.size(); i += sampleBytes)
    bytes[i] &= static_cast<std::uint8_t>(0xFF << unusedBits);
  return bytes;
}

// The digest md5sum gives for `bytes`, written to a file of their own.
std::string Md5sumOf(const TempDir& dir, const Bytes& bytes) {
  WriteBytes(dir.File("payload.bin"), bytes);
  const std::optional<std::string> out = ToolOutput({"md5sum", dir.File("payload.bin")});
  return out ? out->substr(0, 32) : std::string("md5sum failed");
}

std::vector<std::string> Md5Args(const std::string& master, const std::string& copy) {
  return {"--md5", "--json", master, copy};
}

struct FlacCase {
  const char* name;
  Bytes file;
  bool storedAsFlacHashes = true;
};

void PrintTo(const FlacCase& c, std::ostream* out) { *out << c.name; }

class Md5AgainstFlac : public ::testing::TestWithParam<FlacCase> {};

// FLAC keeps the MD5 of the samples as little-endian signed integers at their valid bits: flac_md5
// for every integer format, and the digest of the WAV data as stored for 16 to 32 bits whose
// container equals the valid bits.
TEST_P(Md5AgainstFlac, IsWhatMetaflacShowsForAFlacMadeFromTheFile) {
  VELMARIS_REQUIRE_TOOL("flac");
  VELMARIS_REQUIRE_TOOL("metaflac");
  TempDir dir;
  WriteBytes(dir.File("m.wav"), GetParam().file);
  ASSERT_TRUE(RunTool({"flac", "-s", "-f", "-o", dir.File("m.flac"), dir.File("m.wav")}));
  const std::optional<std::string> shown = ToolOutput({"metaflac", "--show-md5sum", dir.File("m.flac")});
  ASSERT_TRUE(shown);
  const CliRun run = RunCli(Md5Args(dir.File("m.wav"), dir.File("m.wav")));
  EXPECT_EQ(run.status, 0) << run.err;
  const json j = json::parse(run.out);
  for (const char* file : {"master", "copy"}) {
    EXPECT_EQ(j.at(file).at("flac_md5").get<std::string>() + "\n", *shown) << file;
    EXPECT_EQ(j.at(file).at("audio_md5").get<std::string>() + "\n" == *shown, GetParam().storedAsFlacHashes);
  }
  const CliRun text = RunCli({"--md5", dir.File("m.wav"), dir.File("m.wav")});
  EXPECT_NE(text.out.find("\nFLAC MD5 of File 2: " + *shown), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Md5AgainstFlac,
    ::testing::Values(
        FlacCase{"int16_stereo_canonical", Noise(3000, 5).Bytes()},
        FlacCase{"int24_stereo_extensible_between_chunks",
                 Riff(ExtensibleFmt(2, 24, 3) + Chunk("LIST", T("INFOISFT") + U32(2) + T("x")) +
                      Chunk("data", NoiseBytes(6 * 5000, 6)) + Chunk("JUNK", Bytes(5, 1)))},
        FlacCase{"int24_mono_odd_size_with_pad",
                 Riff(PlainFmt(1, 24) + Chunk("data", NoiseBytes(3 * 4001, 7)) + Chunk("LIST", Bytes(12, 'y')))},
        FlacCase{"int16_six_channels", Riff(ExtensibleFmt(6, 16, 0x3F) + Chunk("data", NoiseBytes(12 * 2500, 8)))},
        FlacCase{"uint8_mono", Riff(PlainFmt(1, 8) + Chunk("data", NoiseBytes(3001, 14))), false},
        FlacCase{"uint8_stereo", Riff(PlainFmt(2, 8) + Chunk("data", NoiseBytes(2 * 1500, 15))), false},
        FlacCase{"int20_in_24_extensible",
                 Riff(ExtensibleFmt(2, 24, 3, 48000, 20) +
                      Chunk("data", LowBitsCleared(NoiseBytes(6 * 3000, 16), 3, 4))),
                 false},
        FlacCase{"int12_in_16_extensible",
                 Riff(ExtensibleFmt(1, 16, 4, 48000, 12) +
                      Chunk("data", LowBitsCleared(NoiseBytes(2 * 3000, 17), 2, 4))),
                 false},
        FlacCase{"int32_stereo", Riff(ExtensibleFmt(2, 32, 3) + Chunk("data", NoiseBytes(8 * 2000, 18)))}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The data chunk's payload, without its pad byte and without what stands around it.
TEST(CliMd5, IsTheDigestOfTheDataChunkPayloadAlone) {
  TempDir dir;
  const Bytes data = NoiseBytes(2 * 777, 9);  // 777 mono 16-bit frames
  const Bytes odd = NoiseBytes(301, 10);      // 8-bit mono: an odd size
  WriteBytes(dir.File("m16.wav"), Riff(PlainFmt(1, 16) + Chunk("bext", Bytes(30, 2)) + Chunk("data", data) +
                                       Chunk("LIST", Bytes(4, 3))));
  WriteBytes(dir.File("m8.wav"), Riff(PlainFmt(1, 8) + Chunk("data", odd) + Chunk("JUNK", Bytes(6, 4))));
  const std::string want16 = Md5sumOf(dir, data);
  const std::string want8 = Md5sumOf(dir, odd);
  const json a = json::parse(RunCli(Md5Args(dir.File("m16.wav"), dir.File("m16.wav"))).out);
  EXPECT_EQ(a.at("master").at("audio_md5"), want16);
  const json b = json::parse(RunCli(Md5Args(dir.File("m8.wav"), dir.File("m8.wav"))).out);
  EXPECT_EQ(b.at("master").at("audio_md5"), want8);

  // Read canonically, the samples are every byte from 44 on, also behind the data size.
  WavBuilder canonical = Noise(1000, 11);
  canonical.Tail({1, 2, 3});
  canonical.WriteTo(dir.File("w.wav"));
  Bytes bytes = canonical.Bytes();
  const json w =
      json::parse(RunCli({"--md5", "--json", "--layout", "window", dir.File("w.wav"), dir.File("w.wav")}).out);
  EXPECT_EQ(w.at("master").at("audio_md5"), Md5sumOf(dir, Bytes(bytes.begin() + 44, bytes.end())));
}

// The report is the same as without --md5, and one line per file follows it; the exit status
// is that of the pair also where it is not compared, whose files' digests are still given.
TEST(CliMd5, TextLinesFollowTheUnchangedReportAndTheStatusStays) {
  TempDir dir;
  Noise(4000, 1).WriteTo(dir.File("m.wav"));
  Noise(4000, 1).WriteTo(dir.File("same.wav"));
  WithChangedSamples(4000, 1, {100}).WriteTo(dir.File("changed.wav"));
  const Bytes mono = NoiseBytes(2 * 500, 12);
  WriteBytes(dir.File("mono.wav"), Riff(PlainFmt(1, 16) + Chunk("data", mono)));
  const Bytes m = Noise(4000, 1).Bytes();
  const Bytes c = WithChangedSamples(4000, 1, {100}).Bytes();
  const std::string digestM = Md5sumOf(dir, Bytes(m.begin() + 44, m.end()));
  const std::string digestC = Md5sumOf(dir, Bytes(c.begin() + 44, c.end()));
  const std::string digestMono = Md5sumOf(dir, mono);
  struct Case {
    const char* copy;
    int status;
    std::string digest2;
  };
  for (const Case& k :
       {Case{"same.wav", 0, digestM}, Case{"changed.wav", 1, digestC}, Case{"mono.wav", 2, digestMono}}) {
    const CliRun plain = RunCli({dir.File("m.wav"), dir.File(k.copy)});
    const CliRun run = RunCli({"--md5", dir.File("m.wav"), dir.File(k.copy)});
    EXPECT_EQ(run.status, k.status) << k.copy;
    EXPECT_EQ(plain.status, k.status) << k.copy;
    // 16-bit samples as stored are what flac hashes: both digests agree.
    EXPECT_EQ(run.out,
              plain.out + "MD5 of the sample data of File 1: " + digestM + "\nFLAC MD5 of File 1: " + digestM +
                  "\nMD5 of the sample data of File 2: " + k.digest2 + "\nFLAC MD5 of File 2: " + k.digest2 + "\n")
        << k.copy;
    EXPECT_EQ(run.err, plain.err) << k.copy;
  }
  // A file that cannot be opened has no digest to give: no line, and the status of the pair.
  const CliRun missing = RunCli({"--md5", dir.File("m.wav"), dir.File("none.wav")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out.find("MD5 of"), std::string::npos) << missing.out;
}

// A BWF MD5 chunk behind the data, checked against the data where it is a digest's 16 bytes.
TEST(CliMd5, AnMd5ChunkIsCheckedAgainstTheSampleData) {
  TempDir dir;
  const Bytes data = NoiseBytes(4 * 3000, 13);
  Bytes digest;
  {
    const std::string hex = Md5sumOf(dir, data);
    for (std::size_t i = 0; i < 32; i += 2)
      digest.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  Bytes wrong = digest;
  wrong[15] ^= 0x01;
  const Bytes twelve(digest.begin(), digest.begin() + 12);
  const auto withChunk = [&](const Bytes& payload) {
    return Riff(PlainFmt(2, 16, 44100) + Chunk("data", data) + Chunk("MD5 ", payload));
  };
  WriteBytes(dir.File("plain.wav"),
             Riff(PlainFmt(2, 16, 44100) + Chunk("data", data) + Chunk("JUNK", Bytes(2, 0))));
  struct Case {
    const char* name;
    Bytes chunk;
    json matches;
    std::string problem;  // a line on standard error, or none
  };
  const Case cases[] = {
      {"a chunk that matches", digest, true, ""},
      {"a chunk that does not match", wrong, false, ": its MD5 chunk does not match its sample data\n"},
      {"a chunk of 12 bytes, which is no digest", twelve, nullptr, ""},
  };
  const auto hex = [](const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
    return text;
  };
  for (const Case& c : cases) {
    WriteBytes(dir.File("c.wav"), withChunk(c.chunk));
    const CliRun run = RunCli(Md5Args(dir.File("plain.wav"), dir.File("c.wav")));
    // The samples are the same: the pair is identical whatever the chunk says.
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("verdict"), "identical") << c.name;
    EXPECT_EQ(j.at("master").at("embedded_md5"), nullptr) << c.name;
    EXPECT_EQ(j.at("copy").at("embedded_md5"), (json{{"value", hex(c.chunk)}, {"matches", c.matches}})) << c.name;
    EXPECT_EQ(j.at("copy").at("audio_md5"), hex(digest)) << c.name;
    EXPECT_EQ(run.err, c.problem.empty() ? "" : "velmaris-cli: " + dir.File("c.wav") + c.problem) << c.name;

    // Without --md5 nothing is hashed: the chunk is given as stored, unchecked.
    const json unchecked = json::parse(RunCli({"--json", dir.File("plain.wav"), dir.File("c.wav")}).out);
    EXPECT_EQ(unchecked.at("copy").at("embedded_md5"), (json{{"value", hex(c.chunk)}, {"matches", nullptr}}))
        << c.name;
    EXPECT_EQ(unchecked.at("copy").at("audio_md5"), nullptr) << c.name;
  }
}

// Where OpenSSL's configuration leaves MD5 out, the analysis run says so in one line and goes on.
TEST(CliMd5, WithoutMd5InTheLibraryTheRunSaysSoAndKeepsItsStatus) {
  TempDir dir;
  {
    std::ofstream config(dir.File("openssl.cnf"));
    config << "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
              "[provider_sect]\nbase = base_sect\n[base_sect]\nactivate = 1\n";
  }
  Noise(2000, 3).WriteTo(dir.File("m.wav"));
  WithChangedSamples(2000, 3, {7}).WriteTo(dir.File("c.wav"));
  CliEnvironment environment;
  environment.variables["OPENSSL_CONF"] = dir.File("openssl.cnf");
  const CliRun plain = RunCli({dir.File("m.wav"), dir.File("c.wav")}, environment);
  const CliRun run = RunCli({"--md5", dir.File("m.wav"), dir.File("c.wav")}, environment);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, plain.out);
  EXPECT_EQ(run.err, plain.err + "velmaris-cli: MD5 not available\n");
  const CliRun asJson = RunCli(Md5Args(dir.File("m.wav"), dir.File("c.wav")), environment);
  EXPECT_EQ(asJson.status, 1);
  const json j = json::parse(asJson.out);
  EXPECT_EQ(j.at("master").at("audio_md5"), nullptr);
  EXPECT_EQ(j.at("problems"), json::array({"MD5 not available"}));
}

// Folder mode hashes too, one pair after the other on each worker, and gives the digests in
// its JSON.
TEST(CliMd5, FolderModeGivesTheDigestsInItsJson) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "m");
  std::filesystem::create_directories(dir.path() / "c");
  const WavBuilder file = Noise(1500, 4);
  file.WriteTo(dir.File("m/a.wav"));
  file.WriteTo(dir.File("c/a.wav"));
  const Bytes bytes = file.Bytes();
  const CliRun run = RunCli({"--md5", "--json", dir.File("m"), dir.File("c")});
  EXPECT_EQ(run.status, 0) << run.err;
  const json j = json::parse(run.out);
  ASSERT_EQ(j.size(), 1u) << run.out;
  const std::string want = Md5sumOf(dir, Bytes(bytes.begin() + 44, bytes.end()));
  EXPECT_EQ(j.at(0).at("master").at("audio_md5"), want);
  EXPECT_EQ(j.at(0).at("copy").at("audio_md5"), want);
}

// A FLAC file's STREAMINFO holds the MD5 of its samples: it is the file's embedded_md5, checked
// against its flac_md5; a wrong one says so on standard error, and the verdict stays the samples'.
TEST(CliMd5, TheMd5AFlacHoldsIsCheckedAgainstItsSamples) {
  VELMARIS_REQUIRE_TOOL("flac");
  VELMARIS_REQUIRE_TOOL("metaflac");
  TempDir dir;
  WriteBytes(dir.File("m.wav"), Riff(PlainFmt(2, 24) + Chunk("data", NoiseBytes(6 * 4000, 21))));
  ASSERT_TRUE(RunTool({"flac", "-s", "-f", "-o", dir.File("c.flac"), dir.File("m.wav")}));
  const std::optional<std::string> shown = ToolOutput({"metaflac", "--show-md5sum", dir.File("c.flac")});
  ASSERT_TRUE(shown);
  const std::string digest = shown->substr(0, 32);
  const json right = json::parse(RunCli(Md5Args(dir.File("m.wav"), dir.File("c.flac"))).out);
  EXPECT_EQ(right.at("verdict"), "identical");
  EXPECT_EQ(right.at("copy").at("flac_md5"), digest);
  EXPECT_EQ(right.at("copy").at("embedded_md5"), (json{{"value", digest}, {"matches", true}}));
  EXPECT_EQ(right.at("master").at("embedded_md5"), nullptr);

  // The MD5 is STREAMINFO's last 16 bytes: "fLaC", the block header, then 18 bytes before it.
  std::ifstream in(dir.File("c.flac"), std::ios::binary);
  Bytes flac((std::istreambuf_iterator<char>(in)), {});
  flac[4 + 4 + 18 + 15] ^= 0x01;
  WriteBytes(dir.File("wrong.flac"), flac);
  const CliRun run = RunCli(Md5Args(dir.File("m.wav"), dir.File("wrong.flac")));
  const json wrong = json::parse(run.out);
  EXPECT_EQ(wrong.at("verdict"), "identical");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(wrong.at("copy").at("embedded_md5").at("matches"), false);
  EXPECT_EQ(wrong.at("copy").at("flac_md5"), digest);
  EXPECT_NE(run.err.find("wrong.flac: the MD5 it holds does not match its samples"), std::string::npos) << run.err;
}

// wavpack keeps the MD5 of the samples as the WAV file it was made from held them: 8-bit ones
// unsigned, fewer valid bits than the container left-justified, floats as stored. It is the
// file's embedded_md5, matched against its audio_md5.
TEST(CliMd5, TheMd5AWavPackHoldsIsOfTheSamplesAsTheWavFileHeldThem) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  const SampleFormat floats = MakeFormat(SampleType::Float, 32, 2);
  std::vector<double> values;
  for (int i = 0; i < 2 * 3000; ++i) values.push_back(static_cast<float>((i * 7919 % 2001 - 1000) / 1250.0));
  const Bytes floatWav = FormatWav(floats, values);
  const struct {
    const char* name;
    Bytes wav;
  } cases[] = {
      {"8", Riff(PlainFmt(2, 8) + Chunk("data", NoiseBytes(2 * 3000, 5)))},
      {"12 in 16",
       Riff(ExtensibleFmt(2, 16, 3, 48000, 12) + Chunk("data", LowBitsCleared(NoiseBytes(4 * 3000, 5), 2, 4)))},
      {"16", Riff(PlainFmt(2, 16) + Chunk("data", NoiseBytes(4 * 3000, 5)))},
      {"20 in 24",
       Riff(ExtensibleFmt(2, 24, 3, 48000, 20) + Chunk("data", LowBitsCleared(NoiseBytes(6 * 3000, 5), 3, 4)))},
      {"32", Riff(PlainFmt(2, 32) + Chunk("data", NoiseBytes(8 * 3000, 5)))},
      {"float", floatWav},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.File("m.wav"), c.wav);
    ASSERT_TRUE(RunTool({"wavpack", "-q", "-y", "-m", dir.File("m.wav"), "-o", dir.File("c.wv")}));
    const std::size_t dataAt =
        static_cast<std::size_t>(
            std::search(c.wav.begin(), c.wav.end(), std::begin("data"), std::end("data") - 1) - c.wav.begin()) +
        8;
    const std::string digest =
        Md5sumOf(dir, Bytes(c.wav.begin() + static_cast<std::ptrdiff_t>(dataAt), c.wav.end()));
    const CliRun run = RunCli(Md5Args(dir.File("m.wav"), dir.File("c.wv")));
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("copy").at("audio_md5"), digest);
    EXPECT_EQ(j.at("copy").at("embedded_md5"), (json{{"value", digest}, {"matches", true}}));
    EXPECT_EQ(run.err.find("does not match"), std::string::npos) << run.err;
  }
}

// A RIFX file: audio_md5 of its payload as stored, big-endian; flac_md5 that of its values, the
// same as for the little-endian master it was turned from.
TEST(CliMd5, ARifxFilesDigestIsOfItsBytesAsStoredAndFlacsOfItsValues) {
  for (const int bits : {16, 24}) {
    SCOPED_TRACE(bits);
    TempDir dir;
    const std::size_t width = static_cast<std::size_t>(bits / 8);
    const Bytes payload = NoiseBytes(2 * width * 1500, 21);
    const Bytes wav = Riff(PlainFmt(2, static_cast<std::uint16_t>(bits)) + Chunk("data", payload));
    WriteBytes(dir.File("m.wav"), wav);
    const Bytes rifx = RifxOf(wav, width);
    WriteBytes(dir.File("c.wav"), rifx);
    const CliRun run = RunCli({"--md5", "--json", "--layout", "chunks", dir.File("m.wav"), dir.File("c.wav")});
    ASSERT_EQ(run.status, 0) << run.err;
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("copy").at("audio_md5"), Md5sumOf(dir, Bytes(rifx.begin() + 44, rifx.end())));
    EXPECT_EQ(j.at("copy").at("flac_md5"), j.at("master").at("flac_md5"));
    EXPECT_EQ(j.at("master").at("audio_md5"), Md5sumOf(dir, payload));
  }
}

}  // namespace
}  // namespace velmaris::testing
