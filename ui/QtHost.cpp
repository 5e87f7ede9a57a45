#include "QtHost.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QTime>

#include "UiSeams.h"
#include "frmMain.h"
#include "frmStat.h"

namespace velmaris {

QString BoxText(const QPlainTextEdit& box) {
  // toPlainText() would turn no-break spaces into blanks; the raw text keeps every character
  // and marks line ends as paragraph or line separators.
  QString text = box.document()->toRawText();
  QString out;
  out.reserve(text.size() + text.size() / 16);
  for (const QChar c : text) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      out += QStringLiteral("\r\n");
    } else {
      out += c;
    }
  }
  return out;
}

void SetBoxText(QPlainTextEdit& box, const QString& text) {
  // A CR on its own would start a further line in the box.
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setPlainText(lines);
}

QtHost::QtHost(frmMain& main) : main_(main) {}

QtHost::~QtHost() = default;

frmStat* QtHost::progressWindow() const { return stat_; }

std::string QtHost::ReportText() const { return BoxText(*main_.txtOut()).toStdString(); }

void QtHost::SetReportText(const std::string& text) {
  SetBoxText(*main_.txtOut(), QString::fromStdString(text));
}

int QtHost::ShowMessage(const std::string& text, const std::string& title, int style) {
  return main_.seams().showMessage(&main_, QString::fromStdString(text), QString::fromStdString(title), style);
}

void QtHost::RepaintMain() { main_.repaintNow(); }

void QtHost::LoadProgress() {
  if (!stat_) stat_ = new frmStat(&main_);
}

void QtHost::ShowProgress() {
  LoadProgress();
  stat_->showModeless();
}

void QtHost::SetProgressText(const std::string& text) {
  LoadProgress();
  stat_->setText(QString::fromStdString(text));
}

void QtHost::RepaintProgress() {
  if (stat_) stat_->repaintNow();
}

void QtHost::HideProgress() {
  if (stat_) stat_->hide();
}

float QtHost::SecondsSinceMidnight() {
  return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

std::string QtHost::DecimalSeparator() const {
  if (separator_) return *separator_;
  return QLocale::system().decimalPoint().toStdString();
}

void QtHost::OverrideDecimalSeparator(std::optional<std::string> separator) {
  separator_ = std::move(separator);
}

}  // namespace velmaris
