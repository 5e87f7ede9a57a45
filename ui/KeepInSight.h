#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace velmaris {

// Under a window manager that gives the secondary windows a minimize button anyway, a minimize
// there takes the main window with it and leaves the screen empty: such a minimize is undone at
// once. A minimize of the main window itself stays, and its secondary windows come back with it.
class KeepInSight : public QObject {
  Q_OBJECT

 public:
  explicit KeepInSight(QWidget& main);

  // After an analysis, which held the thread: takes in what the window system said meanwhile
  // and brings back every window left minimized, the main window active.
  void afterRun();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isOurs(const QWidget& window) const;
  void minimized(const QWidget& window);
  void mainRestored();
  // The window to bring back first and to activate: where the user worked last.
  QWidget& restoreTarget() const;
  bool anyMinimized() const;
  void scheduleRestore();
  // Brings back every window of ours that is minimized, `first` first; true where one was.
  bool restoreAll(QWidget& first);
  void activate(QWidget& window);

  QWidget& main_;
  // The last of our windows the window system made active: where a minimize starts.
  QPointer<QWidget> lastActive_;
  bool mainMinimizedByUser_ = false;
  bool restorePending_ = false;
  // Restores where the window to activate is not minimized in time.
  QTimer groupBound_;
};

}  // namespace velmaris
