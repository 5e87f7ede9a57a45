#include "modAnalysis.h"

namespace velmaris {

// TODO(comparison)
ComparisonResult CompareSamples(AppState&, Host&, WavFile&, WavFile&) { return {}; }

}  // namespace velmaris
