/*
 * Checks the About window through a real main window: how it looks, where it opens and how it
 * closes. The fixture shows the main window afresh for each test, and the tests open the About
 * window through the menu action, as a user would. Moves and closings are waited for, since the
 * window system and Qt's event loop may finish them later. The main window's aboutWindow() is the
 * link between the two: it gives the open window and must be null once that is destroyed.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include "WindowDriver.h"
#include "frmAbout.h"
#include "frmMain.h"

namespace velmaris {
namespace {

using testing::Child;
using testing::FakeSeams;
using testing::Trigger;

class AboutWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.NewLine = "\r\n";
    window = std::make_unique<frmMain>(state, recorded.seams());
    window->show();
    // Positions and frame sizes are dependable only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  void TearDown() override { window.reset(); }

  // Returns a value, so GoogleTest's fatal ASSERT macros cannot be used in here. A missing window
  // is recorded as a failure and returned as null, and the callers stop on it.
  frmAbout* open() {
    Trigger(*window, "mnuAbout");
    frmAbout* about = window->aboutWindow();
    EXPECT_NE(about, nullptr);
    if (about) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
    }
    return about;
  }

  void moveMain(QPoint outerTopLeft) {
    window->move(outerTopLeft);
    // A window manager may apply the move late; centring measured before that would use the old
    // place.
    WAIT_EXPECT_TRUE(window->frameGeometry().topLeft() == outerTopLeft);
  }

  // Centred over the main window as it stands, within the rounding to whole pixels.
  void expectCentred(QWidget* about) {
    // Frames are compared, title bars and borders included. Dividing by 2.0 keeps the half pixel:
    // with a main frame 800 wide at x 180 and an own frame 303 wide, the centre asks for 428.5,
    // and both 428 and 429 pass.
    const QRect main = window->frameGeometry();
    const QRect own = about->frameGeometry();
    EXPECT_LE(std::abs(own.x() - (main.x() + (main.width() - own.width()) / 2.0)), 0.5) << own.x();
    EXPECT_LE(std::abs(own.y() - (main.y() + (main.height() - own.height()) / 2.0)), 0.5) << own.y();
  }

  // Members are destroyed in reverse order. The seams hold a pointer to `recorded`, so it has to
  // be declared before the window that calls them.
  AppState state;
  FakeSeams recorded;
  std::unique_ptr<frmMain> window;
};

TEST_F(AboutWindowTest, OpensWithItsTitleFixedSizeFontPictureLabelsAndButton) {
  frmAbout* about = open();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), QStringLiteral("About Velmaris"));
  EXPECT_EQ(about->size(), QSize(303, 231));
  // Equal limits are what keep the user from resizing it.
  EXPECT_EQ(about->minimumSize(), about->maximumSize());
  EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(about->isModal());
  EXPECT_EQ(about->font().family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(about->font().pointSizeF(), 8.25);
  EXPECT_TRUE(about->font().bold());

  auto* picture = Child<QLabel>(about, "Bild1");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), QRect(12, 16, 32, 32));
  EXPECT_EQ(picture->pixmap().size(), QSize(32, 32));

  struct Label {
    const char* name;
    const char* text;
    QPoint place;
    double points;
    Qt::Alignment alignment;
  };
  const Label labels[] = {
      // The label comes from the project's version; a bump that changes the window is its own issue.
      {"txtAbout1", "Velmaris V0.90", {48, 16}, 18, Qt::AlignHCenter},
      {"Bezeichnung1", "comparison of 2 WAV-files (sample by sample)", {56, 56}, 9.75, Qt::AlignHCenter},
      {"txtAbout2", "by", {144, 96}, 9.75, Qt::AlignHCenter},
      {"txtAbout3", "the Velmaris developers", {80, 120}, 9.75, Qt::AlignHCenter},
      {"txtAbout4", "", {68, 144}, 9.75, Qt::AlignLeft},
  };
  // The row's name goes with each check, since a failure in a loop would not tell which label it
  // came from.
  for (const Label& l : labels) {
    auto* label = Child<QLabel>(about, l.name);
    ASSERT_NE(label, nullptr) << l.name;
    EXPECT_EQ(label->text(), QString::fromUtf8(l.text)) << l.name;
    EXPECT_EQ(label->pos(), l.place) << l.name;
    EXPECT_EQ(label->font().pointSizeF(), l.points) << l.name;
    EXPECT_TRUE(label->font().bold()) << l.name;
    // The mask drops the vertical part, which the table does not state.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, l.alignment) << l.name;
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus) << l.name;
  }
  // Labels whose width follows their text are as wide as it; the description keeps its box and
  // wraps in two lines.
  for (const char* name : {"txtAbout1", "txtAbout2", "txtAbout3"}) {
    auto* label = Child<QLabel>(about, name);
    EXPECT_EQ(label->width(), label->sizeHint().width()) << name;
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text())) << name;
  }
  auto* description = Child<QLabel>(about, "Bezeichnung1");
  EXPECT_EQ(description->size(), QSize(193, 33));
  EXPECT_TRUE(description->wordWrap());
  const QFontMetrics metrics(description->font());
  // The box is as wide as the label, which forces the wrap, and far taller than the text needs.
  const QRect wrapped = metrics.boundingRect(QRect(0, 0, description->width(), 1000),
                                             Qt::TextWordWrap | Qt::AlignHCenter, description->text());
  EXPECT_EQ(wrapped.height(), 2 * metrics.lineSpacing());
  // Line spacing includes the leading below the last line, where no glyphs stand, so the text may
  // exceed the label by that much and one pixel for rounding.
  EXPECT_LE(wrapped.height(), description->height() + metrics.leading() + 1);

  auto* ok = Child<QPushButton>(about, "cmdOK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  EXPECT_EQ(ok->geometry(), QRect(96, 176, 105, 33));
  EXPECT_EQ(ok->font(), about->font());
}

TEST_F(AboutWindowTest, OpensCentredOverTheMainWindowAndStaysPut) {
  moveMain({180, 95});
  frmAbout* about = open();
  ASSERT_NE(about, nullptr);
  expectCentred(about);
  const QPoint first = about->frameGeometry().topLeft();

  // Help > About again, even after the main window moved: the same window, not moved.
  moveMain({20, 30});
  // Triggered directly, as open() is for a window that has yet to appear.
  Trigger(*window, "mnuAbout");
  EXPECT_EQ(window->aboutWindow(), about);
  EXPECT_EQ(about->frameGeometry().topLeft(), first);
}

// Goes through both ways of closing in turn, each starting with no About window open.
TEST_F(AboutWindowTest, OkAndCloseBoxDestroyItAndTheNextOneCentresAnew) {
  const std::pair<const char*, bool> ways[] = {{"OK", true}, {"close box", false}};
  QPoint mainPlace(60, 40);
  for (const auto& [way, button] : ways) {
    SCOPED_TRACE(way);
    moveMain(mainPlace);
    frmAbout* about = open();
    ASSERT_NE(about, nullptr);
    expectCentred(about);
    // A QPointer turns null when its object is destroyed, while `about` would be left dangling. It
    // tells destruction from mere hiding.
    const QPointer<frmAbout> watched(about);
    if (button) {
      QTest::mouseClick(Child<QPushButton>(about, "cmdOK"), Qt::LeftButton);
    } else {
      about->close();
    }
    // Destruction may wait for the event loop, so the main window's pointer is checked only
    // afterwards.
    WAIT_EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(window->aboutWindow(), nullptr);
    // The second round has the main window at (210, 130) instead of (60, 40), so an About window
    // reopened at its former place would fail the centring check.
    mainPlace += QPoint(150, 90);
  }
}

TEST_F(AboutWindowTest, EnterOrSpaceRightAfterOpeningCloseIt) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    frmAbout* about = open();
    ASSERT_NE(about, nullptr);
    // Keys need an active window, which is more than an exposed one; without this the focus widget
    // could be null.
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    // Nothing has been clicked or tabbed to, so this shows that the button has the focus from the
    // start. Being fatal, it also keeps the key from going to some other widget.
    ASSERT_EQ(QApplication::focusWidget(), Child<QPushButton>(about, "cmdOK"));
    const QPointer<frmAbout> watched(about);
    // Sent to whatever holds the focus, as a keyboard would, and not to the button by name.
    QTest::keyClick(QApplication::focusWidget(), key);
    WAIT_EXPECT_TRUE(watched.isNull());
  }
}

}  // namespace
}  // namespace velmaris
