// Writes the benchmarks' WAV files for the whole-process scripts in bench/, with the headers of
// the test support's writer:
//
//   velmaris_bench_pairs FOLDER [MINUTES [COPY...]]
//     FOLDER/master.wav, 16-bit stereo noise, and its copies COPY.wav: identical, every37th
//     (every sample of every 37th block of the comparison changed by one), independent (noise
//     of its own), late (a second of other noise in front of the master's samples). Without
//     COPY: identical, every37th and independent.
//   velmaris_bench_pairs --trees ROOT PAIRS FRAMES
//     ROOT/masters and ROOT/copies: PAIRS identical pairs at disc-NN/side-N/take-NNNN.wav.
//   velmaris_bench_pairs --format FILE BITS CHANNELS int|float FRAMES
//     one file of noise at 44100 Hz behind a header as sox writes that format.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchFiles.h"

namespace {

using velmaris::bench::CopyKind;

int Usage() {
  std::fprintf(stderr,
               "usage: velmaris_bench_pairs FOLDER [MINUTES [identical|every37th|independent|late ...]]\n"
               "       velmaris_bench_pairs --trees ROOT PAIRS FRAMES\n"
               "       velmaris_bench_pairs --format FILE BITS CHANNELS int|float FRAMES\n");
  return 2;
}

int WritePairs(int argc, char** argv) {
  const std::filesystem::path folder = argv[1];
  const double minutes = argc >= 3 ? std::atof(argv[2]) : 30;
  const auto frames = static_cast<std::int64_t>(minutes * 60 * 44100);
  if (frames < 2) {
    std::fprintf(stderr, "velmaris_bench_pairs: MINUTES too small\n");
    return 2;
  }
  const std::map<std::string, CopyKind> kinds = {{"identical", CopyKind::Identical},
                                                 {"every37th", CopyKind::Every37thBlock},
                                                 {"independent", CopyKind::Independent},
                                                 {"late", CopyKind::Late}};
  std::vector<std::string> names(argv + std::min(argc, 3), argv + argc);
  if (names.empty()) names = {"identical", "every37th", "independent"};
  std::vector<velmaris::bench::CopyPlan> copies;
  for (const std::string& name : names) {
    if (!kinds.contains(name)) return Usage();
    copies.push_back({(folder / (name + ".wav")).string(), kinds.at(name)});
  }
  velmaris::bench::WriteNoiseFiles((folder / "master.wav").string(), frames, copies);
  for (const auto& copy : copies) {
    std::printf("%s\t%lld differing samples\n", copy.path.c_str(), static_cast<long long>(copy.differingSamples));
  }
  return 0;
}

int WriteFormat(char** argv) {
  velmaris::SampleFormat format;
  format.containerBits = format.validBits = std::atoi(argv[3]);
  format.channels = std::atoi(argv[4]);
  format.sampleRate = 44100;
  const bool isFloat = std::strcmp(argv[5], "float") == 0;
  if (!isFloat && std::strcmp(argv[5], "int") != 0) return Usage();
  format.type = isFloat ? velmaris::SampleType::Float : velmaris::SampleType::Int;
  if (format.containerBits < 16 || format.containerBits % 8 != 0 || format.channels < 1) return Usage();
  velmaris::bench::WriteFormatNoise(argv[2], format, std::atoll(argv[6]));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "--trees") == 0) {
      velmaris::bench::WriteNoiseTrees(argv[2], std::atoi(argv[3]), std::atoll(argv[4]));
      return 0;
    }
    if (argc == 7 && std::strcmp(argv[1], "--format") == 0) return WriteFormat(argv);
    if (argc < 2 || argv[1][0] == '-') return Usage();
    return WritePairs(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmaris_bench_pairs: %s\n", error.what());
    return 2;
  }
}
