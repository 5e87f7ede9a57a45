/*
 * Collects the report and the message lines in memory and, where streams are given, also writes
 * them out as they arise. AppendReport and FlushReport share written_, the count of report bytes
 * already out, so that each byte is streamed once. Report and message writes clear the progress
 * line first, so that their text does not run into it.
 */
#include "TerminalHost.h"

#include <algorithm>

namespace velmaris::cli {

namespace {

// A message box's text on one line: its line breaks become blanks.
std::string OneLine(const std::string& text, const std::string& lineEnd) {
  std::string line;
  for (std::size_t i = 0; i < text.size();) {
    // Tested before the single characters, so that with a line end of "\r\n" the text "a\r\nb"
    // becomes "a b" with one blank, not two.
    if (!lineEnd.empty() && text.compare(i, lineEnd.size(), lineEnd) == 0) {
      line += ' ';
      i += lineEnd.size();
    } else if (text[i] == '\r' || text[i] == '\n') {
      line += ' ';
      ++i;
    } else {
      line += text[i++];
    }
  }
  return line;
}

}  // namespace

TerminalHost::TerminalHost(Settings settings) : settings_(std::move(settings)) {}

TerminalHost::~TerminalHost() { status_.Clear(); }

void TerminalHost::AppendReport(const std::string& text) {
  report_ += text;
  // Complete lines go out at once; an unfinished one waits for its end or for FlushReport.
  if (!settings_.reportOut) return;
  const std::size_t lastEnd = settings_.lineEnd.empty() ? std::string::npos : report_.rfind(settings_.lineEnd);
  // With "ab\ncd" and nothing written, the last end is at 2 and three bytes go out. Appending "e"
  // finds the same end, 3 is not above written_, and "cde" waits.
  if (lastEnd == std::string::npos || lastEnd + settings_.lineEnd.size() <= written_) return;
  WriteReport(lastEnd + settings_.lineEnd.size());
}

void TerminalHost::FlushReport() {
  if (settings_.reportOut && written_ < report_.size()) WriteReport(report_.size());
  if (settings_.reportOut) std::fflush(settings_.reportOut);
}

void TerminalHost::WriteReport(std::size_t end) {
  status_.Clear();
  std::fwrite(report_.data() + written_, 1, end - written_, settings_.reportOut);
  std::fflush(settings_.reportOut);
  written_ = end;
}

MessageAnswer TerminalHost::ShowMessage(const std::string& text, const std::string& title, MessageStyle style) {
  const bool question = style == MessageStyle::OkCancel;
  // A quiet question is neither printed nor collected, but still gets its answer below: Cancel if
  // strict, else Ok.
  if (!(question && settings_.terminal.quiet)) {
    std::string line = settings_.messagePrefix + title + ": " + OneLine(text, settings_.lineEnd);
    if (settings_.messageOut) {
      status_.Clear();
      std::fputs((line + "\n").c_str(), settings_.messageOut);
      std::fflush(settings_.messageOut);
    }
    messages_.push_back(std::move(line));
  }
  if (question && settings_.terminal.strict) return MessageAnswer::Cancel;
  return MessageAnswer::Ok;
}

void TerminalHost::Show(const std::string& text) {
  progressShown_ = true;
  Update(text);
}

void TerminalHost::Update(const std::string& text) {
  // Text arriving before Show or after Hide is dropped, so a late update cannot bring the line
  // back.
  if (settings_.terminal.progress && progressShown_) status_.Show(text);
}

void TerminalHost::Hide() {
  status_.Clear();
  progressShown_ = false;
}

float TerminalHost::SecondsSinceMidnight() {
  if (settings_.terminal.fixedClock) return *settings_.terminal.fixedClock;
  return clock_.SecondsSinceMidnight();
}

}  // namespace velmaris::cli
