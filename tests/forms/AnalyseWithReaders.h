#pragma once

#include <string>

#include "report/AnalysisResult.h"

namespace velmaris::testing {

struct Analysed {
  AnalysisResult result;
  std::string report;
};

// The pair analysed as velmaris-cli does, with the lossless readers and the layout auto; `runs`
// keeps the runs of differing frames.
Analysed AnalyseWithReaders(const std::string& master, const std::string& copy, bool runs = false);

}  // namespace velmaris::testing
