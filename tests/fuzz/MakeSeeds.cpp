// Writes the seed corpus of every fuzz target into FOLDER/<target>/, as checked in under
// tests/fuzz/corpus/ (FuzzHarnessTest holds the two alike), beside the inputs kept from fuzz runs.
#include <filesystem>
#include <iostream>

#include "Targets.h"
#include "support/WavWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmaris_fuzz_seeds FOLDER\n";
    return 2;
  }
  for (const velmaris::fuzz::Target& target : velmaris::fuzz::Targets()) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
    std::filesystem::create_directories(folder);
    // The inputs kept from fuzz runs stay; the seeds are written anew.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!velmaris::fuzz::IsKeptFind(target, entry.path().filename().string())) {
        std::filesystem::remove_all(entry.path());
      }
    }
    for (const auto& seed : target.seeds()) velmaris::testing::WriteBytes(folder / seed.name, seed.input);
  }
  return 0;
}
