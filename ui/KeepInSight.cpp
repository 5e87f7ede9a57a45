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

// How long the window manager may take to minimize the rest of the windows with the first.
constexpr int kGroupBoundMs = 250;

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
  groupBound_.setSingleShot(true);
  connect(&groupBound_, &QTimer::timeout, this, [this] {
    if (anyMinimized()) scheduleRestore();
  });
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
  if (&window == &main_) mainMinimizedByUser_ = !atSecondary;
  if (mainMinimizedByUser_ && main_.isMinimized()) {
    groupBound_.stop();
    return;
  }
  // Asked first for the window to activate, once that one is down too, the window manager
  // brings the whole group back with the focus there.
  const QWidget& target = restoreTarget();
  if (&window == &target) {
    scheduleRestore();
  } else {
    groupBound_.start(kGroupBoundMs);
  }
}

QWidget& KeepInSight::restoreTarget() const {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && isOurs(*modal)) return *modal;
  return lastActive_ && lastActive_->isVisible() ? *lastActive_ : main_;
}

bool KeepInSight::anyMinimized() const {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->isMinimized() && isOurs(*window)) return true;
  }
  return false;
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
    groupBound_.stop();
    QWidget& target = restoreTarget();
    restoreAll(target);
    activate(target);
  });
}

bool KeepInSight::restoreAll(QWidget& first) {
  mainMinimizedByUser_ = false;
  // The window manager activates the first window it is asked to bring back, and may then
  // refuse to hand the focus to another one.
  bool any = Restore(first);
  any = Restore(main_) || any;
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
  if (restoreAll(main_)) activate(main_);
}

}  // namespace velmaris
