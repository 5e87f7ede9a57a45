#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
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

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A canonical file's bytes with a chunk put in between its fmt chunk and its data chunk, as
// ffmpeg writes LIST there; the RIFF size grows with it.
std::vector<std::uint8_t> WithChunkBeforeData(const WavBuilder& canonical, const std::string& tag,
                                              std::vector<std::uint8_t> payload) {
  const Bytes bytes = canonical.Bytes();
  // The form's chunks after "WAVE": fmt (24 bytes), then the new chunk, then the data chunk.
  return Riff(Bytes(bytes.begin() + 12, bytes.begin() + 36) + Chunk(tag, payload) +
              Bytes(bytes.begin() + 36, bytes.end()));
}

TEST(CliLayout, AListChunkBeforeTheDataIsSkippedAndTheSamplesCompare) {
  TempDir dir;
  const WavBuilder master = Noise(3000, 7);
  master.WriteTo(dir.File("m.wav"));
  WriteBytes(dir.File("c.wav"), WithChunkBeforeData(master, "LIST", std::vector<std::uint8_t>(26, 'x')));
  const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Sample data: \t\t44 + 12000 / 78 + 12000 bytes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n5998 samples compared.\n0 of them are not identical (0.000%)!\n"), std::string::npos)
      << run.out;

  const CliRun asJson = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  const json j = json::parse(asJson.out);
  EXPECT_EQ(j.at("master").at("layout"), "window");
  EXPECT_EQ(j.at("copy").at("layout"), "chunks");
  EXPECT_EQ(j.at("copy").at("chunks"), json::parse(R"(["fmt ", "LIST", "data"])"));
  EXPECT_EQ(j.at("copy").at("data_offset"), 78);
  EXPECT_EQ(j.at("copy").at("data_bytes"), 12000);

  // Read canonically, the copy's LIST bytes are samples: the same pair is not identical.
  EXPECT_NE(RunCli({"--layout", "window", dir.File("m.wav"), dir.File("c.wav")}).status, 0);
}

TEST(CliLayout, FormatsThatDifferAreNotComparableInOneLine) {
  TempDir dir;
  Noise(500, 1).WriteTo(dir.File("stereo.wav"));
  WavBuilder mono = Noise(500, 1);
  mono.EditHeader().ChannelCount = 1;
  mono.EditHeader().BlockAlign = 2;
  mono.WriteTo(dir.File("mono.wav"));
  const CliRun run = RunCli({dir.File("mono.wav"), dir.File("stereo.wav")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "velmaris-cli: " + dir.File("mono.wav") + " and " + dir.File("stereo.wav") +
                         ": not comparable (16-bit integer mono 44100 Hz / 16-bit integer stereo 44100 Hz)\n");
}

// A tagged copy holds the same samples as the untagged master, whichever tag it carries; bytes
// behind the data that are no tag are still not compared.
TEST(CliLayout, TaggedCopiesAreIdenticalAndUnknownTrailingBytesAreNot) {
  TempDir dir;
  const WavBuilder master = Noise(2000, 5);
  master.WriteTo(dir.File("m.wav"));
  const Bytes ape = T("APETAGEX") + U32(2000) + U32(32) + U32(0) + U32(0) + Fill(8);
  struct Case {
    const char* name;
    Bytes tail;
    int status;
    const char* listed;
  };
  const Case cases[] = {
      {"ID3v1", T("TAG") + Fill(125, ' '), 0, "ID3v1"},
      {"ID3v2", T("ID3") + Bytes{3, 0, 0, 0, 0, 0, 20} + Fill(20), 0, "ID3v2"},
      {"APEv2", ape, 0, "APEv2"},
      {"unknown bytes", Fill(128, 0xEE), 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir.File("c.wav"), master.Bytes() + c.tail);
    const CliRun run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(run.status, c.status) << run.err;
    const json j = json::parse(run.out);
    if (c.listed) {
      EXPECT_EQ(j.at("copy").at("chunks"), json::array({"fmt ", "data", c.listed}));
      EXPECT_EQ(j.at("samples_compared"), 4000);
    } else {
      EXPECT_NE(run.err.find("128 bytes not compared (128 bytes behind the data chunk belong to no chunk)"),
                std::string::npos)
          << run.err;
    }
  }
}

// A RIFX copy (big-endian sizes and samples) of a little-endian master holds the same samples;
// one changed byte is found at its frame and channel.
TEST(CliLayout, RifxCopiesCompareByTheirValues) {
  TempDir dir;
  const SampleFormat f = MakeFormat(SampleType::Int, 24, 2);
  std::vector<double> values;
  for (int i = 0; i < 2 * 3000; ++i) values.push_back((i * 7919 % 200000) - 99999);
  const Bytes wav = FormatWav(f, values);
  WriteBytes(dir.File("m.wav"), wav);
  Bytes rifx = RifxOf(wav, 3);
  WriteBytes(dir.File("c.wav"), rifx);
  CliRun run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 0) << run.err;
  json j = json::parse(run.out);
  EXPECT_EQ(j.at("copy").at("container"), "rifx");
  EXPECT_EQ(j.at("copy").at("bits_per_sample"), 24);

  rifx.at(44 + (1000 * 2 + 1) * 3 + 2) ^= 0x01;  // the low byte, last in big-endian order
  WriteBytes(dir.File("c.wav"), rifx);
  run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 1) << run.err;
  j = json::parse(run.out);
  EXPECT_EQ(j.at("differing_samples_per_channel"), json::array({0, 1}));
  EXPECT_EQ(j.at("first_difference_frame"), 1000);
  EXPECT_EQ(j.at("largest_difference"), 1);
}

