#pragma once

#include "compare/ComparisonResult.h"
#include "core/Host.h"
#include "input/FileLayer.h"
#include "run/AnalysisPair.h"

namespace velmaris::testing {

// The comparison of a canonical 16-bit stereo pair: both files open and positioned at byte 44,
// the pair's SampleFrames governing the loops, the result lines appended through `host`.
ComparisonResult CompareSamples(const AnalysisPair& pair, Host& host, WavFile& file1, WavFile& file2);

}  // namespace velmaris::testing
