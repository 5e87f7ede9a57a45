#pragma once

// The error lines of a file's header and layout: "Error in File n (text): value".

#include <cstdint>
#include <string>
#include <vector>

#include "input/DataLayout.h"
#include "input/riff/HeaderChecks.h"
#include "report/AnalysisResult.h"

namespace velmaris {

class Host;

// The errors of the nine checks that failed on file n's header, in check order, each with the
// field's value as the line shows it.
std::vector<HeaderError> HeaderErrorsOf(int n, const WaveHeader& header, std::int64_t fileLength,
                                        const HeaderCheckResult& checked);

// The faults of file n's layout as error lines, in the order the walk met them.
std::vector<HeaderError> LayoutErrorsOf(int n, const DataLayout& layout);

// Appends one report line per error.
void AppendErrorLines(Host& host, const std::string& newLine, const std::vector<HeaderError>& errors);

}  // namespace velmaris
