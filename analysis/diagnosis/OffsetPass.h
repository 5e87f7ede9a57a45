#pragma once

// The pass that follows the comparison where the pair as compared is not explained: the search
// for an offset at which the copy, changed or not, follows the master, and the count at that
// offset over the stretches that differ, the overhang and the lead-in.

#include <cstdint>
#include <vector>

#include "compare/DifferenceWatcher.h"
#include "diagnosis/ChangeModel.h"
#include "diagnosis/ComparedPass.h"
#include "diagnosis/DiagnosisLimits.h"
#include "diagnosis/Finding.h"

namespace velmaris {

// What the pass works on: the comparison and its files, and what the pass over the comparison
// left behind.
struct OffsetPassInput {
  const SampleFormat& format;
  const ComparisonResult& comparison;
  const WatchedFiles& files;
  ChangeSet applicable;                        // the kinds this format can tell apart
  std::int64_t base;                           // samples the comparison counted as different
  const std::vector<FrameStretch>& stretches;  // the master frames that differ
  const DiagnosisLimits& limits;
};

// The findings at the offset found; empty where none explains the pair.
std::vector<Finding> OffsetPassFindings(const OffsetPassInput& input);

}  // namespace velmaris
