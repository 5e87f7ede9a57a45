/*
 * Runs the real message box, on its own and through the main window's help warning, and checks
 * what it shows and what it answers. Showing the box blocks the caller, so a BoxAnswerer must be
 * set up beforehand: its timer fires inside the box's own event loop, records title, text, icon
 * and buttons, then answers. The call returns after that, and the test compares the record.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include "FakeSeams.h"
#include "GtestQt.h"
#include "UiSeams.h"
#include "frmMain.h"

namespace velmaris {
namespace {

// Copies of what the box showed, since the box may be gone when the test looks. `seen` stays false
// if no box ever came up.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> buttons;
  bool seen = false;
};

// Answers the next modal message box as soon as it is up, and records what it showed.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
    // The callback holds `this`, which is sound as `poll_` is a member and its connection ends
    // with it.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      // Stopped before answering, so one box is recorded and answered once even if the answer lets
      // events run.
      poll_.stop();
      seen.title = box->windowTitle();
      seen.text = box->text();
      seen.icon = box->icon();
      for (QAbstractButton* button : box->buttons()) {
        if (button->isVisible()) seen.buttons << box->standardButton(button);
      }
      // The order of the buttons depends on the platform. Sorted by value, OK comes before Cancel,
      // as the expected lists have it.
      std::sort(seen.buttons.begin(), seen.buttons.end());
      seen.seen = true;
      answer_(box);
    });
    // An interval of 0 fires on each pass of the event loop, so the wait for the box needs no
    // guessed delay.
    poll_.start(0);
  }

  SeenBox seen;

 private:
  std::function<void(QMessageBox*)> answer_;
  QTimer poll_;
};

// The box must have this button, as button() gives null for one it lacks.
void Click(QMessageBox* box, QMessageBox::StandardButton which) { box->button(which)->click(); }

// Escape and the close box answer Cancel even where OK is the one button shown, so callers can
// tell dismissal from agreement.
TEST(MessageBox, RealBoxMapsStylesToIconsAndButtonsAndAnswers) {
  using B = QMessageBox;
  using S = MessageStyle;
  using A = MessageAnswer;
  struct Case {
    const char* name;
    MessageStyle style;
    std::function<void(QMessageBox*)> answer;
    MessageAnswer expected;
    QMessageBox::Icon icon;
    QList<QMessageBox::StandardButton> buttons;
  };
  // clang-format off
  const Case cases[] = {
      {"1 OK", S::OkCancel, [](B* b) { Click(b, B::Ok); }, A::Ok, B::NoIcon, {B::Ok, B::Cancel}},
      {"1 Cancel", S::OkCancel, [](B* b) { Click(b, B::Cancel); }, A::Cancel, B::NoIcon, {B::Ok, B::Cancel}},
      {"1 Escape", S::OkCancel, [](B* b) { QTest::keyClick(b, Qt::Key_Escape); }, A::Cancel, B::NoIcon, {B::Ok, B::Cancel}},
      {"1 close box", S::OkCancel, [](B* b) { b->close(); }, A::Cancel, B::NoIcon, {B::Ok, B::Cancel}},
      {"1 Enter", S::OkCancel, [](B* b) { QTest::keyClick(b, Qt::Key_Return); }, A::Ok, B::NoIcon, {B::Ok, B::Cancel}},
      {"48 OK", S::Exclamation, [](B* b) { Click(b, B::Ok); }, A::Ok, B::Warning, {B::Ok}},
      {"48 Escape", S::Exclamation, [](B* b) { QTest::keyClick(b, Qt::Key_Escape); }, A::Cancel, B::Warning, {B::Ok}},
      {"64 OK", S::Information, [](B* b) { Click(b, B::Ok); }, A::Ok, B::Information, {B::Ok}},
      {"64 Enter", S::Information, [](B* b) { QTest::keyClick(b, Qt::Key_Return); }, A::Ok, B::Information, {B::Ok}},
      {"64 close box", S::Information, [](B* b) { b->close(); }, A::Cancel, B::Information, {B::Ok}},
  };
  // clang-format on
  for (const Case& c : cases) {
    BoxAnswerer answerer(c.answer);
    const MessageAnswer answer =
        ShowMessageBox(nullptr, QStringLiteral("Go on?"), QStringLiteral("Warning"), c.style);
    // Without a box the fields below would just hold their defaults.
    ASSERT_TRUE(answerer.seen.seen) << c.name;
    EXPECT_EQ(answer, c.expected) << c.name;
    EXPECT_EQ(answerer.seen.title, QStringLiteral("Warning")) << c.name;
    EXPECT_EQ(answerer.seen.text, QStringLiteral("Go on?")) << c.name;
    EXPECT_EQ(answerer.seen.icon, c.icon) << c.name;
    EXPECT_EQ(answerer.seen.buttons, c.buttons) << c.name;
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MessageBox, MainWindowShowsItsWarningThroughTheRealBox) {
  AppState state;
  state.NewLine = "\r\n";
  // Declared before the window because the two seams borrowed below point into it.
  testing::FakeSeams fake;
  UiSeams seams = UiSeams::Real();
  seams.helpFile = [] { return QStringLiteral("/nonexistent/Velmaris.txt"); };
  seams.launchHelp = fake.seams().launchHelp;  // no test starts an editor
  seams.quit = fake.seams().quit;
  auto window = std::make_unique<frmMain>(state, seams);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  BoxAnswerer answerer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
  window->mnuHelpCont_Click();
  ASSERT_TRUE(answerer.seen.seen);
  EXPECT_EQ(answerer.seen.title, QStringLiteral("Warning"));
  EXPECT_EQ(answerer.seen.text, QStringLiteral("Notepad or Velmaris.txt not found"));
  EXPECT_EQ(answerer.seen.icon, QMessageBox::Information);
  EXPECT_EQ(answerer.seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
  // The help file does not exist, so the warning must come without a launch.
  EXPECT_TRUE(fake.launched.isEmpty());
  window.reset();
  // Waits because the box or window may leave deletions for the event loop.
  WAIT_EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

}  // namespace
}  // namespace velmaris
