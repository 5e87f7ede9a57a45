// libFuzzer's entry for the target named by VELMARIS_FUZZ_TARGET (Targets.h); a broken invariant
// aborts so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const velmaris::fuzz::Target* const target = velmaris::fuzz::FindTarget(VELMARIS_FUZZ_TARGET);
  const std::string fault = target->run(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
