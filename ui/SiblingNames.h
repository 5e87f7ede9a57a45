#pragma once

#include <QString>
#include <QStringList>

class QFontMetrics;

namespace velmaris {

// What a set of sibling names has in common at its start and at its end, in characters; the
// two never overlap in the shortest name. Nothing for fewer than two names.
struct CommonEnds {
  qsizetype start = 0;
  qsizetype end = 0;
};
CommonEnds CommonEndsOf(const QStringList& names);

// `name` cut to `width` pixels so that what tells it from its siblings stays whole: the common
// start and end give way first, each down to an ellipsis. Where even that does not fit, or the
// name has no siblings, the middle gives way as elsewhere.
QString ElideApart(const QString& name, CommonEnds common, const QFontMetrics& metrics, int width);

}  // namespace velmaris
