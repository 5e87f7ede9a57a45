/*
 * Fixes the family in one place; callers choose only size, fractions included, and weight.
 */
#include "WindowFont.h"

namespace velmaris {

QFont WindowFont(double points, bool bold) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace velmaris
