#include "WindowPlace.h"

#include <optional>

#include <QMarginsF>
#include <QRectF>
#include <QScreen>
#include <QWidget>

#include "Placement.h"
#include "Twips.h"
#include "X11Frame.h"

namespace velmaris {

namespace {

float Twips(double pixels) { return static_cast<float>(pixels * twips::kPerPixel); }

// The window manager counts in device pixels, Qt's geometry in logical ones.
QMarginsF Logical(const QMargins& device, const QWidget& window) {
  return QMarginsF(device) / window.devicePixelRatioF();
}

// The frame of `window` as it stands or, not shown yet, as the window manager set or now tells
// it; nullopt where nobody knows it yet.
std::optional<QMarginsF> KnownFrame(QWidget& window) {
  if (window.isVisible()) return WindowFrame(window);
  std::optional<QMargins> device = FrameExtents(window);
  if (!device) device = FrameBeforeShowing(window);
  if (!device) return std::nullopt;
  return Logical(*device, window);
}

QSizeF Outer(const QWidget& window, const QMarginsF& frame) { return QSizeF(window.size()).grownBy(frame); }

// Puts the window's outer top-left corner on the pixel nearest to `corner`, in twips, given the
// frame it has or will have. On X11 the client area is placed, rounded once with the frame's
// fractions: a window manager that has not told Qt the frame (fluxbox) or ignores the gravity at
// the first mapping would otherwise misplace it.
void PlaceOuter(QWidget& window, TwipPoint corner, const QMarginsF& frame) {
  if (!PlaceByClientArea(window)) {
    window.move(NearestPixel(corner.left), NearestPixel(corner.top));
    return;
  }
  const QPoint client(NearestPixel(corner.left + Twips(frame.left())),
                      NearestPixel(corner.top + Twips(frame.top())));
  window.move(client - (window.geometry().topLeft() - window.pos()));
}

// The window manager's answer for a window that is not shown yet.
struct AskedFrame {
  bool told = false;
  QMarginsF margins;
};

AskedFrame Ask(QWidget& window) {
  AskedFrame asked;
  if (const std::optional<QMargins> frame = FrameBeforeShowing(window)) {
    asked.told = true;
    asked.margins = Logical(*frame, window);
  }
  return asked;
}

// A shown window, or one whose frame was asked for, is placed by its client area. Another, not
// shown yet, by its outer corner: the window manager puts its frame there, by its gravity.
void MoveOuterTo(QWidget& window, TwipPoint corner, const AskedFrame& asked) {
  if (window.isVisible()) {
    PlaceOuter(window, corner, WindowFrame(window));
  } else if (asked.told) {
    PlaceOuter(window, corner, asked.margins);
  } else {
    window.move(NearestPixel(corner.left), NearestPixel(corner.top));
  }
}

}  // namespace

QMarginsF WindowFrame(const QWidget& window) {
  if (const std::optional<QMargins> extents = FrameExtents(window)) return Logical(*extents, window);
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  return QMarginsF(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
}

void CentreOverMainWindow(QWidget& own, const QWidget& main) {
  const QRectF mainOuter = QRectF(main.geometry()).marginsAdded(WindowFrame(main));
  const std::optional<QMarginsF> known = KnownFrame(own);
  // Until the window manager tells it, the main window's frame is the best guess.
  const QMarginsF frame = known ? *known : WindowFrame(main);
  const QSizeF ownOuter = Outer(own, frame);
  const TwipPoint place =
      CentreOver({Twips(mainOuter.x()), Twips(mainOuter.y()), Twips(mainOuter.width()), Twips(mainOuter.height())},
                 Twips(ownOuter.width()), Twips(ownOuter.height()));
  PlaceOuter(own, place, frame);
  // The first frame the window manager sets counts once.
  if (!known) OnNextFrameExtents(own, [&own, &main] { CentreOverMainWindow(own, main); });
}

bool CentreOnScreen(QWidget& window, const QScreen& screen, bool askFrame) {
  const QRect area = screen.geometry();
  const AskedFrame asked = askFrame && !window.isVisible() ? Ask(window) : AskedFrame();
  const QSizeF outer = Outer(window, asked.told ? asked.margins : WindowFrame(window));
  const twips::Point place = twips::Centred({twips::FromPixels(area.width()), twips::FromPixels(area.height())},
                                            {outer.width() * twips::kPerPixel, outer.height() * twips::kPerPixel});
  MoveOuterTo(window,
              {Twips(area.x()) + static_cast<float>(place.left), Twips(area.y()) + static_cast<float>(place.top)},
              asked);
  return asked.told;
}

QRect TwipsRect(int left, int top, int width, int height) {
  return {twips::ToPixels(left), twips::ToPixels(top), twips::ToPixels(width), twips::ToPixels(height)};
}

}  // namespace velmaris
