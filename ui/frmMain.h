#pragma once

// Contract between the windows. Other windows rely on what is public here; extend it, do not
// break it.

#include <memory>

#include <QMainWindow>
#include <QPointer>

#include "AppState.h"
#include "UiSeams.h"

class QPlainTextEdit;

namespace velmaris {

class Host;
class QtHost;
class frmSel;
class frmAbout;
class frmStat;
class KeepInSight;

class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  frmMain(AppState& state, UiSeams seams, QWidget* parent = nullptr);
  ~frmMain() override;

  AppState& state() { return state_; }
  UiSeams& seams() { return seams_; }
  // The Host through which the analysis reaches this window, the progress window and the user.
  Host& host();
  QtHost& qtHost();
  QPlainTextEdit* txtOut() const;

  // Hourglass on the window and the report box's viewport while busy; the arrow otherwise.
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  // Paints the window now, although the caller keeps the thread busy.
  void repaintNow();
  // Undoes minimizes that started at a secondary window; afterRun() once an analysis is over.
  KeepInSight& keepInSight() { return *keepInSight_; }

  // Menu handlers, also reachable through the actions' object names.
  void mnuFileOpen_Click();
  void mnuClip_Click();
  void mnuExit_Click();
  void mnuHelpCont_Click();
  void mnuAbout_Click();

  // The open selection dialog or About window, null when none is open.
  frmSel* selectionDialog() const;
  frmAbout* aboutWindow() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The frame's share of the outer size in logical pixels, fractions kept; 0 until the window
  // system reports one.
  QSizeF frameExtent() const;
  // Outer size and place as at load, from the frame known now.
  void fitOuterGeometry();
  void refitForLateFrame();
  void keepSmallestSize();
  void layoutBox();

  AppState& state_;
  UiSeams seams_;
  std::unique_ptr<QtHost> host_;
  KeepInSight* keepInSight_ = nullptr;
  QWidget* client_ = nullptr;
  QPlainTextEdit* txtOut_ = nullptr;
  QPointer<frmSel> sel_;
  QPointer<frmAbout> about_;
  QSizeF fittedFrame_;
  bool shownOnce_ = false;
  bool lateFrameFitted_ = false;
  bool busy_ = false;
};

}  // namespace velmaris
