#pragma once

// The lines that list the runs of differing frames, one a run, for velmaris-cli's --runs. They
// never go into the report: the window's report stays as it is.

#include <cstdint>
#include <string>
#include <vector>

#include "report/AnalysisResult.h"

namespace velmaris {

// "0:00:00.022675": hours, minutes, seconds and microseconds of `frame` at `rate`, floored.
std::string RunTimeText(std::int64_t frame, std::int64_t rate);
// "00:00:01": minutes, seconds and frames of the CD frame (588 samples) holding `frame`,
// floored; the minutes go past 99 where they must.
std::string CdPositionText(std::int64_t frame);

// "Difference at frames 1000-1009 (0:00:00.022675-0:00:00.022879, CD 00:00:01-00:00:01),
// channels 1 2, largest 213"; the CD positions only at 44100 Hz. "Overhang at ..." for a run of
// the overhang, whose largest is the distance from silence.
std::string RunLine(const SampleRun& run, std::int64_t rate, bool floatSamples);

// A line per run kept; where more were found, a last line says how many.
std::vector<std::string> RunLines(const ComparisonResult& comparison, std::int64_t rate);

}  // namespace velmaris
