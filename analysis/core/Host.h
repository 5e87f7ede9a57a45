#pragma once

#include <string>

namespace velmaris {

// Message-box styles and answers, numbered as the classic Windows message box numbers them.
enum class MessageStyle : int {
  OkCancel = 1,      // OK and Cancel, no icon
  Exclamation = 48,  // exclamation icon, OK
  Information = 64,  // information icon, OK
};
enum class MessageAnswer : int {
  Ok = 1,
  Cancel = 2,
};

// The progress window of a comparison. The comparison holds the thread while it runs, so every
// call has painted its text before it returns.
class Progress {
 public:
  virtual ~Progress() = default;
  // Creates the window on first use, shows it and paints `text` in it.
  virtual void Show(const std::string& text) = 0;
  // Paints `text` in the shown window.
  virtual void Update(const std::string& text) = 0;
  // Hides the window; it stays created, with its place and its last text.
  virtual void Hide() = 0;
};

// Everything the analysis needs from the window system. The Qt program implements it with the
// real windows; tests and the command-line program implement it with plain data.
class Host {
 public:
  virtual ~Host() = default;

  // Appends `text` (whole lines, each ended by NewLine) to the end of the report box.
  virtual void AppendReport(const std::string& text) = 0;

  // A modal message box; closing the box counts as Cancel.
  virtual MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageStyle style) = 0;

  // Paint the main window now, although the caller keeps the thread busy.
  virtual void RepaintMain() = 0;

  virtual Progress& ProgressWindow() = 0;

  // Local time of day in seconds since midnight.
  virtual float SecondsSinceMidnight() = 0;

  // The decimal separator of the user's regional settings, as UTF-8 (usually "." or ",").
  virtual std::string DecimalSeparator() const = 0;
};

}  // namespace velmaris
