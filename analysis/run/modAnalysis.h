#pragma once

// The analysis module: one analysis run over the pair in FileNames.

#include <functional>

#include "core/AnalysisOptions.h"
#include "core/Host.h"
#include "input/FileLayer.h"
#include "report/AnalysisResult.h"
#include "report/ReportText.h"
#include "run/AnalysisPair.h"
#include "run/AnalysisPlugIns.h"

namespace velmaris {

// How an analysis run reaches the files; tests replace the system read.
struct FileAccess {
  ReadFunction read;
  // Called with the file number just before each file is opened; tests change the file there.
  std::function<void(int fileNumber)> beforeOpen = nullptr;
};

// Writes the whole report of the pair FileNames(1), FileNames(2) through `host`, asking the
// user where needed, and returns what it found. Both files are closed on return.
AnalysisResult AnalyseFiles(AnalysisPair& pair, Host& host, const FileAccess& access = {});
// The same with the options of velmaris-cli: how the files are read, and what else is worked out;
// and with what it plugs in.
AnalysisResult AnalyseFiles(AnalysisPair& pair, Host& host, const AnalysisOptions& options,
                            const FileAccess& access = {});
AnalysisResult AnalyseFiles(AnalysisPair& pair, Host& host, const AnalysisOptions& options,
                            const AnalysisPlugIns& plugIns, const FileAccess& access = {});

}  // namespace velmaris
