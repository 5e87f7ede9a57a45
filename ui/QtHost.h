#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QString>

#include "Host.h"

class QPlainTextEdit;

namespace velmaris {

class frmMain;
class frmStat;

// The box's text with CR LF line ends, read raw: a no-break space stays one.
QString BoxText(const QPlainTextEdit& box);
// Replaces the box's text; CR LF pairs become the box's own line ends.
void SetBoxText(QPlainTextEdit& box, const QString& text);

// The analysis's way to the real windows and the user.
class QtHost : public Host {
 public:
  explicit QtHost(frmMain& main);
  ~QtHost() override;

  std::string ReportText() const override;
  void SetReportText(const std::string& text) override;
  int ShowMessage(const std::string& text, const std::string& title, int style) override;
  void RepaintMain() override;
  void LoadProgress() override;
  void ShowProgress() override;
  void SetProgressText(const std::string& text) override;
  void RepaintProgress() override;
  void HideProgress() override;
  float SecondsSinceMidnight() override;
  std::string DecimalSeparator() const override;

  // Pins the separator instead of the user's regional settings; nullopt goes back to them.
  void OverrideDecimalSeparator(std::optional<std::string> separator);
  // The progress window once LoadProgress has created it, else null.
  frmStat* progressWindow() const;

 private:
  frmMain& main_;
  QPointer<frmStat> stat_;
  std::optional<std::string> separator_;
};

}  // namespace velmaris
