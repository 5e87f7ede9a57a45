#include "modAnalysis.h"

namespace velmaris {

// TODO(analysis run)
AnalysisResult AnalyseFiles(AppState&, Host&, const FileAccess&) { return {}; }

}  // namespace velmaris
