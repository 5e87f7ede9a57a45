#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace velmaris {

// The outside effects of the windows, replaceable so that tests answer a message box instead of
// blocking, see the program end without ending, and start no editor.
struct UiSeams {
  // A modal message box (styles and answers as in Host.h); the default shows a real QMessageBox.
  std::function<int(QWidget* parent, const QString& text, const QString& title, int style)> showMessage;
  // Ends the program; the default quits the application's event loop.
  std::function<void()> quit;
  // Starts a text editor on the help file, detached; false when nothing could be started.
  std::function<bool(const QString& helpFile)> launchHelp;
  // Where the help file should be; the default looks beside the program and in its data folder.
  std::function<QString()> helpFile;

  // Seams with the real behaviour filled in.
  static UiSeams Real();
};

// The real message box: style 48 warning icon and OK, 1 OK and Cancel, 64 information icon and
// OK. Returns 1 for OK, 2 for Cancel, Escape or the close box.
int ShowMessageBox(QWidget* parent, const QString& text, const QString& title, int style);

}  // namespace velmaris
