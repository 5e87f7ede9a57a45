// A copy whose reading fails in the middle of its samples, in every reader: the frames before the
// failure are compared, none at or behind it, no run starts there and no overhang is counted
// from frames that were never read.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "EncodedFrames.h"
#include "ExternalTools.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;

constexpr std::size_t kFrames = 100000;  // more than three of the file layer's pieces

// The copy, damaged, and where and why its reading fails.
struct Damaged {
  std::string path;
  std::int64_t failedFrame = -1;
  std::string kind;    // in the report's parentheses
  std::string reason;  // behind them
  std::string problem;
  CliEnvironment environment;
};

// A byte in the middle of the encoded frame that holds the file's middle byte, flipped.
Damaged FlipInMiddleFrame(const std::string& path, const std::vector<EncodedFrame>& frames, const char* why) {
  std::vector<std::uint8_t> file = FileBytes(path);
  Damaged damaged{path, -1, "decoding", "", "", {}};
  for (const EncodedFrame& frame : frames) {
    if (frame.offset + frame.size <= file.size() / 2) continue;
    file[frame.offset + frame.size / 2] ^= 0x5A;
    damaged.failedFrame = frame.firstFrame;
    break;
  }
  WriteBytes(path, file);
  damaged.reason = "frame at sample " + std::to_string(damaged.failedFrame) + ": " + why;
  damaged.problem = path + ": decoding failed: " + damaged.reason;
  return damaged;
}

// The copy cut to `length` bytes at its first read from byte 262144 on, the file layer's third
// piece, by a library preloaded into the program, so that nothing depends on timing.
CliEnvironment CutAtTheThirdPiece(const std::string& path, std::uint64_t length = 1000) {
  CliEnvironment environment;
  environment.variables["LD_PRELOAD"] = VELMARIS_SHRINK_ON_READ;
  environment.variables["VELMARIS_SHRINK_PATH"] = path;
  environment.variables["VELMARIS_SHRINK_AT"] = "262144";
  environment.variables["VELMARIS_SHRINK_BEFORE"] = "393216";
  environment.variables["VELMARIS_SHRINK_TO"] = std::to_string(length);
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.variables["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  return environment;
}

Damaged Flac(const TempDir& dir) {
  const std::string copy = dir.File("c.flac");
  if (!RunTool({"flac", "-s", "-f", dir.File("m.wav"), "-o", copy})) return {};
  return FlipInMiddleFrame(copy, FlacFrames(copy), "frame CRC mismatch");
}

Damaged WavPack(const TempDir& dir) {
  const std::string copy = dir.File("c.wv");
  if (!RunTool({"wavpack", "-q", "-y", dir.File("m.wav"), "-o", copy})) return {};
  return FlipInMiddleFrame(copy, WavPackBlocks(FileBytes(copy)), "damaged or missing block");
}

// The canonical reading takes the pieces from byte 0: the cut meets the read of byte 262144.
Damaged WavReadError(const TempDir& dir) {
  const std::string copy = dir.File("c.wav");
  Noise(kFrames, 3).WriteTo(copy);
  const std::string reason = "the file shrank while it was read: it ends at byte 262144, not 400044";
  return {
      copy, (262144 - 44) / 4, "read error", reason, copy + ": read failed: " + reason, CutAtTheThirdPiece(copy)};
}

// A cut that the third piece's read meets, at `byte` or behind it: a read error at that byte.
Damaged CutWhileRead(const std::string& copy, std::int64_t failedFrame, std::uint64_t byte) {
  const std::string reason = "the file shrank while it was read: it ends at byte " + std::to_string(byte) +
                             ", not " + std::to_string(FileBytes(copy).size());
  return {copy,
          failedFrame,
          "read error",
          reason,
          copy + ": read failed: " + reason,
          CutAtTheThirdPiece(copy, byte > 262144 ? byte : 1000)};
}

// libsndfile reads its pieces from the first byte of the sound data on.
Damaged AiffReadError(const TempDir& dir) {
  const std::string copy = dir.File("c.aiff");
  std::vector<std::uint8_t> data = EncodeSamples(NoiseSamples(kFrames, 3));
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
  const std::vector<std::uint8_t> file = AiffFile(data, 16, kFrames, nullptr);
  WriteBytes(copy, file);
  return CutWhileRead(copy, 262144 / 4, file.size() - data.size() + 262144);
}

// The decoders read the file from its start; the samples end with the last frame held whole. The
// file is cut at the read of byte 262144, or behind it, inside the piece that read takes.
Damaged EncodedReadError(const std::string& copy, const std::vector<EncodedFrame>& frames, std::uint64_t cut) {
  std::int64_t failed = -1;
  for (const EncodedFrame& frame : frames) {
    if (frame.offset + frame.size > cut) {
      failed = frame.firstFrame;
      break;
    }
  }
  return CutWhileRead(copy, failed, cut);
}

Damaged FlacCut(const TempDir& dir, std::uint64_t cut) {
  const std::string copy = dir.File("c.flac");
  if (!RunTool({"flac", "-s", "-f", dir.File("m.wav"), "-o", copy})) return {};
  return EncodedReadError(copy, FlacFrames(copy), cut);
}

Damaged WavPackCut(const TempDir& dir, std::uint64_t cut) {
  const std::string copy = dir.File("c.wv");
  if (!RunTool({"wavpack", "-q", "-y", dir.File("m.wav"), "-o", copy})) return {};
  return EncodedReadError(copy, WavPackBlocks(FileBytes(copy)), cut);
}

Damaged FlacReadError(const TempDir& dir) { return FlacCut(dir, 262144); }
Damaged WavPackReadError(const TempDir& dir) { return WavPackCut(dir, 262144); }
Damaged FlacCutInsideAPiece(const TempDir& dir) { return FlacCut(dir, 300000); }
Damaged WavPackCutInsideAPiece(const TempDir& dir) { return WavPackCut(dir, 300000); }

struct FailedReadCase {
  const char* name;
  const char* tool;  // that writes the copy, where one does
  std::function<Damaged(const TempDir&)> make;
};

class CliFailedRead : public ::testing::TestWithParam<FailedReadCase> {};

TEST_P(CliFailedRead, ComparesOnlyTheFramesBeforeTheFailure) {
  const FailedReadCase& c = GetParam();
  if (*c.tool != '\0') VELMARIS_REQUIRE_TOOL(c.tool);
  TempDir dir;
  Noise(kFrames, 3).WriteTo(dir.File("m.wav"));
  const Damaged copy = c.make(dir);
  ASSERT_GT(copy.failedFrame, 32768) << "the failure lies behind the first piece";
  ASSERT_LT(copy.failedFrame, static_cast<std::int64_t>(kFrames) - 16384);

  // The first frame is compared apart, and the report's count leaves it out.
  const CliRun text = RunCli({"-q", dir.File("m.wav"), copy.path}, copy.environment);
  EXPECT_EQ(text.status, 2) << text.out << text.err;
  const std::string lines =
      "File 1 starts with 0 pairs of zero samples\nFile 2 starts with 0 pairs of zero samples\n"
      "Error in File 2 (" +
      copy.kind + "): " + copy.reason + "\n" + std::to_string(2 * (copy.failedFrame - 1)) +
      " samples compared.\n0 of them are not identical (0.000%)!\n"
      "Longer files contains 0 out of 0 Non-Zero-Samples at end!\n";
  EXPECT_NE(text.out.find("\n\n" + lines + "Calculation time"), std::string::npos) << text.out;

  Noise(kFrames, 3).WriteTo(dir.File("m.wav"));
  const Damaged again = c.make(dir);
  const CliRun run = RunCli({"--json", dir.File("m.wav"), again.path}, again.environment);
  EXPECT_EQ(run.status, 2) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j.at("verdict"), "not compared");
  EXPECT_EQ(j.at("problems"), json::array({again.problem}));
  EXPECT_EQ(j.at("samples_compared"), 2 * again.failedFrame);
  EXPECT_EQ(j.at("differing_samples"), 0);
  EXPECT_EQ(j.at("trailing_samples"), 0);
  EXPECT_EQ(j.at("run_count"), 0);
  EXPECT_TRUE(j.at("first_difference_frame").is_null());
  EXPECT_TRUE(j.at("residual").at("exact").get<bool>());
}

