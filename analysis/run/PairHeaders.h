#pragma once

#include "run/AnalysisRun.h"

namespace velmaris {

// Opens and reads both headers, checks them and writes the format lines. False when a file
// could not be opened, read or measured; the report then says so.
bool ReadHeaders(AnalysisRun& analysis);

}  // namespace velmaris
