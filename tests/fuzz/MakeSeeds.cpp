// Writes the seed corpus of the fuzz target into the folder given as the only argument.
#include <filesystem>
#include <iostream>

#include "Seeds.h"
#include "support/WavWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmaris_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& seed : velmaris::fuzz::SeedInputs()) {
    velmaris::testing::WriteBytes(folder / (seed.name + ".seed"), seed.input);
  }
  return 0;
}
