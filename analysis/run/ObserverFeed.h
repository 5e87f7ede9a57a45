#pragma once

#include "run/AnalysisRun.h"

namespace velmaris {

// The observer sees every byte of each file's sample data whether the pair was compared or
// not: a checksum of an archived file is worth having also where its copy is of another format.
void FeedObserver(AnalysisRun& analysis);

}  // namespace velmaris
