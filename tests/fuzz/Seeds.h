#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmaris::fuzz {

struct Seed {
  std::string name;
  std::vector<std::uint8_t> input;  // as Split reads it
};

// A few small pairs that reach every stage of the analysis: both answers of the frame-count
// question, the block and the tail loops, the trailing scan, short and broken headers.
std::vector<Seed> SeedInputs();

}  // namespace velmaris::fuzz
