#include "UiSeams.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "HelpLauncher.h"
#include "core/Host.h"

namespace velmaris {

MessageAnswer ShowMessageBox(QWidget* parent, const QString& text, const QString& title, MessageStyle style) {
  QMessageBox box(parent);
  box.setWindowTitle(title);
  box.setText(text);
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Escape and the close box answer Cancel, also where only OK is shown.
  box.setEscapeButton(cancel);
  switch (style) {
    case MessageStyle::OkCancel: box.setIcon(QMessageBox::NoIcon); break;
    case MessageStyle::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageStyle::Information: box.setIcon(QMessageBox::Information); break;
  }
  if (style != MessageStyle::OkCancel) cancel->hide();
  box.setDefaultButton(ok);
  box.exec();
  return box.clickedButton() == ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

UiSeams UiSeams::Real() {
  UiSeams seams;
  seams.showMessage = ShowMessageBox;
  // exit() rather than quit(): quit() first asks every window to close and lets each refuse,
  // while ending must not run any other window's handlers.
  seams.quit = [] { QCoreApplication::exit(0); };
  seams.launchHelp = LaunchHelpEditor;
  seams.helpFile = [] { return LocateHelpFile(QCoreApplication::applicationDirPath()); };
  return seams;
}

}  // namespace velmaris
