/*
 * Drives the real frmMain window with a FakeSeams in place of the outside world, so that quitting,
 * message boxes and launching an editor are recorded rather than done. Each test gets a fresh
 * window from the fixture, which also keeps the AppState that the window changes; a test acts on
 * the window and then reads the widgets, that state or the recordings. Sizes and places are
 * checked on the outer frame and need the window on screen first, and keyboard tests also need it
 * active. The report box is checked through BoxText and SetBoxText, which carry CR LF text, and
 * through Qt's own accessors.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest/QTest>

#include "FakeSeams.h"
#include "GtestQt.h"
#include "QtHost.h"
#include "UiTestScreen.h"
#include "frmMain.h"
#include "frmSel.h"
#include "report/ReportText.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::FakeSeams;

// Declares state and fake ahead of the window built on them, so they outlive it even where
// TearDown does not run. The fixture leaves the window hidden; tests that need it on screen call
// showAndWait themselves.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.NewLine = "\r\n";
    window = std::make_unique<frmMain>(state, fake.seams());
  }

  void TearDown() override { window.reset(); }

  // Must stay void, because ASSERT_TRUE returns from the enclosing function without a value. It
  // leaves only this helper, not the calling test.
  void showAndWait() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Shortcuts and keyboard focus work only in the active window, so tests that send keys call this
  // after the window is exposed.
  void activate(QWidget* w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }

  // The size the window system adds around the window. It is worked out anew at each call, since
  // the frame may become known only once the window is on screen; resizeOuter therefore belongs
  // after showAndWait.
  QSize frame() const { return window->frameGeometry().size() - window->size(); }

  // Resizes the window so that its outer size, frame included, is `outer`.
  void resizeOuter(QSize outer) { window->resize(outer - frame()); }

  QWidget* client() const { return window->centralWidget(); }

  AppState state;
  FakeSeams fake;
  std::unique_ptr<frmMain> window;
};

TEST_F(MainWindowTest, LoadsWithTitleFontIconAndWhiteClientArea) {
  EXPECT_EQ(window->windowTitle(),
            QStringLiteral("Velmaris - comparison of 2 WAV-files (sample by sample, 16 bit stereo only)"));
  // Building the window alone must leave the flag set; SelectionDialogTest shows that a finished
  // analysis clears it.
  EXPECT_TRUE(state.FirstOpen);
  EXPECT_FALSE(window->windowIcon().isNull());
  const QFont font = window->txtOut()->font();
  EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans"));
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
  // QFont::family only repeats the name that was asked for. QFontInfo tells which font was really
  // matched, so a machine without the font fails here and not in some later size check.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans")) << "fonts-liberation missing";
  EXPECT_EQ(client()->palette().color(client()->backgroundRole()), QColor(Qt::white));
  EXPECT_TRUE(client()->autoFillBackground());
}

TEST_F(MainWindowTest, ReportBoxIsAnEditableBorderlessBoxWithBothScrollBars) {
  QPlainTextEdit* box = window->findChild<QPlainTextEdit*>(QStringLiteral("txtOut"));
  // The object name and the accessor must lead to the same widget, as other tests reach the box by
  // either.
  ASSERT_EQ(box, window->txtOut());
  EXPECT_FALSE(box->isReadOnly());
  EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
  EXPECT_TRUE(box->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, OpensAtItsOuterSizeCentredOnTheWholeScreen) {
  showAndWait();
  // The offscreen platform draws a frame, so this also shows that the frame is counted in.
  EXPECT_GT(frame().height(), 0);
  // 9600 x 7200 twips on a 1280 x 1024 pixel screen.
  const QRect expected((testing::kScreenWidth - 640) / 2, (testing::kScreenHeight - 480) / 2, 640, 480);
  // On the 1280 by 1024 screen the outer rectangle starts at (320, 272): (1280 - 640) / 2 and
  // (1024 - 480) / 2.
  WAIT_EXPECT_EQ(window->frameGeometry(), expected);
}

// The smallest outer size is 400 by 300 pixels, and width and height are held to it separately.
// Asking for 300 by 600 gives 400 by 600: the width springs back and the height that was asked for
// stays.
TEST_F(MainWindowTest, TooSmallResizeSpringsBackOnlyWhereTooSmall) {
  struct Case {
    QSize asked;
    QSize expected;
  };
  const Case cases[] = {
      {{300, 600}, {400, 600}},  // only the width was too small
      {{700, 200}, {700, 300}},  // only the height
      {{120, 90}, {400, 300}},   // both
      {{401, 301}, {401, 301}},  // neither
      {{400, 300}, {400, 300}},  // exactly the smallest
  };
  showAndWait();
  for (const Case& c : cases) {
    resizeOuter(c.asked);
    // The corrected size may arrive through later events, so it is waited for before the box is
    // measured against the client area.
    WAIT_EXPECT_EQ(window->frameGeometry().size(), c.expected);
    // The box keeps its 120-twip (8-pixel) margin inside the client area.
    EXPECT_EQ(window->txtOut()->geometry(), QRect(8, 8, client()->width() - 16, client()->height() - 16))
        << c.asked.width() << "x" << c.asked.height();
  }
}

// The margin is 8 pixels on each side, hence 16 off both width and height, whether the size comes
// from a resize or from maximizing.
TEST_F(MainWindowTest, BoxFollowsResizeAndMaximizeWithItsMargin) {
  showAndWait();
  const QSize sizes[] = {{900, 700}, {640, 480}, {1000, 420}};
  for (const QSize& size : sizes) {
    resizeOuter(size);
    WAIT_EXPECT_EQ(window->frameGeometry().size(), size);
    EXPECT_EQ(client()->width(), window->width());
    // The menu bar takes its height from the window, so the client area is shorter than the window
    // by that much but just as wide.
    EXPECT_EQ(client()->height(), window->height() - window->menuBar()->height());
    EXPECT_EQ(window->txtOut()->geometry(), QRect(8, 8, client()->width() - 16, client()->height() - 16));
  }

  window->showMaximized();
  WAIT_EXPECT_TRUE(window->isMaximized());
  // The maximized flag can be set before the new size arrives. The last resize left an outer width
  // of 1000, so a width above 1000 shows that the window has really grown.
  WAIT_EXPECT_TRUE(window->width() > 1000);
  WAIT_EXPECT_EQ(window->txtOut()->geometry(), QRect(8, 8, client()->width() - 16, client()->height() - 16));
}

TEST_F(MainWindowTest, MenusHoldTheirItemsCaptionsAndShortcutsInOrder) {
  // An empty caption marks a separator. Such an entry still has its object name and its empty
  // shortcut checked.
  struct Item {
    const char* name;
    QString caption;
    QKeySequence shortcut;
  };
  const Item file[] = {
      {"mnuFileOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"mnuClip", "&Copy result to clipboard", QKeySequence(Qt::CTRL | Qt::Key_C)},
      {"mnuDummy1", "", QKeySequence()},
      {"mnuExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_X)},
  };
  const Item help[] = {
      {"mnuHelpCont", "&Content", QKeySequence(Qt::Key_F1)},
      {"mnuDummy4", "", QKeySequence()},
      {"mnuAbout", "&About", QKeySequence()},
  };
  const QList<QAction*> bar = window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 2);
  const struct {
    QAction* menuAction;
    const char* name;
    QString caption;
    const Item* items;
    int count;
  } menus[] = {{bar[0], "mnuFile", "&File", file, 4}, {bar[1], "mnuHelp", "&Help", help, 3}};
  for (const auto& menu : menus) {
    // An assertion and not an expectation, because the next lines go through this pointer; the
    // count below is asserted for the same reason, before actions are taken by index.
    ASSERT_NE(menu.menuAction->menu(), nullptr);
    EXPECT_EQ(menu.menuAction->menu()->objectName(), QString::fromLatin1(menu.name));
    EXPECT_EQ(menu.menuAction->text(), menu.caption);
    const QList<QAction*> actions = menu.menuAction->menu()->actions();
    ASSERT_EQ(actions.size(), menu.count) << menu.name;
    for (int i = 0; i < menu.count; ++i) {
      const Item& item = menu.items[i];
      QAction* action = actions[i];
      EXPECT_EQ(action->objectName(), QString::fromLatin1(item.name));
      EXPECT_EQ(action->isSeparator(), item.caption.isEmpty()) << item.name;
      if (!action->isSeparator()) {
        EXPECT_EQ(action->text(), item.caption);
      }
      EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
      // Window context keeps a shortcut within the main window. With application context Ctrl+X in
      // a dialog would end the program, which CtrlXInAnotherWindowDoesNotEnd checks by pressing
      // the key.
      EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut) << item.name;
      EXPECT_TRUE(action->isEnabled() && action->isVisible()) << item.name;
    }
  }
}

TEST_F(MainWindowTest, ReportTextComesBackWithCrLfAndRawCharacters) {
  const std::string cases[] = {
      "",
      "one line\r\n",
      "Name:\t\tmaster.wav / copy.wav\r\n\r\nResult\r\n",
      "no end",
      "tag \xC2\xA0 kept\r\n",  // a no-break space stays one, not a blank
  };
  QPlainTextEdit& box = *window->txtOut();
  for (const std::string& text : cases) {
    SetBoxText(box, QString::fromStdString(text));
    // Reading through toPlainText would turn the no-break space into a blank and give bare line
    // feeds, so the round trip is checked on BoxText.
    EXPECT_EQ(BoxText(box).toStdString(), text);
  }
  SetBoxText(box, QStringLiteral("a\r\nb\r\n"));
  // The three blocks are "a", "b" and the empty one after the last line end. Were CR and LF
  // counted apart, there would be more.
  EXPECT_EQ(box.blockCount(), 3) << "a CR LF pair is one line end in the box";
}

// The report is appended to instead of being read back and replaced; the box must end up
// holding the same text either way.
TEST_F(MainWindowTest, AppendingGivesWhatReadingAndReplacingGave) {
  // clang-format off
  const std::string pieces[] = {
      "Filename1: \t\tm\xC2\xA0" "aster.wav",  // a no-break space
      "two\r\nlines",                         // a CR LF inside the piece
      "raw \xA0 byte",                         // a byte that is not UTF-8 on its own
      "",
      "lone\rCR",
  };
  // clang-format on
  constexpr int kRounds = 3;
  // A second box, outside the window, gets the whole text read back and set again for each piece,
  // while the window's own box gets AppendLine. The line end is added by hand here, since
  // AppendLine is given it as an argument.
  QPlainTextEdit replaced;
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& piece : pieces) {
      SetBoxText(replaced, QString::fromStdString(BoxText(replaced).toStdString() + piece + state.NewLine));
      AppendLine(window->host(), state.NewLine, piece);
      // Stops at the first difference, because each later piece builds on the text before it and
      // would only repeat the failure. The rounds after the first also append each piece to a box
      // that is already filled.
      ASSERT_EQ(BoxText(*window->txtOut()), BoxText(replaced)) << "round " << round << ", piece " << piece;
    }
  }
  EXPECT_EQ(window->txtOut()->blockCount(), replaced.blockCount());
  EXPECT_EQ(window->txtOut()->toPlainText(), replaced.toPlainText());
}

TEST_F(MainWindowTest, AppendingMovesNeitherTheCaretNorTheScrollBars) {
  showAndWait();
  QPlainTextEdit* box = window->txtOut();
  std::string many;
  // 200 lines of more than 300 characters overflow the box both ways, so both scroll bars have
  // room to move.
  for (int i = 0; i < 200; ++i) many += "line " + std::to_string(i) + std::string(300, '-') + "\r\n";
  SetBoxText(*box, QString::fromStdString(many));
  QTextCursor caret = box->textCursor();
  caret.setPosition(30);
  caret.setPosition(40, QTextCursor::KeepAnchor);
  box->setTextCursor(caret);
  // Scrolled only after the caret is set, because setting a text cursor scrolls it into view and
  // would undo these values.
  box->verticalScrollBar()->setValue(50);
  box->horizontalScrollBar()->setValue(20);
  // Read back and not taken as 50 and 20, since a scroll bar limits a value to its range. The
  // assertions below keep both above zero; at zero a jump back to the start would go unseen.
  const int vertical = box->verticalScrollBar()->value();
  const int horizontal = box->horizontalScrollBar()->value();
  ASSERT_GT(vertical, 0);
  ASSERT_GT(horizontal, 0);

  for (int i = 0; i < 20; ++i) AppendLine(window->host(), state.NewLine, "appended line " + std::to_string(i));
  // Lets layout and scrolling that were put off until the event loop runs happen before the
  // positions are compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(box->textCursor().anchor(), 30);
  EXPECT_EQ(box->textCursor().position(), 40);
  EXPECT_EQ(box->verticalScrollBar()->value(), vertical);
  EXPECT_EQ(box->horizontalScrollBar()->value(), horizontal);
  EXPECT_FALSE(box->document()->isUndoAvailable()) << "as after a replace, the report is not undone line by line";
  EXPECT_TRUE(BoxText(*box).endsWith(QStringLiteral("appended line 19\r\n")));
}

// Part of the text is selected before the key is pressed, so a plain copy of the selection would
// give a shorter text than the whole report.
TEST_F(MainWindowTest, CtrlCInTheBoxCopiesTheWholeReportWithCrLf) {
  // clang-format off
  const std::string cases[] = {
      "File 1:\tmaster.wav\r\nFile 2:\tcopy.wav\r\n",
      "x\xC2\xA0y\r\n",
      "",  // copy of an empty report still empties the clipboard
  };
  // clang-format on
  showAndWait();
  activate(window.get());
  QPlainTextEdit* box = window->txtOut();
  for (const std::string& text : cases) {
    // Different content is put in first, so that a copy that did nothing shows up, above all for
    // the empty report.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier content"));
    SetBoxText(*box, QString::fromStdString(text));
    box->setFocus();
    WAIT_EXPECT_TRUE(box->hasFocus());
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(0);
    // An empty document still counts one character, its closing block end, so the end position is
    // min(3, 0) = 0 and stays in range. For the second case it is min(3, 4) = 3.
    cursor.setPosition(std::min(3, box->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);

    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(text));
    EXPECT_EQ(fake.quits, 0);
  }
}

// The copy is made from what the box holds now, not from the text last set. The Return key adds a
// new block, which must come out as CR LF, and no line end is added after the last word.
TEST_F(MainWindowTest, CopyAfterAnEditCopiesTheEdit) {
  showAndWait();
  activate(window.get());
  QPlainTextEdit* box = window->txtOut();
  SetBoxText(*box, QStringLiteral("Result\r\n"));
  box->setFocus();
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, "typed");
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, "more");

  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Result\r\ntyped\r\nmore"));
}

TEST_F(MainWindowTest, CtrlXInTheBoxEndsInsteadOfCutting) {
  showAndWait();
  activate(window.get());
  QPlainTextEdit* box = window->txtOut();
  SetBoxText(*box, QStringLiteral("keep me\r\n"));
  box->setFocus();
  // With everything selected, a cut would empty the box, so the unchanged text below proves that
  // the shortcut won over the editor's own key.
  box->selectAll();
  QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(fake.quits, 1);
  EXPECT_EQ(BoxText(*box), QStringLiteral("keep me\r\n"));
}

TEST_F(MainWindowTest, CtrlXInAnotherWindowDoesNotEnd) {
  showAndWait();
  // A child of the main window, as the program's dialogs are, yet a window of its own. It is a
  // local object and so is gone before TearDown destroys its parent.
  QDialog other(window.get());
  QPushButton* button = new QPushButton(QStringLiteral("OK"), &other);
  QLineEdit* edit = new QLineEdit(QStringLiteral("some text"), &other);
  // Moved down, as both controls would otherwise lie on top of each other at the dialog's corner.
  edit->move(0, 40);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  activate(&other);

  // A button takes no Ctrl+X of its own: only the shortcut's reach decides here.
  button->setFocus();
  QTest::keyClick(button, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(fake.quits, 0);

  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(fake.quits, 0);
  EXPECT_TRUE(edit->text().isEmpty()) << "the other window keeps its own Ctrl+X";
}

// The fake only counts quits, so the window survives the menu item and can still be shown and
// closed. Each way out adds exactly one.
TEST_F(MainWindowTest, ExitAndClosingTheWindowEnd) {
  window->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
  EXPECT_EQ(fake.quits, 1);
  showAndWait();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(fake.quits, 2);
}

TEST_F(MainWindowTest, BusyShowsTheHourglassAndHoldsOffAClose) {
  showAndWait();
  window->setBusy(true);
  EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
  // The viewport is checked apart from the window because it has a cursor of its own, the text
  // beam, which would otherwise hide the hourglass over the box.
  EXPECT_EQ(window->txtOut()->viewport()->cursor().shape(), Qt::WaitCursor);
  // A close that slips in while an analysis waits for a window is dropped, not acted on later.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(fake.quits, 0);

  window->setBusy(false);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(window->txtOut()->viewport()->cursor().shape(), Qt::IBeamCursor);
  // The count of one below covers this close alone; had the refused one been kept for later, it
  // would be two.
  EXPECT_TRUE(window->close());
  EXPECT_EQ(fake.quits, 1);
}

TEST_F(MainWindowTest, HelpWarnsWhenTheFileIsMissingOrNoEditorStarts) {
  testing::TempDir dir;
  const QString present = QString::fromStdString(dir.File("Velmaris.txt"));
  testing::WriteBytes(present.toStdString(), {'h', 'e', 'l', 'p'});
  // The folder "gone" is never created, so this path cannot exist.
  const QString missing = QString::fromStdString(dir.File("gone/Velmaris.txt"));
  struct Case {
    QString helpFile;
    bool launchSucceeds;
    QStringList launched;
    bool warned;
  };
  const Case cases[] = {
      {present, true, {present}, false},
      {present, false, {present}, true},  // no editor could be started
      {missing, true, {}, true},          // an editor would open an empty new file
      {QString(), true, {}, true},
  };
  showAndWait();
  activate(window.get());
  for (const Case& c : cases) {
    // The recordings add up over the whole test, so they are emptied before each case; then
    // launched and messages hold only what this F1 caused.
    fake.messages.clear();
    fake.launched.clear();
    fake.helpFile = c.helpFile;
    fake.launchSucceeds = c.launchSucceeds;
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(fake.launched, c.launched) << c.helpFile.toStdString();
    // Asserted because messages[0] is read next.
    ASSERT_EQ(fake.messages.size(), c.warned ? 1u : 0u) << c.helpFile.toStdString();
    if (c.warned) {
      EXPECT_EQ(fake.messages[0].text, QStringLiteral("Notepad or Velmaris.txt not found"));
      EXPECT_EQ(fake.messages[0].title, QStringLiteral("Warning"));
      EXPECT_EQ(fake.messages[0].style, MessageStyle::Information);
    }
  }
}

// Each click must copy the current names into the previous ones, whether it creates the dialog or
// finds it open. The copy has to come before the dialog's load logic, which can empty the names.
TEST_F(MainWindowTest, OpenCopiesTheNamesAndShowsOneDialog) {
  state.FileNames(1) = "/music/master.wav";
  state.FileNames(2) = "/music/copy.wav";
  window->mnuFileOpen_Click();
  EXPECT_EQ(state.PrevFileNames(1), "/music/master.wav");
  EXPECT_EQ(state.PrevFileNames(2), "/music/copy.wav");
  QWidget* first = static_cast<QWidget*>(window->selectionDialog());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());

  // The open dialog may have changed the names; the second click copies them as they are now.
  state.FileNames(1) = "/music/other.wav";
  state.FileNames(2) = "";
  window->mnuFileOpen_Click();
  EXPECT_EQ(static_cast<QWidget*>(window->selectionDialog()), first);
  EXPECT_EQ(state.PrevFileNames(1), "/music/other.wav");
  EXPECT_EQ(state.PrevFileNames(2), "");
}

}  // namespace
}  // namespace velmaris
