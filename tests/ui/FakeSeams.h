#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "UiSeams.h"
#include "core/Host.h"
#include "support/HostPrint.h"

namespace velmaris::testing {

// Seams that record what the windows asked for: message boxes answered from a script, the end
// of the program counted, the help launcher scripted.
struct FakeSeams {
  struct Message {
    QString text;
    QString title;
    MessageStyle style = MessageStyle::Information;
  };

  std::vector<Message> messages;
  std::deque<MessageAnswer> answers;  // next answers; OK when empty
  int quits = 0;
  QStringList launched;  // help files the launcher was given
  bool launchSucceeds = true;
  QString helpFile;
  std::function<void()> whileShown;  // looks at the windows while a box is up

  UiSeams seams() {
    UiSeams s;
    s.showMessage = [this](QWidget*, const QString& text, const QString& title, MessageStyle style) {
      messages.push_back({text, title, style});
      if (whileShown) whileShown();
      if (answers.empty()) return MessageAnswer::Ok;
      const MessageAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    };
    s.quit = [this] { ++quits; };
    s.launchHelp = [this](const QString& file) {
      launched << file;
      return launchSucceeds;
    };
    s.helpFile = [this] { return helpFile; };
    return s;
  }
};

}  // namespace velmaris::testing
