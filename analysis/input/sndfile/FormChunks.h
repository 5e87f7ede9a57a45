#pragma once

// The chunks of an AIFF, AIFF-C, W64 or CAF file walked by their sizes, without libsndfile: where
// the sound data lie, whether the file ends inside them, and which bytes belong to no chunk.

#include <cstdint>

#include "input/Forms.h"

namespace velmaris::forms {

class InputFile;

struct FormChunks {
  bool dataFound = false;
  std::uint64_t dataOffset = 0;     // the first byte of the sound data
  std::uint64_t declaredBytes = 0;  // the sound data as their chunk declares them
  std::uint64_t presentBytes = 0;   // of those, the bytes the file holds
  // From the first byte that no chunk holds to the end of the file: data that nothing reads.
  std::uint64_t strayOffset = 0;
  std::uint64_t strayBytes = 0;

  bool Cut() const { return presentBytes < declaredBytes; }
};

// `container` is one of Aiff, Aifc, W64 and Caf; any other finds no chunk.
FormChunks WalkFormChunks(InputFile& file, Container container);

}  // namespace velmaris::forms
