// How often velmaris-cli opens each file of a pair with every option on, counted by a library
// preloaded into it: once for its reading, a WavPack file and its correction file once each.
// Only the diagnosis's offset search opens the copy a second time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "cli/EncodedFrames.h"
#include "cli/ExternalTools.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

constexpr std::size_t kFrames = 30000;
constexpr std::size_t kShift = 100;

// A canonical 16-bit stereo WAV file's samples in an AIFF file, which libsndfile reads.
std::vector<std::uint8_t> AiffOf(const std::vector<std::uint8_t>& wav) {
  std::vector<std::uint8_t> data(wav.begin() + 44, wav.end());
  for (std::size_t at = 0; at + 2 <= data.size(); at += 2) std::swap(data[at], data[at + 1]);
  return AiffFile(data, 16, data.size() / 4, nullptr);
}

struct CopyForm {
  const char* name;
  const char* extension;
  std::vector<std::string> encoder;  // the tool and its options in front of the WAV file
  bool correction;                   // a correction file lies beside the copy
  // Where no tool is named: the copy's bytes made of the WAV file's; none: the WAV file itself.
  std::vector<std::uint8_t> (*written)(const std::vector<std::uint8_t>& wav) = nullptr;
};

void PrintTo(const CopyForm& form, std::ostream* out) { *out << form.name; }

struct Opens {
  int master = 0;
  int copy = 0;
  int correction = 0;
};

// The paths the preloaded library logged, counted for the pair's files.
Opens CountedOpens(const std::string& log, const std::string& master, const std::string& copy) {
  Opens opens;
  std::ifstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    opens.master += line == master;
    opens.copy += line == copy;
    opens.correction += line == copy + "c";
  }
  return opens;
}

class OpenCount : public ::testing::TestWithParam<CopyForm> {
 protected:
  // The copy of `wav` in the case's form; empty where its tool is missing.
  std::string Encoded(const TempDir& dir, const std::string& wav, const std::string& name) {
    const CopyForm& form = GetParam();
    const std::string copy = dir.File(name + "." + form.extension);
    if (form.written) WriteBytes(copy, form.written(FileBytes(wav)));
    if (form.encoder.empty()) return form.written ? copy : wav;
    std::vector<std::string> argv = form.encoder;
    argv.insert(argv.end(), {wav, "-o", copy});
    return RunTool(argv) ? copy : std::string();
  }

  // velmaris-cli on the pair with every option that reads the files, and `more`.
  Opens RunWithEveryOption(const TempDir& dir, const std::string& master, const std::string& copy,
                           const std::vector<std::string>& more, CliRun& run) {
    const std::string log = dir.File("opens.log");
    std::remove(log.c_str());
    CliEnvironment environment;
    environment.variables["LD_PRELOAD"] = VELMARIS_COUNT_OPENS;
    environment.variables["VELMARIS_OPEN_LOG"] = log;
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.variables["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    std::vector<std::string> args{
        "--md5",  "--delta",  dir.File("delta.wav"), "--plot", dir.File("plot.png"), "--force", "--residual",
        "--runs", "--explain"};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {master, copy});
    run = RunCli(args, environment);
    return CountedOpens(log, master, copy);
  }

  void RequireTool() {
    if (!GetParam().encoder.empty()) VELMARIS_REQUIRE_TOOL(GetParam().encoder.front());
  }
};

TEST_P(OpenCount, OpensEachFileOnceForItsReading) {
  RequireTool();
  if (IsSkipped()) return;
  TempDir dir;
  Noise(kFrames, 7).WriteTo(dir.File("m.wav"));
  WithChangedSamples(kFrames, 7, {2 * 12345 + 1}).WriteTo(dir.File("changed.wav"));
  const std::string copy = Encoded(dir, dir.File("changed.wav"), "c");
  ASSERT_FALSE(copy.empty());
  CliRun run;
  const Opens opens = RunWithEveryOption(dir, dir.File("m.wav"), copy, {}, run);
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("1 of them are not identical"), std::string::npos) << run.out;
  EXPECT_EQ(opens.master, 1);
  EXPECT_EQ(opens.copy, 1);
  EXPECT_EQ(opens.correction, GetParam().correction ? 1 : 0);
}

// The copy holds other sound in front, and both start at frame 0: the offset search reads the
// copy shifted beside the comparison's own reading of it.
TEST_P(OpenCount, OnlyTheOffsetSearchOpensTheCopyASecondTime) {
  RequireTool();
  if (IsSkipped()) return;
  TempDir dir;
  const std::vector<std::int16_t> master = NoiseSamples(kFrames, 7);
  std::vector<std::int16_t> shifted = NoiseSamples(kShift, 8);
  shifted.insert(shifted.end(), master.begin(), master.end() - 2 * kShift);
  Noise(kFrames, 7).WriteTo(dir.File("m.wav"));
  WavBuilder().Samples(shifted).WriteTo(dir.File("shifted.wav"));
  const std::string copy = Encoded(dir, dir.File("shifted.wav"), "s");
  ASSERT_FALSE(copy.empty());
  CliRun run;
  const Opens opens = RunWithEveryOption(dir, dir.File("m.wav"), copy, {"--align", "none"}, run);
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("(offset +100 frames)"), std::string::npos) << run.out;
  EXPECT_EQ(opens.master, 1);
  EXPECT_EQ(opens.copy, 2);
  EXPECT_EQ(opens.correction, GetParam().correction ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OpenCount,
    ::testing::Values(CopyForm{"Wav", "wav", {}, false}, CopyForm{"Flac", "flac", {"flac", "-s", "-f"}, false},
                      CopyForm{"WavPack", "wv", {"wavpack", "-q", "-y"}, false},
                      CopyForm{"WavPackHybrid", "wv", {"wavpack", "-q", "-y", "-b3", "-c"}, true},
                      CopyForm{"Aiff", "aiff", {}, false, AiffOf}),
    [](const ::testing::TestParamInfo<CopyForm>& form) { return std::string(form.param.name); });

}  // namespace
}  // namespace velmaris::testing
