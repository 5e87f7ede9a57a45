#pragma once

class QKeySequence;
class QMenuBar;

namespace velmaris {

class frmMain;

// The main window's two menus, their items named as the window design names them, each
// calling its handler on `window`.
void BuildMainMenu(frmMain& window, QMenuBar& bar);

// True when `pressed` is the shortcut of an item of `bar`.
bool IsMenuShortcut(const QMenuBar& bar, const QKeySequence& pressed);

}  // namespace velmaris
