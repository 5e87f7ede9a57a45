#include "QtHost.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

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

void AppendBoxText(QPlainTextEdit& box, const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextDocument* document = box.document();
  // Replacing the text left nothing to undo; appending leaves nothing either.
  const bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  QTextCursor end(document);  // not the box's own cursor: the caret stays where it is
  end.movePosition(QTextCursor::End);
  end.insertText(lines);
  document->setUndoRedoEnabled(undo);
}

QtHost::QtHost(frmMain& main) : main_(main), progress_(main) {}

QtHost::~QtHost() = default;

frmStat* QtHost::progressWindow() const { return progress_.window(); }

void QtHost::AppendReport(const std::string& text) {
  AppendBoxText(*main_.txtOut(), QString::fromStdString(text));
}

MessageAnswer QtHost::ShowMessage(const std::string& text, const std::string& title, MessageStyle style) {
  return main_.seams().showMessage(&main_, QString::fromStdString(text), QString::fromStdString(title), style);
}

void QtHost::RepaintMain() { main_.repaintNow(); }

Progress& QtHost::ProgressWindow() { return progress_; }

frmStat* QtHost::StatProgress::window() const { return stat_; }

void QtHost::StatProgress::Show(const std::string& text) {
  // Created once, hidden between comparisons.
  if (!stat_) {
    frmMain& main = main_;
    stat_ = new frmStat(&main_, [&main] { main.repaintNow(); });
  }
  stat_->showModeless();
  Update(text);
  if (main_.seams().progressShown) main_.seams().progressShown();
}

void QtHost::StatProgress::Update(const std::string& text) {
  if (!stat_) return;
  stat_->setText(QString::fromStdString(text));
  stat_->repaintNow();
}

void QtHost::StatProgress::Hide() {
  if (stat_) stat_->hide();
}

float QtHost::SecondsSinceMidnight() { return clock_.SecondsSinceMidnight(); }

std::string QtHost::DecimalSeparator() const {
  if (separator_) return *separator_;
  return QLocale::system().decimalPoint().toStdString();
}

void QtHost::OverrideDecimalSeparator(std::optional<std::string> separator) { separator_ = std::move(separator); }

}  // namespace velmaris
