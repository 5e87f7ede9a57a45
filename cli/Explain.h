#pragma once

#include <string>
#include <vector>

#include "report/AnalysisResult.h"

namespace velmaris::cli {

// The diagnosis of a pair in words, one line per finding, for `--explain`. Nothing for a pair
// that was not diagnosed.
std::vector<std::string> ExplainLines(const AnalysisResult& result);

}  // namespace velmaris::cli
