#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Host.h"

namespace velmaris::testing {

// A Host made of plain data: the report is a string, message boxes are answered from a script
// and recorded, the clock reads from a list, and every window operation is logged.
class FakeHost : public Host {
 public:
  struct Message {
    std::string text;
    std::string title;
    int style = 0;
  };

  std::string report;
  std::string separator = ".";
  std::deque<int> answers;          // next answers to message boxes; OK when empty
  std::vector<Message> messages;    // every box shown, in order
  std::deque<float> clockReadings;  // next clock readings; 0 when empty
  std::vector<std::string> events;  // "repaint main", "load progress", "show progress",
                                    // "progress: 37 %", "repaint progress", "hide progress"
  int progressLoads = 0;

  std::string ReportText() const override { return report; }
  void SetReportText(const std::string& text) override { report = text; }

  int ShowMessage(const std::string& text, const std::string& title, int style) override {
    messages.push_back({text, title, style});
    if (answers.empty()) return kAnswerOk;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void RepaintMain() override { events.push_back("repaint main"); }
  void LoadProgress() override {
    ++progressLoads;
    events.push_back("load progress");
  }
  void ShowProgress() override { events.push_back("show progress"); }
  void SetProgressText(const std::string& text) override {
    progressText = text;
    events.push_back("progress: " + text);
  }
  void RepaintProgress() override { events.push_back("repaint progress"); }
  void HideProgress() override { events.push_back("hide progress"); }

  float SecondsSinceMidnight() override {
    if (clockReadings.empty()) return 0.0f;
    const float reading = clockReadings.front();
    clockReadings.pop_front();
    return reading;
  }

  std::string DecimalSeparator() const override { return separator; }

  std::string progressText;
};

}  // namespace velmaris::testing
