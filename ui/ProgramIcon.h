#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmaris {

// The program's 32 x 32 oscilloscope picture, for window icons and the About window.
QPixmap ProgramPixmap();
QIcon ProgramIcon();

}  // namespace velmaris
