#pragma once

#include <string>

namespace velmaris {

// Message-box styles and answers, numbered as the classic Windows message box numbers them.
enum MessageStyle : int {
  kStyleOkCancel = 1,      // OK and Cancel, no icon
  kStyleExclamation = 48,  // exclamation icon, OK
  kStyleInformation = 64,  // information icon, OK
};
enum MessageAnswer : int {
  kAnswerOk = 1,
  kAnswerCancel = 2,
};

// Everything the analysis needs from the window system. The Qt program implements it with the
// real windows; tests and the command-line program implement it with plain data.
class Host {
 public:
  virtual ~Host() = default;

  // The report box: its whole text with CR LF line ends, and replacing that whole text.
  virtual std::string ReportText() const = 0;
  virtual void SetReportText(const std::string& text) = 0;

  // A modal message box; returns kAnswerOk or kAnswerCancel (closing the box counts as Cancel).
  virtual int ShowMessage(const std::string& text, const std::string& title, int style) = 0;

  // Paint the main window now, although the caller keeps the thread busy.
  virtual void RepaintMain() = 0;

  // The progress window: created once, then shown, labelled, painted and hidden per comparison.
  virtual void LoadProgress() = 0;
  virtual void ShowProgress() = 0;
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void RepaintProgress() = 0;
  virtual void HideProgress() = 0;

  // Local time of day in seconds since midnight.
  virtual float SecondsSinceMidnight() = 0;

  // The decimal separator of the user's regional settings, as UTF-8 (usually "." or ",").
  virtual std::string DecimalSeparator() const = 0;
};

}  // namespace velmaris
