// A copy cut short while velmaris-cli reads it: a read error of that file, exit status 2, and no
// count from the bytes it no longer held. The cut comes from a library preloaded into the
// program at a read of a given offset, so that no test waits on timing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;

// The program's environment for a copy cut to 1000 bytes at its first read from [at, before).
CliEnvironment Shrinking(const std::string& copy, long at, long before) {
  CliEnvironment environment;
  environment.variables["LD_PRELOAD"] = VELMARIS_SHRINK_ON_READ;
  environment.variables["VELMARIS_SHRINK_PATH"] = copy;
  environment.variables["VELMARIS_SHRINK_AT"] = std::to_string(at);
  environment.variables["VELMARIS_SHRINK_BEFORE"] = std::to_string(before);
  environment.variables["VELMARIS_SHRINK_TO"] = "1000";
  // A sanitizer's runtime, where the program has one, comes behind the preloaded library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.variables["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  return environment;
}

TEST(CliShrinkingCopy, IsAReadErrorAtTheByteItEndsAndCountsNothingBehindIt) {
  TempDir dir;
  // 100000 frames: the file layer's second piece of 128 KiB is read while the pair is compared.
  Noise(100000, 3).WriteTo(dir.File("m.wav"));
  Noise(100000, 3).WriteTo(dir.File("c.wav"));
  const std::string copy = dir.File("c.wav");
  const std::string shrank = "the file shrank while it was read: it ends at byte ";

  // The canonical reading takes the pieces from byte 0: the second from byte 131072. Its 32757
  // frames are compared, the first apart.
  CliRun text = RunCli({dir.File("m.wav"), copy}, Shrinking(copy, 131072, 262144));
  EXPECT_EQ(text.status, 2) << text.out << text.err;
  const std::string reason = shrank + "131072, not 400044";
  EXPECT_NE(text.out.find("Error in File 2 (read error): " + reason + "\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\n65512 samples compared.\n0 of them are not identical (0.000%)!\n"
                          "Longer files contains 0 out of 0 Non-Zero-Samples at end!\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.err, "velmaris-cli: " + copy + ": read failed: " + reason + "\n");

  // The chunks' reading goes on from the piece its walk read, as the canonical reading does: it
  // meets the cut at byte 131072 too.
  Noise(100000, 3).WriteTo(copy);
  CliRun chunks =
      RunCli({"--json", "--layout", "chunks", dir.File("m.wav"), copy}, Shrinking(copy, 131072, 262144));
  EXPECT_EQ(chunks.status, 2) << chunks.err;
  const json j = json::parse(chunks.out);
  EXPECT_EQ(j.at("verdict"), "not compared");
  EXPECT_EQ(j.at("differing_samples"), 0);
  EXPECT_EQ(j.at("samples_compared"), 2 * (131072 - 44) / 4);  // the first frame pair counted as well
  EXPECT_EQ(j.at("problems"), json::array({copy + ": read failed: " + shrank + "131072, not 400044"}));
}

}  // namespace
}  // namespace velmaris::testing
