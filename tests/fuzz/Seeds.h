#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmaris::fuzz {

struct Seed {
  std::string name;
  std::vector<std::uint8_t> input;  // as Split reads it
};

// The seed corpus of each fuzz target (Targets.h), as checked in under corpus/<target>/:
// small pairs that reach every stage of the analysis (both answers of the frame-count question,
// the block and the tail loops, the trailing scan, short and broken headers, chunk layouts);
// their files one by one for the chunk walk; the pairs behind options bytes for the command
// line; pairs changed in the ways the diagnosis names for it.
std::vector<Seed> ChunkWalkSeeds();
std::vector<Seed> WindowSeeds();
std::vector<Seed> CliSeeds();
std::vector<Seed> DiagnosisSeeds();

// A signal that varies enough for the correlation search, as values of a full-scale 16-bit
// sample, interleaved; and a pair's input behind an options byte.
std::vector<double> Music(std::size_t frames, int channels);
std::vector<std::uint8_t> WithOptions(std::uint8_t options, const std::vector<std::uint8_t>& pair);

}  // namespace velmaris::fuzz
