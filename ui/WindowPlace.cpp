#include "WindowPlace.h"

#include <optional>

#include <QScreen>
#include <QWidget>

#include "Placement.h"
#include "Twips.h"
#include "X11Frame.h"

namespace velmaris {

namespace {

float Twips(int pixels) { return static_cast<float>(twips::FromPixels(pixels)); }

// The window manager's answer for a window that is not shown yet.
struct AskedFrame {
  bool told = false;
  QMargins margins;
};

AskedFrame Ask(QWidget& window) {
  AskedFrame asked;
  if (const std::optional<QMargins> frame = FrameBeforeShowing(window)) {
    asked.told = true;
    asked.margins = *frame;
  }
  return asked;
}

QSize Outer(const QWidget& window, const QMargins& frame) {
  return window.size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// Puts the window's outer top-left corner at `corner`. A window that is not shown yet but whose
// frame was asked for already has its native window: Qt then places its client area, and the
// window manager builds the frame around it.
void MoveOuterTo(QWidget& window, QPoint corner, const AskedFrame& asked) {
  if (asked.told && !window.isVisible()) {
    const QPoint client = corner + QPoint(asked.margins.left(), asked.margins.top());
    window.move(client - (window.geometry().topLeft() - window.pos()));
  } else {
    window.move(corner);
  }
}

}  // namespace

void CentreOverMainWindow(QWidget& own, const QWidget& main) {
  const QRect mainOuter = main.frameGeometry();
  const AskedFrame asked = own.isVisible() ? AskedFrame() : Ask(own);
  // A shown window has its frame; before, the window manager's answer or, where it gives none,
  // the main window's frame is the best guess.
  QSize ownOuter;
  if (own.isVisible()) {
    ownOuter = own.frameGeometry().size();
  } else if (asked.told) {
    ownOuter = Outer(own, asked.margins);
  } else {
    ownOuter = own.size() + (mainOuter.size() - main.size());
  }
  const TwipPoint place =
      CentreOver({Twips(mainOuter.x()), Twips(mainOuter.y()), Twips(mainOuter.width()), Twips(mainOuter.height())},
                 Twips(ownOuter.width()), Twips(ownOuter.height()));
  MoveOuterTo(own, {NearestPixel(place.left), NearestPixel(place.top)}, asked);
}

bool CentreOnScreen(QWidget& window, const QScreen& screen, bool askFrame) {
  const QRect area = screen.geometry();
  const AskedFrame asked = askFrame && !window.isVisible() ? Ask(window) : AskedFrame();
  const QSize outer =
      asked.told ? Outer(window, asked.margins)
                 : window.size() + (window.frameGeometry().size() - window.size()).expandedTo(QSize(0, 0));
  const twips::Point place = twips::Centred({twips::FromPixels(area.width()), twips::FromPixels(area.height())},
                                            {twips::FromPixels(outer.width()), twips::FromPixels(outer.height())});
  MoveOuterTo(window, {area.x() + twips::ToPixels(place.left), area.y() + twips::ToPixels(place.top)}, asked);
  return asked.told;
}

QRect TwipsRect(int left, int top, int width, int height) {
  return {twips::ToPixels(left), twips::ToPixels(top), twips::ToPixels(width), twips::ToPixels(height)};
}

}  // namespace velmaris
