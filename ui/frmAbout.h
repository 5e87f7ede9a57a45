#pragma once

#include <QDialog>

namespace velmaris {

class frmMain;

class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(frmMain& main);
};

}  // namespace velmaris
