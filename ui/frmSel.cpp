#include "frmSel.h"

#include "frmMain.h"

namespace velmaris {

frmSel::frmSel(frmMain& main) : QDialog(&main) {}

}  // namespace velmaris
