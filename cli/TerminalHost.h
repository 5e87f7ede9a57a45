#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "StatusLine.h"
#include "core/Host.h"
#include "report/DayClock.h"

namespace velmaris::cli {

// What the user asked of the terminal; a pair's settings carry it and hand it to the host whole.
struct TerminalSettings {
  std::string decimalSeparator = ".";
  bool strict = false;              // answer the frame-count question with Cancel
  bool quiet = false;               // leave out the frame-count question
  bool progress = false;            // show the percentage (standard error is a terminal)
  std::optional<float> fixedClock;  // the clock stands still at this reading
};

// The Host of a terminal: the report box is a string, message boxes become lines on standard
// error, and the progress window is a percentage rewritten in place on standard error.
class TerminalHost : public Host, private Progress {
 public:
  struct Settings {
    TerminalSettings terminal;
    std::string messagePrefix;        // put in front of every message line
    std::FILE* reportOut = nullptr;   // stream the report's complete lines here (LF ends)
    std::FILE* messageOut = nullptr;  // write message lines here at once; else only collect
    std::string lineEnd = "\n";       // the report's line end, also within a message
  };

  explicit TerminalHost(Settings settings);
  ~TerminalHost() override;

  void AppendReport(const std::string& text) override;
  MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageStyle style) override;
  void RepaintMain() override {}
  Progress& ProgressWindow() override { return *this; }
  float SecondsSinceMidnight() override;
  std::string DecimalSeparator() const override { return settings_.terminal.decimalSeparator; }

  // The whole report so far, with the report's own line ends.
  const std::string& ReportText() const { return report_; }
  // Writes what of the report has not been streamed yet, also an unfinished last line.
  void FlushReport();
  // The message lines shown so far, without line ends.
  const std::vector<std::string>& MessageLines() const { return messages_; }

 private:
  void Show(const std::string& text) override;
  void Update(const std::string& text) override;
  void Hide() override;
  void WriteReport(std::size_t end);

  Settings settings_;
  DayClock clock_;
  std::string report_;
  std::size_t written_ = 0;  // bytes of report_ already written to reportOut
  std::vector<std::string> messages_;
  bool progressShown_ = false;
  StatusLine status_;  // the percentage on the terminal
};

}  // namespace velmaris::cli