// Data that are no PCM samples are refused in one line that names their coding, once where both
// files hold the same.
TEST(CliLayout, NonPcmDataAreNotComparableByTheirCoding) {
  TempDir dir;
  Noise(500, 1).WriteTo(dir.File("m.wav"));
  const auto coded = [](std::uint16_t tag, std::uint16_t bits) {
    return Riff(Chunk("fmt ", U16(tag) + U16(1) + U32(8000) + U32(4000) + U16(256) + U16(bits)) +
                Chunk("data", Fill(512, 0x11)));
  };
  WriteBytes(dir.File("ima.wav"), coded(0x11, 4));
  WriteBytes(dir.File("mp3.wav"), coded(0x55, 0));
  const std::string prefix = "velmaris-cli: " + dir.File("m.wav") + " and ";
  CliRun run = RunCli({dir.File("m.wav"), dir.File("ima.wav")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, prefix + dir.File("ima.wav") + ": not comparable (not PCM: IMA ADPCM)\n");
  run = RunCli({dir.File("m.wav"), dir.File("mp3.wav")});
  EXPECT_EQ(run.err, prefix + dir.File("mp3.wav") + ": not comparable (lossy: MP3)\n");
  run = RunCli({dir.File("ima.wav"), dir.File("ima.wav")});
  const std::string both = "velmaris-cli: " + dir.File("ima.wav") + " and " + dir.File("ima.wav");
  EXPECT_EQ(run.err, both + " are the same file\n" + both + ": not comparable (not PCM: IMA ADPCM)\n");
}

// The canonical reading of headers whose data size says less than the file holds: the samples
// behind it were read by no pass, so the pair is not called identical.
TEST(CliLayout, UnreadSampleDataAreNotComparedAndSaySo) {
  TempDir dir;
  WavBuilder master = Noise(1000, 3);
  WavBuilder copy = WithChangedSamples(1000, 3, {1500});
  master.EditHeader().DataSize = 0;
  copy.EditHeader().DataSize = 0;
  master.WriteTo(dir.File("m.wav"));
  copy.WriteTo(dir.File("c.wav"));
  for (const bool quiet : {false, true}) {
    std::vector<std::string> args = {"--json", "--layout", "window", dir.File("m.wav"), dir.File("c.wav")};
    if (quiet) args.insert(args.begin(), "-q");
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2);
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("verdict"), "not compared");
    EXPECT_EQ(j.at("master").at("unread_bytes"), 4000 - 4);
    EXPECT_EQ(j.at("copy").at("unread_bytes"), 4000 - 4);
    EXPECT_NE(run.err.find("velmaris-cli: " + dir.File("c.wav") +
                           ": 3996 bytes of sample data not compared (the header's data size declares 0 bytes)\n"),
              std::string::npos)
        << run.err;
  }
  // Read by its chunks, a data size of 0 in front of samples that are no chunks means "to the
  // end": every sample is compared, and the changed one found.
  const CliRun byChunks = RunCli({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(byChunks.status, 1) << byChunks.out << byChunks.err;
}

// A file of many odd chunks, each without its pad byte: every one is a fault, the report and the
// JSON keep the first hundred, and the JSON counts the rest.
TEST(CliLayout, RepeatedFaultsAreKeptBoundedAndCounted) {
  TempDir dir;
  const WavBuilder master = Noise(500, 2);
  master.WriteTo(dir.File("m.wav"));
  std::vector<std::uint8_t> odd;
  for (int i = 0; i < 105; ++i) {
    odd = odd + T("odd ") + U32(1) + Bytes{7};  // the one byte of payload, and no pad byte behind it
  }
  std::vector<std::uint8_t> bytes = master.Bytes();
  bytes.insert(bytes.begin() + 36, odd.begin(), odd.end());
  WriteBytes(dir.File("c.wav"), bytes);
  const CliRun run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  const json j = json::parse(run.out);
  int padFaults = 0;
  for (const json& e : j.at("header_errors")) {
    padFaults += e.at("name") == "pad_missing";
    EXPECT_TRUE(e.at("check").is_null());
  }
  EXPECT_EQ(padFaults, 100);
  EXPECT_EQ(j.at("copy").at("faults_not_listed"), 5);
  EXPECT_EQ(j.at("copy").at("chunks_not_listed"), 0);
  EXPECT_EQ(j.at("verdict"), "identical") << run.err;
}

// Two files silent throughout are identical in any format, whatever their lengths and the sign
// of a float's zero; one sample of sound (a NaN is sound) makes them differ. No data, no verdict.
TEST(CliLayout, AllSilentPairsAreIdentical) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto silence = [](const SampleFormat& f, std::size_t frames, double value = 0.0) {
    return std::vector<double>(frames * static_cast<std::size_t>(f.channels), value);
  };
  const SampleFormat float32 = MakeFormat(SampleType::Float, 32, 2);
  const SampleFormat float64 = MakeFormat(SampleType::Float, 64, 1);
  const SampleFormat int24 = MakeFormat(SampleType::Int, 24, 6);
  const SampleFormat uint8 = MakeFormat(SampleType::UInt8, 8, 1);
  std::vector<double> minusZeros = silence(float32, 3000, -0.0);
  minusZeros[7] = 0.0;
  std::vector<double> oneNan = silence(float32, 3000);
  oneNan[4001] = nan;
  std::vector<double> oneStep = silence(int24, 800);
  oneStep.back() = 1;
  struct Case {
    const char* name;
    SampleFormat format;
    std::vector<double> master;
    std::vector<double> copy;
    int status;
  };
  const Case cases[] = {
      {"float 32, +0.0 against -0.0", float32, silence(float32, 3000), minusZeros, 0},
      {"float 64, of two lengths", float64, silence(float64, 5000, -0.0), silence(float64, 70), 0},
      {"24-bit in 6 channels", int24, silence(int24, 800), silence(int24, 800), 0},
      {"8-bit at 0x80", uint8, silence(uint8, 4099), silence(uint8, 4099), 0},
      {"a NaN in the copy", float32, silence(float32, 3000), oneNan, 1},
      {"one step in the copy's last sample", int24, silence(int24, 800), oneStep, 1},
      {"no data", float32, {}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.File("m.wav"), FormatWav(c.format, c.master));
    WriteBytes(dir.File("c.wav"), FormatWav(c.format, c.copy));
    const CliRun run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
    EXPECT_EQ(run.status, c.status) << run.err;
    const json j = json::parse(run.out);
    EXPECT_EQ(j.at("master").at("leading_zero_frames"),
              c.master.size() / static_cast<std::size_t>(c.format.channels));
  }
}

