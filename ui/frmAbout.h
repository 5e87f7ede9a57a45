#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmaris {

class frmMain;

// Name, version and a line about the program; OK or the close box destroy it.
class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(frmMain& main);

 private:
  void Form_Load();
  void cmdOK_Click();

  frmMain& main_;
  QPushButton* cmdOK = nullptr;
};

}  // namespace velmaris
