/*
 * Fills the menu bar and connects its items to the main window's handlers. BuildMainMenu sends its
 * items through one helper that sets name, shortcut and handler together. IsMenuShortcut reads the
 * shortcuts back from the actions themselves, so an item added there is recognized without a
 * second list.
 */
#include "MainMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "frmMain.h"

namespace velmaris {

void BuildMainMenu(frmMain& window, QMenuBar& bar) {
  const auto add = [&window](QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                             void (frmMain::*handler)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // Only while this window is active: Ctrl+X in a dialog must not end the program.
    action->setShortcutContext(Qt::WindowShortcut);
    // With `window` as the receiver, Qt drops the connection when the window is destroyed.
    QObject::connect(action, &QAction::triggered, &window, handler);
    return action;
  };
  const auto separator = [](QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
  };

  QMenu* file = bar.addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  add(file, "mnuFileOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O),
      &frmMain::mnuFileOpen_Click);
  add(file, "mnuClip", QStringLiteral("&Copy result to clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C),
      &frmMain::mnuClip_Click);
  separator(file, "mnuDummy1");
  add(file, "mnuExit", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_X), &frmMain::mnuExit_Click);

  QMenu* help = bar.addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  add(help, "mnuHelpCont", QStringLiteral("&Content"), QKeySequence(Qt::Key_F1), &frmMain::mnuHelpCont_Click);
  separator(help, "mnuDummy4");
  // The empty key sequence leaves this item without a shortcut.
  add(help, "mnuAbout", QStringLiteral("&About"), QKeySequence(), &frmMain::mnuAbout_Click);
}

bool IsMenuShortcut(const QMenuBar& bar, const QKeySequence& pressed) {
  // findChildren searches recursively: the bar owns the menus and the menus own their items, so
  // the items are reached from the bar.
  for (const QAction* action : bar.findChildren<QAction*>()) {
    // Separators and About have an empty shortcut; without the first check an empty `pressed`
    // would match them.
    if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
  }
  return false;
}

}  // namespace velmaris
