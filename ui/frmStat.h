#pragma once

#include <functional>

#include <QWidget>

class QLabel;

namespace velmaris {

// The progress window of a comparison: a small tool window owned by the main window, with a
// title bar only, that the user cannot close. Created once, hidden between comparisons.
class frmStat : public QWidget {
  Q_OBJECT

 public:
  // `repaintOwner` paints the owner now: where the window had to move once it was on screen,
  // the owner is painted over the place it left, although the comparison keeps the thread.
  explicit frmStat(QWidget* owner, std::function<void()> repaintOwner = {});

  QLabel* lblStat() const { return lblStat_; }

  // Shows the window and returns once the window system has put it on screen (or after a
  // bound), so that a repaint from the busy comparison reaches the screen. Centred on the
  // screen at the first show only, with its frame asked for before it is shown.
  void showModeless();
  void setText(const QString& text);
  // Paints the label now and hands it to the window system, although the thread stays busy.
  void repaintNow();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // True where the window manager told the frame before the window was shown.
  bool centreOnScreen(bool askFrame);
  // Lets the window system handle its events, not the user's, until `done` or a bound.
  void waitFor(const std::function<bool()>& done);

  std::function<void()> repaintOwner_;
  QLabel* lblStat_ = nullptr;
  bool placed_ = false;
};

}  // namespace velmaris
