// velmaris-cli on copies that are no WAV files: decoded where lossless, refused in one line
// where they hold no exact samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

using nlohmann::json;

namespace velmaris::testing {
namespace {

using namespace bytes;

// An ID3v2.3 tag of `size` bytes of padding (synch-safe size), in front of what follows.
Bytes Id3(std::uint32_t size) {
  return Cat({T("ID3"),
              {3, 0, 0},
              {static_cast<std::uint8_t>(size >> 21 & 0x7F), static_cast<std::uint8_t>(size >> 14 & 0x7F),
               static_cast<std::uint8_t>(size >> 7 & 0x7F), static_cast<std::uint8_t>(size & 0x7F)},
              Fill(size)});
}
// An MPEG-1 layer III frame header, 128 kbit/s at 44100 Hz, and silence for its body.
const Bytes kMp3Frame = Cat({{0xFF, 0xFB, 0x90, 0x64}, Fill(413)});
// The first page of an Ogg stream whose one packet starts with `packet`.
Bytes OggPage(const Bytes& packet) {
  return Cat(
      {T("OggS"), {0, 2}, U64(0), U32(1), U32(0), U32(0), {1, static_cast<std::uint8_t>(packet.size())}, packet});
}

struct LossyCase {
  const char* name;
  Bytes bytes;
  const char* reason;
};

class CliLossy : public ::testing::TestWithParam<LossyCase> {};

TEST_P(CliLossy, IsNotComparableInOneLineNamingWhatItIs) {
  TempDir dir;
  Noise(1000, 1).WriteTo(dir.File("m.wav"));
  WriteBytes(dir.File("c.bin"), GetParam().bytes);
  const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.bin")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "velmaris-cli: " + dir.File("m.wav") + " and " + dir.File("c.bin") + ": not comparable (" +
                         GetParam().reason + ")\n");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Forms, CliLossy, ::testing::Values(
    LossyCase{"mp3_behind_id3", Id3(100) + kMp3Frame, "lossy: MP3"},
    LossyCase{"mp3_sync", kMp3Frame + kMp3Frame, "lossy: MP3"},
    LossyCase{"ogg_vorbis", OggPage(Cat({{1}, T("vorbis"), Fill(23)})), "lossy: Ogg Vorbis"},
    LossyCase{"opus", OggPage(Cat({T("OpusHead"), {1, 2}, Fill(9)})), "lossy: Opus"},
    LossyCase{"mp4", Cat({U32(0x18000000), T("ftypM4A "), Fill(16)}), "not read: MP4"}),
    [](const ::testing::TestParamInfo<LossyCase>& param) { return std::string(param.param.name); });
// clang-format on

// A WAV file behind an ID3v2 tag is no MP3: the chunk reading takes it and says what it found.
TEST(CliContainers, AnId3TagInFrontOfRiffIsNoMp3) {
  TempDir dir;
  const WavBuilder master = Noise(1000, 1);
  master.WriteTo(dir.File("m.wav"));
  WriteBytes(dir.File("c.wav"), Id3(64) + master.Bytes());
  const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.err.find("lossy"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Error in File 2 (RIFF missing): ID3"), std::string::npos) << run.out;
}

TEST(CliContainers, AFlacCopyIsComparedWithItsContainerShown) {
  VELMARIS_REQUIRE_TOOL("flac");
  TempDir dir;
  Noise(30000, 3).WriteTo(dir.File("m.wav"));
  // Named .wav: the first bytes decide, never the name.
  ASSERT_TRUE(RunTool({"flac", "-s", "-f", dir.File("m.wav"), "-o", dir.File("c.wav")}));
  const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.out.find(
          "Resolution: \t\t16 / 16 bit\nContainer: \t\tWAV / FLAC\nSample data: \t\t44 + 120000 / - bytes\n"),
      std::string::npos)
      << run.out;

  const CliRun asJson = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  const json copy = json::parse(asJson.out)["copy"];
  EXPECT_EQ(copy["container"], "flac");
  EXPECT_EQ(copy["codec"], "flac");
  EXPECT_TRUE(copy["layout"].is_null());
  EXPECT_TRUE(copy["data_offset"].is_null());
  EXPECT_TRUE(copy["chunks"].is_null());
  const json master = json::parse(asJson.out)["master"];
  EXPECT_EQ(master["container"], "wav");
  EXPECT_EQ(master["codec"], "pcm");
}

// A frame that does not decode says so once: the data left behind it are not reported as unread
// a second time, for either file.
TEST(CliContainers, ADamagedFlacSaysWhyInOneLine) {
  VELMARIS_REQUIRE_TOOL("flac");
  TempDir dir;
  Noise(60000, 4).WriteTo(dir.File("m.wav"));
  ASSERT_TRUE(RunTool({"flac", "-s", "-f", dir.File("m.wav"), "-o", dir.File("c.flac")}));
  std::ifstream in(dir.File("c.flac"), std::ios::binary);
  std::vector<std::uint8_t> flac((std::istreambuf_iterator<char>(in)), {});
  flac[flac.size() * 2 / 3] ^= 0x40;
  WriteBytes(dir.File("c.flac"), flac);
  const CliRun run = RunCli({"-q", dir.File("m.wav"), dir.File("c.flac")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("velmaris-cli: " + dir.File("c.flac") + ": decoding failed: frame at sample ", 0), 0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// A FLAC copy whose STREAMINFO declares half of what its frames hold, against the master of
// that half: the frames behind the declared count are not compared, in one line and in JSON.
TEST(CliContainers, FlacFramesBehindTheDeclaredCountAreNotCompared) {
  VELMARIS_REQUIRE_TOOL("flac");
  TempDir dir;
  Noise(132300, 6).WriteTo(dir.File("whole.wav"));
  std::vector<std::int16_t> half = NoiseSamples(132300, 6);
  half.resize(2 * 66150);
  WavBuilder master;
  master.Samples(half);
  master.WriteTo(dir.File("m.wav"));
  ASSERT_TRUE(RunTool({"flac", "-s", "-f", dir.File("whole.wav"), "-o", dir.File("c.flac")}));
  std::ifstream in(dir.File("c.flac"), std::ios::binary);
  std::vector<std::uint8_t> flac((std::istreambuf_iterator<char>(in)), {});
  const std::vector<std::uint8_t> declared{0x00, 0x01, 0x02, 0x66};  // 66150, big-endian
  std::copy(declared.begin(), declared.end(), flac.begin() + 22);
  WriteBytes(dir.File("c.flac"), flac);

  const CliRun run = RunCli({"-q", dir.File("m.wav"), dir.File("c.flac")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "velmaris-cli: " + dir.File("c.flac") +
                         ": 66150 frames not compared (behind the 66150 the stream declares)\n");
  const json report = json::parse(RunCli({"--json", dir.File("m.wav"), dir.File("c.flac")}).out);
  EXPECT_EQ(report["copy"]["frames_behind_declared"], 66150);
  EXPECT_EQ(report["copy"]["unread_bytes"], 264600);
  EXPECT_EQ(report["master"]["frames_behind_declared"], 0);
  EXPECT_EQ(report["master"]["unread_bytes"], 0);
}

TEST(CliContainers, AWavPackHybridWithoutItsCorrectionFileIsRefused) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  TempDir dir;
  Noise(30000, 4).WriteTo(dir.File("m.wav"));
  ASSERT_TRUE(RunTool({"wavpack", "-q", "-y", "-b3", "-c", dir.File("m.wav"), "-o", dir.File("c.wv")}));
  EXPECT_EQ(RunCli({dir.File("m.wav"), dir.File("c.wv")}).status, 0);
  std::filesystem::remove(dir.File("c.wvc"));
  const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.wv")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "velmaris-cli: " + dir.File("m.wav") + " and " + dir.File("c.wv") +
                         ": not comparable (lossy: WavPack hybrid without correction file)\n");
}

}  // namespace
}  // namespace velmaris::testing
