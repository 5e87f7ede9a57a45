/*
 * Builds the pixmap anew from the included XPM on each call.
 */
#include "ProgramIcon.h"

#include "velmaris.xpm"

namespace velmaris {

QPixmap ProgramPixmap() { return QPixmap(velmaris_xpm); }

QIcon ProgramIcon() { return QIcon(ProgramPixmap()); }

}  // namespace velmaris
