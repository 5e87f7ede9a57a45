#pragma once

#include <optional>

#include "compare/CompareData.h"
#include "core/PerFile.h"
#include "core/SampleFormat.h"
#include "run/AnalysisRun.h"

namespace velmaris {

// What the comparison is to read: both files at their first byte of samples.
struct ComparedPair {
  SampleFormat format;
  PerFile<CompareInput> input;
};

// Whether the pair goes ahead, asking where the window program asks; nothing where it does not.
// The pair goes ahead only when both headers were read in this analysis run: the per-file values
// of an earlier one say nothing about files that were not opened.
std::optional<ComparedPair> DecideComparison(AnalysisRun& analysis, bool headersRead);

}  // namespace velmaris
