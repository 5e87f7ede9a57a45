#pragma once

#include "run/AnalysisRun.h"
#include "run/ComparisonDecision.h"

namespace velmaris {

// Compares the pair from where the alignment starts each file; then what no pass read, the
// verdict, where asked the offset that would make a pair that mostly differs equal, and the
// watcher's finish.
void ComparePair(AnalysisRun& analysis, const ComparedPair& compared);

}  // namespace velmaris
