#include "frmAbout.h"

#include "frmMain.h"

namespace velmaris {

frmAbout::frmAbout(frmMain& main) : QDialog(&main) {}

}  // namespace velmaris
