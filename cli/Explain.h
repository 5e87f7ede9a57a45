#pragma once

#include <string>
#include <vector>

#include "RunPair.h"

namespace velmaris::cli {

// The diagnosis of a pair in words, one line per finding, for `--explain`. Nothing for a pair
// that was not diagnosed.
std::vector<std::string> ExplainLines(const PairOutcome& outcome);

}  // namespace velmaris::cli
