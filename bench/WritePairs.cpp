// Writes the benchmark's 16-bit stereo noise files for the whole-process scripts in bench/:
// master.wav and the copies identical.wav, every37th.wav (every sample of every 37th block of
// the comparison changed by one) and independent.wav (noise of its own).
//
//   velmaris_bench_pairs FOLDER [MINUTES]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFiles.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: velmaris_bench_pairs FOLDER [MINUTES]\n");
    return 2;
  }
  using velmaris::bench::CopyKind;
  const std::filesystem::path folder = argv[1];
  const double minutes = argc == 3 ? std::atof(argv[2]) : 30;
  const auto frames = static_cast<std::int64_t>(minutes * 60 * 44100);
  if (frames < 2) {
    std::fprintf(stderr, "velmaris_bench_pairs: MINUTES too small\n");
    return 2;
  }
  std::vector<velmaris::bench::CopySpec> copies = {{(folder / "identical.wav").string(), CopyKind::Identical},
                                                   {(folder / "every37th.wav").string(), CopyKind::Every37thBlock},
                                                   {(folder / "independent.wav").string(), CopyKind::Independent}};
  try {
    velmaris::bench::WriteNoiseFiles((folder / "master.wav").string(), frames, copies);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmaris_bench_pairs: %s\n", error.what());
    return 2;
  }
  for (const auto& copy : copies) {
    std::printf("%s\t%lld differing samples\n", copy.path.c_str(), static_cast<long long>(copy.differingSamples));
  }
  return 0;
}
