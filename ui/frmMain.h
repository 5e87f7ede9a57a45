#pragma once

// Contract between the windows. Other windows rely on what is public here; extend it, do not
// break it.

#include <memory>

#include <QMainWindow>

#include "AppState.h"
#include "UiSeams.h"

class QPlainTextEdit;

namespace velmaris {

class Host;
class frmSel;
class frmAbout;
class frmStat;

class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  frmMain(AppState& state, UiSeams seams, QWidget* parent = nullptr);
  ~frmMain() override;

  AppState& state() { return state_; }
  UiSeams& seams() { return seams_; }
  // The Host through which the analysis reaches this window, the progress window and the user.
  Host& host();
  QPlainTextEdit* txtOut() const;

  // Hourglass on the window and the report box's viewport while busy; the arrow otherwise.
  void setBusy(bool busy);
  // Paints the window now, although the caller keeps the thread busy.
  void repaintNow();

  // Menu handlers, also reachable through the actions' object names.
  void mnuFileOpen_Click();
  void mnuClip_Click();
  void mnuExit_Click();
  void mnuHelpCont_Click();
  void mnuAbout_Click();

 private:
  AppState& state_;
  UiSeams seams_;
  // ... implementation details belong to frmMain.cpp's author.
};

}  // namespace velmaris
