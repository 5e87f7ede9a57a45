#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QString>

#include "core/Host.h"
#include "report/DayClock.h"

class QPlainTextEdit;

namespace velmaris {

class frmMain;
class frmStat;

// The box's text with CR LF line ends, read raw: a no-break space stays one.
QString BoxText(const QPlainTextEdit& box);
// Replaces the box's text; CR LF pairs become the box's own line ends.
void SetBoxText(QPlainTextEdit& box, const QString& text);
// Adds `text` at the end of the box as SetBoxText(BoxText + text) would, but leaves the caret,
// the selection and the scroll bars where they are.
void AppendBoxText(QPlainTextEdit& box, const QString& text);

// The analysis's way to the real windows and the user.
class QtHost : public Host {
 public:
  explicit QtHost(frmMain& main);
  ~QtHost() override;

  void AppendReport(const std::string& text) override;
  MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageStyle style) override;
  void RepaintMain() override;
  Progress& ProgressWindow() override;
  float SecondsSinceMidnight() override;
  std::string DecimalSeparator() const override;

  // Pins the separator instead of the user's regional settings; nullopt goes back to them.
  void OverrideDecimalSeparator(std::optional<std::string> separator);
  // The progress window once its first Show has created it, else null.
  frmStat* progressWindow() const;

 private:
  // frmStat behind the analysis's progress interface.
  class StatProgress : public Progress {
   public:
    explicit StatProgress(frmMain& main) : main_(main) {}
    void Show(const std::string& text) override;
    void Update(const std::string& text) override;
    void Hide() override;
    frmStat* window() const;

   private:
    frmMain& main_;
    QPointer<frmStat> stat_;
  };

  frmMain& main_;
  StatProgress progress_;
  DayClock clock_;
  std::optional<std::string> separator_;
};

}  // namespace velmaris
