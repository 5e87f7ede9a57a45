// libFuzzer entry: every input becomes a master and a copy, analysed with both answers to
// the frame-count question; a broken invariant aborts so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "FuzzHarness.h"
#include "support/WavWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const velmaris::testing::TempDir folder;  // one per process, removed at exit
  const std::string fault = velmaris::fuzz::AnalyseInput(data, size, folder.path());
  if (!fault.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