INSTANTIATE_TEST_SUITE_P(
    Readers, CliFailedRead,
    ::testing::Values(FailedReadCase{"flac", "flac", Flac}, FailedReadCase{"wavpack", "wavpack", WavPack},
                      FailedReadCase{"wav_read_error", "", WavReadError},
                      FailedReadCase{"aiff_read_error", "", AiffReadError},
                      FailedReadCase{"flac_read_error", "flac", FlacReadError},
                      FailedReadCase{"wavpack_read_error", "wavpack", WavPackReadError},
                      FailedReadCase{"flac_cut_inside_a_piece", "flac", FlacCutInsideAPiece},
                      FailedReadCase{"wavpack_cut_inside_a_piece", "wavpack", WavPackCutInsideAPiece}),
    [](const auto& test) { return std::string(test.param.name); });

// Where the frames before the failure differ, what works out why reads them again: as they were
// compared, not as the filler that stands behind the failure. The copy is the master 100 frames
// later, behind other sound: found exactly, or, with its level changed, by correlation.
TEST(CliFailedRead, TheDiagnosisReadsTheFramesBeforeTheFailure) {
  VELMARIS_REQUIRE_TOOL("flac");
  struct Case {
    const char* name;
    double gain;
    std::vector<std::string> findings;
  };
  const std::string offset =
      "Diagnosis: the copy matches the master 100 frames later (offset +100 frames) (share ";
  const Case cases[] = {
      {"shifted", 1.0, {offset}},
      {"shifted and 2 dB down",
       std::pow(10.0, -2.0 / 20),
       {offset, "Diagnosis: the level differs by -2.00 dB (share "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Noise(kFrames, 3).WriteTo(dir.File("m.wav"));
    std::vector<std::int16_t> shifted = NoiseSamples(100, 9);
    const std::vector<std::int16_t> master = NoiseSamples(kFrames, 3);
    for (std::size_t i = 0; i + 2 * 100 < master.size(); ++i)
      shifted.push_back(static_cast<std::int16_t>(std::lround(master[i] * c.gain)));
    WavBuilder copy;
    copy.Samples(shifted);
    copy.WriteTo(dir.File("c.wav"));
    ASSERT_TRUE(RunTool({"flac", "-s", "-f", dir.File("c.wav"), "-o", dir.File("c.flac")}));
    const Damaged damaged =
        FlipInMiddleFrame(dir.File("c.flac"), FlacFrames(dir.File("c.flac")), "frame CRC mismatch");

    const CliRun run = RunCli({"-q", "--explain", dir.File("m.wav"), damaged.path});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Error in File 2 (decoding): " + damaged.reason + "\n"), std::string::npos) << run.out;
    for (const std::string& finding : c.findings)
      EXPECT_NE(run.out.find("\n" + finding), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace velmaris::testing
