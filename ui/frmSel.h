#pragma once

#include <QDialog>

namespace velmaris {

class frmMain;

class frmSel : public QDialog {
  Q_OBJECT

 public:
  explicit frmSel(frmMain& main);
};

}  // namespace velmaris
