#include "WindowPlace.h"

#include <QScreen>
#include <QWidget>

#include "Placement.h"
#include "Twips.h"

namespace velmaris {

namespace {

float Twips(int pixels) { return static_cast<float>(twips::FromPixels(pixels)); }

}  // namespace

void CentreOverMainWindow(QWidget& own, const QWidget& main) {
  const QRect mainOuter = main.frameGeometry();
  // Until a window is shown it has no frame of its own; the main window's is the best guess.
  const QSize ownOuter = own.isVisible() ? own.frameGeometry().size() : own.size() + (mainOuter.size() - main.size());
  const TwipPoint place = CentreOver({Twips(mainOuter.x()), Twips(mainOuter.y()), Twips(mainOuter.width()),
                                      Twips(mainOuter.height())},
                                     Twips(ownOuter.width()), Twips(ownOuter.height()));
  own.move(NearestPixel(place.left), NearestPixel(place.top));
}

void CentreOnScreen(QWidget& window, const QScreen& screen) {
  const QRect area = screen.geometry();
  const QSize outer = window.size() + (window.frameGeometry().size() - window.size()).expandedTo(QSize(0, 0));
  const twips::Point place = twips::Centred({twips::FromPixels(area.width()), twips::FromPixels(area.height())},
                                            {twips::FromPixels(outer.width()), twips::FromPixels(outer.height())});
  window.move(area.x() + twips::ToPixels(place.left), area.y() + twips::ToPixels(place.top));
}

QRect TwipsRect(int left, int top, int width, int height) {
  return {twips::ToPixels(left), twips::ToPixels(top), twips::ToPixels(width), twips::ToPixels(height)};
}

}  // namespace velmaris
