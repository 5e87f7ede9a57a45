#include "KeepInSight.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "X11Frame.h"

namespace velmaris {
namespace {

bool Restore(QWidget& window) {
  const bool minimized = window.isMinimized();
  if (minimized) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  // Qt may not have heard yet what the window manager did.
  return DeiconifyIfIconic(window) || minimized;
}

}  // namespace

KeepInSight::KeepInSight(QWidget& main) : QObject(&main), main_(main) {
  // Message boxes come and go without telling anyone: every window's events pass here.
  QCoreApplication::instance()->installEventFilter(this);
}

bool KeepInSight::isOurs(const QWidget& window) const {
  for (const QWidget* w = &window; w; w = w->parentWidget()) {
    if (w == &main_) return true;
  }
  return false;
}

bool KeepInSight::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::WindowActivate && type != QEvent::WindowStateChange) || !watched->isWidgetType()) {
    return false;
  }
  auto* window = static_cast<QWidget*>(watched);
  if (!window->isWindow() || !isOurs(*window)) return false;
  if (type == QEvent::WindowActivate) {
    lastActive_ = window;
    return false;
  }
  const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMinimized);
  if (window->isMinimized() && !was) {
    minimized(*window);
  } else if (!window->isMinimized() && was && window == &main_) {
    mainRestored();
  }
  return false;
}

void KeepInSight::minimized(const QWidget& window) {
  // The window manager minimizes the main window first, also where the user asked it at a
  // secondary one; the window the user worked in last tells where it started.
  const bool atSecondary = lastActive_ && lastActive_ != &main_;
  if (&window == &main_) {
    mainMinimizedByUser_ = !atSecondary;
    if (atSecondary) scheduleRestore();
  } else if (!(main_.isMinimized() && mainMinimizedByUser_)) {
    scheduleRestore();
  }
}

void KeepInSight::mainRestored() {
  mainMinimizedByUser_ = false;
  // Not every window manager brings a window's secondary windows back with it.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != &main_ && window->isVisible() && isOurs(*window)) Restore(*window);
  }
}

void KeepInSight::scheduleRestore() {
  if (restorePending_) return;
  restorePending_ = true;
  // Not inside the state change: the window manager is still minimizing the rest.
  QTimer::singleShot(0, this, [this] {
    restorePending_ = false;
    restoreAll();
    QWidget* target = QApplication::activeModalWidget();
    if (!target || !isOurs(*target))
      target = lastActive_ && lastActive_->isVisible() ? lastActive_.data() : &main_;
    activate(*target);
  });
}

bool KeepInSight::restoreAll() {
  mainMinimizedByUser_ = false;
  bool any = Restore(main_);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != &main_ && window->isVisible() && isOurs(*window)) any = Restore(*window) || any;
  }
  return any;
}

void KeepInSight::activate(QWidget& window) {
  window.raise();
  window.activateWindow();
}

void KeepInSight::afterRun() {
  SyncWithWindowSystem();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (restoreAll()) activate(main_);
}

}  // namespace velmaris