// At the edges a float's zero of either sign is silence: a lead-in of -0.0 is skipped as one of
// +0.0 is, and an overhang of -0.0 holds no sound. Inside, samples are compared by their bits: one
// -0.0 where the master holds +0.0 differs.
TEST(CliLayout, AFloatZeroOfEitherSignIsSilenceAtTheEdgesAndItsBitsInside) {
  constexpr std::size_t kLeadIn = 50, kSound = 1000, kInside = kLeadIn + 500;
  for (const int bits : {32, 64}) {
    const SampleFormat f = MakeFormat(SampleType::Float, bits, 2);
    std::vector<double> master(2 * kLeadIn, 0.0);
    for (std::size_t i = 0; i < 2 * kSound; ++i)
      master.push_back(0.5 * std::sin(0.01 * static_cast<double>(i) + 0.3));
    master[2 * kInside + 1] = 0.0;
    std::vector<double> minusLeadIn = master, minusOverhang = master, minusInside = master;
    std::fill_n(minusLeadIn.begin(), 2 * kLeadIn, -0.0);
    minusOverhang.insert(minusOverhang.end(), 2 * 30, -0.0);
    minusInside[2 * kInside + 1] = -0.0;
    const struct {
      const char* name;
      const std::vector<double>& copy;
      int status;
      int differing;
    } cases[] = {
        {"a lead-in of -0.0", minusLeadIn, 0, 0},
        {"an overhang of -0.0", minusOverhang, 0, 0},
        {"one -0.0 inside", minusInside, 1, 1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", float " + std::to_string(bits));
      TempDir dir;
      WriteBytes(dir.File("m.wav"), FormatWav(f, master));
      WriteBytes(dir.File("c.wav"), FormatWav(f, c.copy));
      const CliRun run = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
      EXPECT_EQ(run.status, c.status) << run.err;
      const json j = json::parse(run.out);
      EXPECT_EQ(j.at("master").at("leading_zero_frames"), kLeadIn);
      EXPECT_EQ(j.at("copy").at("leading_zero_frames"), kLeadIn);
      EXPECT_EQ(j.at("differing_samples"), c.differing);
      if (c.differing > 0) {
        ASSERT_EQ(j.at("runs").size(), 1u);
        EXPECT_EQ(j.at("runs")[0].at("start_frame"), kInside);
        EXPECT_EQ(j.at("runs")[0].at("channels"), json::array({2}));
      }
    }
  }
}

