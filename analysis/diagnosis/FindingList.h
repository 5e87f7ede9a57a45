#pragma once

// The findings of a chosen combination: one per kind, in their fixed order, each with its share
// and its parameters.

#include <cstdint>
#include <vector>

#include "compare/DifferenceWatcher.h"
#include "diagnosis/ChangeModel.h"
#include "diagnosis/CombinationCount.h"
#include "diagnosis/Finding.h"

namespace velmaris {

// `offset` is the copy's offset that the pass counted at; `files` give the frames that a
// truncated copy lacks.
std::vector<Finding> ListFindings(ChangeSet chosen, const CombinationCount& count, const ChangeModel& model,
                                  std::int64_t base, std::int64_t offset, const WatchedFiles& files);

}  // namespace velmaris
