#pragma once

#include <QMarginsF>
#include <QRect>

class QScreen;
class QWidget;

namespace velmaris {

// A window's frame in logical pixels, fractions kept: as the window manager set it on the window
// where it did (in device pixels), else as Qt knows it (none for a window not shown yet).
QMarginsF WindowFrame(const QWidget& window);

// Moves `own` so that its outer rectangle stands centred over `main`'s, the arithmetic done in
// single precision on twips and the result put on the nearest pixel. A window not shown yet
// asks the window manager for its frame first, so that its first place is already the right one.
void CentreOverMainWindow(QWidget& own, const QWidget& main);

// Moves `window` so that its outer rectangle, frame included where the window system reports
// one, stands centred on the whole of `screen` (not its work area); negative where the screen is
// smaller. With `askFrame`, a window not shown yet asks the window manager for its frame first;
// true where it answered.
bool CentreOnScreen(QWidget& window, const QScreen& screen, bool askFrame = false);

// A control's place and size given in twips, in pixels.
QRect TwipsRect(int left, int top, int width, int height);

}  // namespace velmaris
