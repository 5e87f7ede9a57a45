#include "FocusFrame.h"

#include <algorithm>

#include <QFrame>
#include <QPainter>
#include <QPalette>

namespace velmaris {

void DrawFocusFrame(QFrame& list) {
  QPainter painter(&list);
  painter.setPen(list.palette().color(QPalette::Active, QPalette::Highlight));
  painter.setBrush(Qt::NoBrush);
  // The whole width of the frame, at least one pixel.
  QRect ring = list.frameRect().adjusted(0, 0, -1, -1);
  for (int i = 0; i < std::max(1, list.frameWidth()); ++i) {
    painter.drawRect(ring);
    ring.adjust(1, 1, -1, -1);
  }
}

}  // namespace velmaris
