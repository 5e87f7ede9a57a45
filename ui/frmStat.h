#pragma once

#include <QWidget>

class QLabel;

namespace velmaris {

// The progress window of a comparison: a small tool window owned by the main window, with a
// title bar only, that the user cannot close. Created once, hidden between comparisons.
class frmStat : public QWidget {
  Q_OBJECT

 public:
  explicit frmStat(QWidget* owner);

  QLabel* lblStat() const { return lblStat_; }

  // Shows the window and returns once the window system has put it on screen (or after a
  // bound), so that a repaint from the busy comparison reaches the screen. Centred on the
  // screen at the first show only.
  void showModeless();
  void setText(const QString& text);
  // Paints the label now and hands it to the window system, although the thread stays busy.
  void repaintNow();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void centreOnScreen();
  void waitUntilExposed();

  QLabel* lblStat_ = nullptr;
  bool placed_ = false;
};

}  // namespace velmaris
