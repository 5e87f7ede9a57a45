#pragma once

#include <cstdint>
#include <string>

#include "core/PerFile.h"
#include "run/AnalysisPair.h"

namespace velmaris {

// The state that outlives a single call. The program creates one at start-up and hands it to the
// windows; the analysis run sees only its AnalysisPair. Each test builds its own.
struct AppState : AnalysisPair {
  PerFile<std::string> PrevFileNames;
  std::int16_t SelCount = 0;  // files chosen so far in the selection dialog
  bool FirstOpen = false;     // true until the first analysis starts
};

}  // namespace velmaris
