#pragma once

#include <QObject>
#include <QPointer>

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
  void scheduleRestore();
  // Brings back every window of ours that is minimized; true where one was.
  bool restoreAll();
  void activate(QWidget& window);

  QWidget& main_;
  // The last of our windows the window system made active: where a minimize starts.
  QPointer<QWidget> lastActive_;
  bool mainMinimizedByUser_ = false;
  bool restorePending_ = false;
};

}  // namespace velmaris
