// WavPack files with a damaged, missing or mismatched block: a decoding failure at the block's
// first frame, never samples left out or samples of the damaged block served.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AnalyseWithReaders.h"
#include "cli/EncodedFrames.h"
#include "cli/ExternalTools.h"
#include "input/FileLayer.h"
#include "input/forms/LosslessReaders.h"
#include "support/OfferFile.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::TempDir;

constexpr std::size_t kFrames = 44100;  // four blocks of wavpack's default size at 44.1 kHz

std::vector<double> Noise(std::size_t count, unsigned seed) {
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    values.push_back(static_cast<double>(static_cast<int>(seed >> 16 & 0x7FFF) - 0x4000));
  }
  return values;
}

// The failure of a stream read from a seek to `frame` to its end.
SourceFailure FailureBehindSeek(const std::string& path, std::uint64_t frame, std::size_t frameBytes) {
  const forms::LosslessReaders readers;
  std::optional<ContainerOpening> opening = testing::OfferFile(readers, path);
  if (!opening || !opening->samples) return {"test", "no samples"};
  ByteSource& samples = *opening->samples;
  std::vector<std::uint8_t> buffer(100000);
  if (samples.Seek(frame * frameBytes)) {
    while (samples.Read(buffer.data(), buffer.size()) > 0) {
    }
  }
  return samples.Failure();
}

constexpr std::size_t kUnevenFrames = 45938;  // three blocks, then two that share 12863 frames

struct DamageCase {
  const char* name;
  std::size_t block;  // the block damaged
  bool removed;       // the block left out, else one byte of its audio flipped
};

class WavPackDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(WavPackDamage, IsADecodingFailureAtTheBlocksFirstFrame) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  const DamageCase& c = GetParam();
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, Noise(kFrames * 2, 7)));
  ASSERT_TRUE(testing::RunTool({"wavpack", "-q", "-y", dir.File("master.wav"), "-o", dir.File("copy.wv")}));
  std::vector<std::uint8_t> file = testing::FileBytes(dir.File("copy.wv"));
  const std::vector<testing::EncodedFrame> blocks = testing::WavPackBlocks(file);
  ASSERT_GT(blocks.size(), c.block + 1);
  const testing::EncodedFrame& block = blocks[c.block];
  if (c.removed) {
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(block.offset),
               file.begin() + static_cast<std::ptrdiff_t>(block.offset + block.size));
  } else {
    file[block.offset + block.size / 2] ^= 0x10;
  }
  testing::WriteBytes(dir.File("damaged.wv"), file);

  const testing::Analysed analysed = testing::AnalyseWithReaders(dir.File("master.wav"), dir.File("damaged.wv"));
  const std::string& report = analysed.report;
  EXPECT_EQ(analysed.result.verdict, Verdict::NotCompared) << report;
  const std::string line =
      "Error in File 2 (decoding): frame at sample " + std::to_string(block.firstFrame) + ": ";
  EXPECT_NE(report.find(line), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Blocks, WavPackDamage,
                         ::testing::Values(DamageCase{"first_flipped", 0, false},
                                           DamageCase{"third_flipped", 2, false},
                                           DamageCase{"second_removed", 1, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A correction file of another encoding: the first block whose samples differ fails its CRC,
// and the failure names that block's first frame, not the batch its end fell in, read from the
// start or behind a seek into the block.
TEST(WavPackDamage, AWrongCorrectionFileFailsAtTheFirstFrameOfTheBlockThatDiffers) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  std::vector<double> values = Noise(kUnevenFrames * 2, 7);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, values));
  constexpr std::int64_t kChangedFrame = 36000;  // in the fourth block
  values[static_cast<std::size_t>(kChangedFrame) * 2] += 1;
  testing::WriteBytes(dir.File("changed.wav"), testing::FormatWav(format, values));
  const std::vector<std::string> hybrid{"wavpack", "-q", "-y", "-b3", "-c"};
  std::vector<std::string> argv = hybrid;
  argv.insert(argv.end(), {dir.File("master.wav"), "-o", dir.File("copy.wv")});
  ASSERT_TRUE(testing::RunTool(argv));
  argv = hybrid;
  argv.insert(argv.end(), {dir.File("changed.wav"), "-o", dir.File("changed.wv")});
  ASSERT_TRUE(testing::RunTool(argv));
  testing::WriteBytes(dir.File("copy.wvc"), testing::FileBytes(dir.File("changed.wvc")));
  const std::vector<testing::EncodedFrame> blocks =
      testing::WavPackBlocks(testing::FileBytes(dir.File("copy.wvc")));
  ASSERT_EQ(blocks.size(), 5u);
  const testing::EncodedFrame& block = blocks[3];
  ASSERT_LE(block.firstFrame, kChangedFrame);
  ASSERT_GT(block.firstFrame + block.frames, kChangedFrame);
  const std::string failure = "frame at sample " + std::to_string(block.firstFrame) + ": block CRC mismatch";

  const testing::Analysed analysed = testing::AnalyseWithReaders(dir.File("master.wav"), dir.File("copy.wv"));
  const std::string& report = analysed.report;
  EXPECT_EQ(analysed.result.verdict, Verdict::NotCompared) << report;
  EXPECT_NE(report.find("Error in File 2 (decoding): " + failure + "\n"), std::string::npos) << report;
  const std::int64_t sought = kChangedFrame + 1000;
  ASSERT_NE(sought - sought % block.frames, block.firstFrame) << "blocks of one size";
  EXPECT_EQ(FailureBehindSeek(dir.File("copy.wv"), static_cast<std::uint64_t>(sought), 4).reason, failure);
}

// Behind a seek into a damaged block, the failure names the block's first frame too, where the
// blocks are not all of one size: wavpack evens out the last two.
TEST(WavPackDamage, BehindASeekTheFailureNamesTheFirstFrameOfTheBlockSought) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, Noise(kUnevenFrames * 2, 7)));
  const std::string copy = dir.File("copy.wv");
  ASSERT_TRUE(testing::RunTool({"wavpack", "-q", "-y", dir.File("master.wav"), "-o", copy}));
  std::vector<std::uint8_t> file = testing::FileBytes(copy);
  const std::vector<testing::EncodedFrame> blocks = testing::WavPackBlocks(file);
  ASSERT_EQ(blocks.size(), 5u);
  const testing::EncodedFrame& block = blocks[3];
  file[block.offset + block.size / 2] ^= 0x10;
  testing::WriteBytes(copy, file);
  const std::int64_t sought = block.firstFrame + block.frames / 2;
  ASSERT_NE(sought - sought % block.frames, block.firstFrame) << "blocks of one size";

  const SourceFailure failure = FailureBehindSeek(copy, static_cast<std::uint64_t>(sought), 4);
  EXPECT_EQ(failure.kind, "decoding");
  EXPECT_EQ(failure.reason.rfind("frame at sample " + std::to_string(block.firstFrame) + ": ", 0), 0u)
      << failure.reason;
}

}  // namespace
}  // namespace velmaris
