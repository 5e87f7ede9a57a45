#pragma once

// What bounds the diagnosis's work on one pair besides the files. The defaults are the
// program's; the fuzz build sets smaller ones, so that an input costs little and no step of the
// diagnosis is left out.

#include <cstddef>
#include <cstdint>

#include "compare/OffsetSearch.h"
#include "diagnosis/SampleBatch.h"

namespace velmaris {

struct DiagnosisLimits {
  // Samples counted at a time against every combination; rounded up to SampleBatch::kSlice.
  std::size_t batchSamples = SampleBatch::kDefaultCapacity;
  // Frames of the master that the correlation search holds against the copy; below 64 the
  // search looks for nothing.
  std::int64_t probeFrames = kProbeFrames;
  // The correlation's transforms have at least this many points, and twice the probe's.
  std::size_t leastFftPoints = 4096;
};

}  // namespace velmaris
