#pragma once

#include <QFont>

namespace velmaris {

// The windows' one typeface: Liberation Sans, metric-compatible with Arial, stands in for Arial
// and for the classic dialog font alike, so that text lines up the same on every machine.
QFont WindowFont(double points, bool bold = false);

}  // namespace velmaris
