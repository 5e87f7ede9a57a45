#pragma once

#include <deque>
#include <string>
#include <vector>

#include "HostPrint.h"
#include "core/Host.h"

namespace velmaris::testing {

// A Host made of plain data: the report is a string, message boxes are answered from a script
// and recorded, the clock reads from a list, and every window operation is logged.
class FakeHost : public Host, private Progress {
 public:
  struct Message {
    std::string text;
    std::string title;
    MessageStyle style = MessageStyle::Information;
  };

  std::string report;
  std::string separator = ".";
  std::deque<MessageAnswer> answers;  // next answers to message boxes; OK when empty
  std::vector<Message> messages;      // every box shown, in order
  std::deque<float> clockReadings;    // next clock readings; 0 when empty
  std::vector<std::string> events;    // "repaint main", "show progress: 0 %", "progress: 37 %",
                                      // "hide progress"
  int progressShows = 0;
  std::string progressText;

  void AppendReport(const std::string& text) override { report += text; }

  MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageStyle style) override {
    messages.push_back({text, title, style});
    if (answers.empty()) return MessageAnswer::Ok;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void RepaintMain() override { events.push_back("repaint main"); }
  // The host is its own progress window, so that a copy of it logs into itself.
  Progress& ProgressWindow() override { return *this; }

  float SecondsSinceMidnight() override {
    if (clockReadings.empty()) return 0.0f;
    const float reading = clockReadings.front();
    clockReadings.pop_front();
    return reading;
  }

  std::string DecimalSeparator() const override { return separator; }

 private:
  void Show(const std::string& text) override {
    ++progressShows;
    progressText = text;
    events.push_back("show progress: " + text);
  }
  void Update(const std::string& text) override {
    progressText = text;
    events.push_back("progress: " + text);
  }
  void Hide() override { events.push_back("hide progress"); }
};

}  // namespace velmaris::testing