struct SoxCase {
  const char* name;
  std::vector<std::string> format;  // sox's output options
  const char* sampleFormat;
  int bits;
  int channels;
};

void PrintTo(const SoxCase& c, std::ostream* out) { *out << c.name; }

class SoxFiles : public ::testing::TestWithParam<SoxCase> {};

// Files as sox and flac write them: sox's own output and a copy that went through FLAC and back
// hold the same samples, and one changed sample is found in the right channel.
TEST_P(SoxFiles, RoundTripThroughFlacIsIdenticalAndOneChangeIsFound) {
  VELMARIS_REQUIRE_TOOL("sox");
  VELMARIS_REQUIRE_TOOL("flac");
  const SoxCase& c = GetParam();
  TempDir dir;
  const std::string source = dir.File("source.wav");
  ASSERT_TRUE(RunTool({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "2", source, "synth", "1", "sine",
                       "300", "sine", "500"}));
  std::vector<std::string> convert = {"sox", "-D", source};
  convert.insert(convert.end(), c.format.begin(), c.format.end());
  convert.push_back(dir.File("m.wav"));
  if (c.channels == 6) {
    for (const char* part : {"remix", "1", "2", "1", "2", "1", "2"}) convert.push_back(part);
  }
  ASSERT_TRUE(RunTool(convert));

  const bool flacCan = std::string(c.sampleFormat) != "float";
  if (flacCan) {
    ASSERT_TRUE(RunTool({"flac", "-s", "-f", "-o", dir.File("c.flac"), dir.File("m.wav")}));
    ASSERT_TRUE(RunTool({"flac", "-s", "-f", "-d", "-o", dir.File("c.wav"), dir.File("c.flac")}));
  } else {
    ASSERT_TRUE(RunTool({"sox", "-D", dir.File("m.wav"), dir.File("c.wav")}));
  }
  const CliRun same = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(same.status, 0) << same.err;
  const json j = json::parse(same.out);
  for (const char* side : {"master", "copy"}) {
    EXPECT_EQ(j.at(side).at("sample_format"), c.sampleFormat) << side;
    EXPECT_EQ(j.at(side).at("bits_per_sample"), c.bits) << side;
    EXPECT_EQ(j.at(side).at("channels"), c.channels) << side;
    EXPECT_EQ(j.at(side).at("sample_frames"), 48000) << side;
  }
  EXPECT_EQ(j.at("verdict"), "identical");
  // Both sines start at 0, so a silent frame or so leads in; the first frame with sound is not counted.
  const int leading = j.at("master").at("leading_zero_frames");
  EXPECT_EQ(j.at("samples_compared"), c.channels * (48000 - leading));

  // One byte of the last channel of frame 1000 changed, where the walk says the data are.
  const std::size_t sampleBytes = static_cast<std::size_t>(c.bits / 8);
  const std::size_t at =
      j.at("copy").at("data_offset").get<std::size_t>() +
      (1000 * static_cast<std::size_t>(c.channels) + static_cast<std::size_t>(c.channels - 1)) * sampleBytes +
      sampleBytes - 1;
  std::vector<std::uint8_t> bytes = ReadBytes(dir.File("c.wav"));
  bytes.at(at) ^= 0x01;
  WriteBytes(dir.File("c.wav"), bytes);
  const CliRun changed = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(changed.status, 1);
  const json k = json::parse(changed.out);
  std::vector<std::int64_t> perChannel(static_cast<std::size_t>(c.channels), 0);
  perChannel.back() = 1;
  EXPECT_EQ(k.at("differing_samples_per_channel").get<std::vector<std::int64_t>>(), perChannel);
  EXPECT_EQ(k.at("first_difference_frame"), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoxFiles,
    ::testing::Values(SoxCase{"int24_stereo", {"-b", "24"}, "int", 24, 2},
                      SoxCase{"int16_six_channels", {"-b", "16"}, "int", 16, 6},
                      SoxCase{"float32_stereo", {"-e", "floating-point", "-b", "32"}, "float", 32, 2},
                      SoxCase{"uint8_mono", {"-b", "8", "-c", "1"}, "uint", 8, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace velmaris::testing
