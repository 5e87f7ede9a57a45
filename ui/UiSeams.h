#pragma once

#include <functional>

#include <QString>

#include "core/Host.h"

class QWidget;

namespace velmaris {

// The outside effects of the windows, replaceable so that tests answer a message box instead of
// blocking, see the program end without ending, and start no editor.
struct UiSeams {
  // A modal message box (styles and answers as in Host.h); the default shows a real QMessageBox.
  std::function<MessageAnswer(QWidget* parent, const QString& text, const QString& title, MessageStyle style)>
      showMessage;
  // Ends the program; the default quits the application's event loop.
  std::function<void()> quit;
  // Starts a text editor on the help file, detached; false when nothing could be started.
  std::function<bool(const QString& helpFile)> launchHelp;
  // Where the help file should be; the default looks beside the program and in its data folder.
  std::function<QString()> helpFile;
  // Called once the progress window shows a comparison's first step; empty in the program.
  std::function<void()> progressShown;

  // Seams with the real behaviour filled in.
  static UiSeams Real();
};

// The real message box: Exclamation a warning icon and OK, OkCancel both buttons, Information an
// information icon and OK. Escape and the close box answer Cancel.
MessageAnswer ShowMessageBox(QWidget* parent, const QString& text, const QString& title, MessageStyle style);

}  // namespace velmaris
