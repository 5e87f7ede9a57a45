#include <memory>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QWindow>
#include <QtTest/QTest>

#include "FakeSeams.h"
#include "GtestQt.h"
#include "QtHost.h"
#include "UiTestScreen.h"
#include "frmMain.h"
#include "frmStat.h"

namespace velmaris {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.NewLine = "\r\n";
    window = std::make_unique<frmMain>(state, fake.seams());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  Host& host() { return window->host(); }
  Progress& progress() { return window->host().ProgressWindow(); }
  frmStat* stat() { return window->qtHost().progressWindow(); }

  AppState state;
  testing::FakeSeams fake;
  std::unique_ptr<frmMain> window;
};

TEST_F(ProgressWindowTest, CreatedAtTheFirstShowAndNeverTwice) {
  EXPECT_EQ(stat(), nullptr);
  progress().Update("5 %");
  progress().Hide();
  EXPECT_EQ(stat(), nullptr) << "only a show creates the window";
  progress().Show("0 %");
  frmStat* first = stat();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  progress().Hide();
  EXPECT_FALSE(first->isVisible());
  progress().Show("0 %");
  EXPECT_EQ(stat(), first);
  EXPECT_EQ(window->findChildren<frmStat*>().size(), 1);
  progress().Hide();
}

TEST_F(ProgressWindowTest, IsATitleOnlyToolWindowOfFixedSizeOwnedByTheMainWindow) {
  progress().Show("0 %");
  progress().Hide();
  frmStat* w = stat();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("    Status"));
  EXPECT_EQ(w->parentWidget(), window.get());
  EXPECT_EQ(w->windowType(), Qt::Tool);  // not in the task bar
  const Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  for (const Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint}) {
    EXPECT_FALSE(flags.testFlag(absent)) << absent;
  }
  // 1080 x 330 twips of client area, not sizeable.
  EXPECT_EQ(w->size(), QSize(72, 22));
  EXPECT_EQ(w->minimumSize(), QSize(72, 22));
  EXPECT_EQ(w->maximumSize(), QSize(72, 22));

  QLabel* label = w->findChild<QLabel*>(QStringLiteral("lblStat"));
  ASSERT_EQ(label, w->lblStat());
  EXPECT_EQ(label->geometry(), QRect(0, 3, 72, 16));
  EXPECT_EQ(label->text(), QStringLiteral("0 %"));
  EXPECT_TRUE(label->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_EQ(label->font().family(), QStringLiteral("Liberation Sans"));
  EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 9.75);
  EXPECT_EQ(label->backgroundRole(), QPalette::Window);
  EXPECT_EQ(label->foregroundRole(), QPalette::WindowText);
}

TEST_F(ProgressWindowTest, OneWindowAcrossTwoComparisonsKeepsItsPlace) {
  // The first comparison: centred on the screen, frame included.
  progress().Show("0 %");
  frmStat* w = stat();
  ASSERT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowHandle()->isExposed()) << "shown means on screen when Show returns";
  EXPECT_EQ(w->lblStat()->text(), QStringLiteral("0 %"));
  const QSize outer = w->frameGeometry().size();
  EXPECT_GT(outer.height(), 22) << "the offscreen platform draws a frame";
  WAIT_EXPECT_EQ(w->frameGeometry().topLeft(), QPoint((testing::kScreenWidth - outer.width()) / 2,
                                                      (testing::kScreenHeight - outer.height()) / 2));
  progress().Update("37 %");
  progress().Hide();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->lblStat()->text(), QStringLiteral("37 %"));

  // The user moved it while it showed; the second comparison finds it there, starting at 0 %.
  w->move(100, 50);
  const QPoint moved = w->pos();
  progress().Show("0 %");
  EXPECT_EQ(stat(), w);
  EXPECT_EQ(window->findChildren<frmStat*>().size(), 1);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->pos(), moved);
  EXPECT_EQ(w->lblStat()->text(), QStringLiteral("0 %"));
  progress().Hide();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->pos(), moved);
}

TEST_F(ProgressWindowTest, EachTextIsPaintedBeforeTheCallReturns) {
  // The first show creates the label: count its paints from the second show on, after the
  // window system has taken the window off the screen as between two comparisons.
  progress().Show("0 %");
  progress().Hide();
  WAIT_EXPECT_TRUE(!stat()->windowHandle()->isExposed());
  PaintCounter label(stat()->lblStat());
  // No event is handled from here on: the comparison holds the thread.
  progress().Show("0 %");
  EXPECT_GE(label.paints, 1);
  EXPECT_EQ(stat()->lblStat()->text(), QStringLiteral("0 %"));
  label.paints = 0;
  progress().Update("48 %");
  EXPECT_GE(label.paints, 1);
  EXPECT_EQ(stat()->lblStat()->text(), QStringLiteral("48 %"));

  PaintCounter main(window.get());
  PaintCounter client(window->centralWidget());
  PaintCounter box(window->txtOut()->viewport());
  host().RepaintMain();
  EXPECT_GE(main.paints, 1);
  EXPECT_GE(client.paints, 1);
  EXPECT_GE(box.paints, 1);
  progress().Hide();
}

// Where the window system tells the frame only once the window is on screen, as the offscreen
// platform does, the first show moves the window; the main window is painted over the place it
// left before the comparison goes on.
TEST_F(ProgressWindowTest, AFirstShowThatMovesTheWindowPaintsTheMainWindow) {
  QCoreApplication::processEvents();
  PaintCounter main(window.get());
  PaintCounter box(window->txtOut()->viewport());
  progress().Show("0 %");
  const QSize outer = stat()->frameGeometry().size();
  ASSERT_GT(outer.height(), 22) << "the frame is known now";
  EXPECT_EQ(stat()->frameGeometry().topLeft(),
            QPoint((testing::kScreenWidth - outer.width()) / 2, (testing::kScreenHeight - outer.height()) / 2))
      << "in place when Show returns";
  EXPECT_GE(main.paints, 1);
  EXPECT_GE(box.paints, 1);

  // A later show finds the window in place and moves nothing.
  progress().Hide();
  QCoreApplication::processEvents();
  main.paints = 0;
  progress().Show("0 %");
  EXPECT_EQ(main.paints, 0);
  progress().Hide();
}

TEST_F(ProgressWindowTest, IgnoresACloseRequest) {
  progress().Show("0 %");
  EXPECT_FALSE(stat()->close());
  EXPECT_TRUE(stat()->isVisible());
  progress().Hide();
}

}  // namespace
}  // namespace velmaris
