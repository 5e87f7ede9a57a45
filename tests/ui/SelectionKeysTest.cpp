// The selection dialog's lists from the keyboard and the mouse: nothing is chosen that the user
// did not choose.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "WindowDriver.h"
#include "frmMain.h"
#include "frmSel.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::Child;
using testing::FileList;
using testing::FolderItem;
using testing::FolderList;
using testing::TempDir;
using testing::WavBuilder;

// A platform theme on which a single click activates an item, as some desktops set it.
class SingleClickStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Only this one hint is overridden. The others fall through to the proxied style, so the lists
    // otherwise draw and behave as usual.
    if (hint == SH_ItemView_ActivateItemOnSingleClick) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Each test gets its own folder of WAVE files, an exposed main window and recorded seams. The
// current folder belongs to the whole process, so SetUp saves it before anything can fail, and
// TearDown puts it back even when SetUp stopped at its assertion.
class SelectionKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder = QDir::currentPath();
    // The canonical form has symbolic links resolved. The tests compare this string directly with
    // the paths the dialog reports, so a temporary folder reached through a link must not give a
    // second spelling.
    folder = QFileInfo(QString::fromStdString(dir.path().string())).canonicalFilePath();
    for (const char* name : {"a-first.wav", "m-middle.wav", "z-last.wav"}) {
      WavBuilder().Frames({{1, 1}, {2, 2}}).WriteTo(dir.path() / name);
    }
    // A subfolder that holds only two names that start alike.
    std::filesystem::create_directory(dir.path() / "sub");
    for (const char* name : {"m1-master.wav", "m1-wm.wav"}) {
      WavBuilder().Frames({{1, 1}, {2, 2}}).WriteTo(dir.path() / "sub" / name);
    }

    state.NewLine = "\r\n";
    // The window works on this very `state`: the tests read SelCount and FileNames from it after
    // driving the dialog.
    window = std::make_unique<frmMain>(state, recorded.seams());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Past the first analysis the dialog opens in the current folder.
    state.FirstOpen = false;
    QDir::setCurrent(folder);
  }

  void TearDown() override {
    // The window goes while the state and seams it was built with still exist. The process then
    // leaves the temporary folder before `dir` is destroyed, since some platforms refuse to remove
    // a current folder.
    window.reset();
    QDir::setCurrent(savedFolder);
  }

  // Opens the dialog through the menu action and waits until it is active, because
  // QApplication::focusWidget() is null while no window of the application is active. The checks
  // are EXPECTs because gtest's ASSERT macros need a void function, so every caller must test the
  // result for null.
  frmSel* open() {
    testing::Trigger(*window, "mnuFileOpen");
    frmSel* dialog = window->selectionDialog();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    return dialog;
  }

  // Takes a name relative to the test folder, with forward slashes, such as "sub/m1-wm.wav", and
  // returns the full path in the platform's own separators.
  QString path(const char* name) const { return QDir::toNativeSeparators(folder + "/" + name); }
  std::string pathText(const char* name) const { return path(name).toStdString(); }

  // The key goes to whichever widget has the focus, not to a named one, so a test that presses
  // keys also depends on the focus being where a user would find it.
  static void key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

  // Gives an empty string for no selection and also for several, so a match with a name proves
  // that exactly that one file is selected.
  static QString selectedFile(frmSel* dialog) {
    const QList<QListWidgetItem*> selected = FileList(dialog)->selectedItems();
    return selected.size() == 1 ? selected.front()->text() : QString();
  }

  QStringList messages() const {
    QStringList texts;
    for (const auto& m : recorded.messages) texts << m.text;
    return texts;
  }

  QString savedFolder;
  TempDir dir;
  QString folder;
  AppState state;
  testing::FakeSeams recorded;
  std::unique_ptr<frmMain> window;
};

TEST_F(SelectionKeysTest, NeitherTheFocusNorAStepMakesAFileCurrent) {
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QListWidget* files = FileList(dialog);
  ASSERT_EQ(QApplication::focusWidget(), files);
  EXPECT_EQ(files->currentRow(), -1);
  EXPECT_TRUE(files->selectedItems().isEmpty());

  // Round the dialog with Tab and back into the list.
  for (int i = 0; i < 5; ++i) key(Qt::Key_Tab);
  // Five Tabs make one full round. If a widget joins or leaves the tab order, the count in the
  // loop has to change with it.
  ASSERT_EQ(QApplication::focusWidget(), files);
  EXPECT_EQ(files->currentRow(), -1);

  // OK with nothing chosen runs the load logic again, which gives the list the focus.
  QTest::mouseClick(Child<QPushButton>(dialog, "cmdDisp"), Qt::LeftButton);
  EXPECT_EQ(messages(), QStringList{"No file selected!"});
  EXPECT_EQ(QApplication::focusWidget(), files);
  EXPECT_EQ(files->currentRow(), -1);

  // A folder opened from the keyboard fills the list anew; Tab then comes back into it.
  FolderList(dialog)->setFocus();
  // Down moves the highlight from the open folder to its subfolder, and Return opens that one.
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  ASSERT_EQ(QDir::fromNativeSeparators(dialog->folderPath()), folder + "/sub");
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), files);
  EXPECT_EQ(files->currentRow(), -1);
  EXPECT_TRUE(files->selectedItems().isEmpty());

  // The next step, after a folder was opened and left again.
  testing::DoubleClickFolder(dialog, folder);
  testing::DoubleClickFile(dialog, "m-middle.wav");
  // The double-click selected the row on its way to choosing the file, so the empty selection
  // below shows that the list was reset for the next step.
  ASSERT_EQ(state.SelCount, 1);
  EXPECT_EQ(QApplication::focusWidget(), files);
  EXPECT_EQ(files->currentRow(), -1);
  EXPECT_TRUE(files->selectedItems().isEmpty());
}

// Both files start with "m1-", so the search can only tell them apart at the fourth character. The
// test covers a search within one step and the reset between two steps.
TEST_F(SelectionKeysTest, TypingTheStartOfANameSelectsTheFirstFileThatMatches) {
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  testing::DoubleClickFolder(dialog, folder + "/sub");
  FileList(dialog)->setFocus();
  QTest::keyClicks(QApplication::focusWidget(), "m");
  EXPECT_EQ(selectedFile(dialog), QStringLiteral("m1-master.wav"));
  key(Qt::Key_Return);
  ASSERT_EQ(state.SelCount, 1);
  // FileNames counts from 1: the master is at 1 and the second file at 2.
  EXPECT_EQ(state.FileNames(1), pathText("sub/m1-master.wav"));

  // A new step starts a new search from the top.
  QTest::keyClicks(QApplication::focusWidget(), "m");
  // Qt's keyboard search starts from the current item and joins keys typed in quick succession. A
  // row left current, or the old "m" still in the buffer, could lead away from the first match.
  EXPECT_EQ(selectedFile(dialog), QStringLiteral("m1-master.wav"));
  // These keys join the "m" just typed to make "m1-w". That no longer fits m1-master.wav, so the
  // selection moves on to m1-wm.wav.
  QTest::keyClicks(QApplication::focusWidget(), "1-w");
  EXPECT_EQ(selectedFile(dialog), QStringLiteral("m1-wm.wav"));
  key(Qt::Key_Return);
  WAIT_EXPECT_TRUE(window->selectionDialog() == nullptr);
  EXPECT_EQ(state.FileNames(1), pathText("sub/m1-master.wav"));
  EXPECT_EQ(state.FileNames(2), pathText("sub/m1-wm.wav"));
  EXPECT_TRUE(messages().isEmpty());
}

// With no current row, Down has to enter the list at the top and Up at the bottom. Each case does
// this twice, because choosing the first file must leave the list without a current row again.
TEST_F(SelectionKeysTest, TheFirstDownOrUpSelectsTheFirstOrTheLastFile) {
  struct Case {
    Qt::Key key;
    const char* first;   // selected at the first step
    const char* second;  // selected at the second step
  };
  const Case cases[] = {{Qt::Key_Down, "a-first.wav", "a-first.wav"}, {Qt::Key_Up, "z-last.wav", "z-last.wav"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key == Qt::Key_Down ? "Down" : "Up");
    // Both cases share one `state`, and the Down case ends with one file chosen, so the count is
    // cleared before the Up case opens its dialog.
    state.SelCount = 0;
    frmSel* dialog = open();
    ASSERT_NE(dialog, nullptr);
    key(c.key);
    EXPECT_EQ(selectedFile(dialog), QString::fromLatin1(c.first));
    key(Qt::Key_Return);
    ASSERT_EQ(state.SelCount, 1);
    EXPECT_EQ(state.FileNames(1), pathText(c.first));

    key(c.key);
    EXPECT_EQ(selectedFile(dialog), QString::fromLatin1(c.second));
    // The next key moves on from there.
    key(c.key == Qt::Key_Down ? Qt::Key_Down : Qt::Key_Up);
    // The list is a-first, m-middle, z-last, so one more Down from the top and one more Up from
    // the bottom both land on the middle file.
    EXPECT_EQ(selectedFile(dialog), QStringLiteral("m-middle.wav"));
    dialog->close();
    WAIT_EXPECT_TRUE(window->selectionDialog() == nullptr);
  }
}

TEST_F(SelectionKeysTest, EnterWithNothingSelectedSaysSoAndAnalysesNothing) {
  // Ctrl+O, Enter, Enter.
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  key(Qt::Key_Return);
  // The second Return shows that the first message left the dialog in place and the keyboard still
  // working in it.
  key(Qt::Key_Return);
  EXPECT_EQ(messages(), (QStringList{"No file selected!", "No file selected!"}));
  EXPECT_EQ(window->selectionDialog(), dialog);
  EXPECT_EQ(state.SelCount, 0);
  EXPECT_EQ(state.FileNames(1), "");
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select 1st WAVE file (master)"));
  EXPECT_TRUE(window->txtOut()->toPlainText().isEmpty());
}

TEST_F(SelectionKeysTest, EnterInTheFolderListOpensTheHighlightedFolderAndGoesNoFurther) {
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QTreeWidget* folders = FolderList(dialog);
  folders->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), folders);
  // The shown folder is highlighted; its first subfolder stands right below it.
  ASSERT_EQ(folders->currentItem(), FolderItem(dialog, folder));
  key(Qt::Key_Down);
  ASSERT_EQ(folders->currentItem(), FolderItem(dialog, folder + "/sub"));
  key(Qt::Key_Return);

  EXPECT_EQ(QDir::fromNativeSeparators(dialog->folderPath()), folder + "/sub");
  EXPECT_EQ(testing::FileNamesShown(dialog), (QStringList{"m1-master.wav", "m1-wm.wav"}));
  // Had Return also reached the OK button, "No file selected!" would have been recorded here,
  // since no file is selected.
  EXPECT_TRUE(messages().isEmpty()) << "OK did not fire";
  EXPECT_EQ(state.SelCount, 0);
  EXPECT_EQ(window->selectionDialog(), dialog);

  // The keypad's Enter does the same; the folder above is one Up away.
  key(Qt::Key_Up);
  // Qt reports the keypad's key as Key_Enter, a different code from Key_Return, so it needs a
  // check of its own.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(QDir::fromNativeSeparators(dialog->folderPath()), folder);
  EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SelectionKeysTest, EnterInTheDriveListPressesOk) {
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  auto* drives = Child<QComboBox>(dialog, "Drive1");
  const QString drive = drives->currentText();
  drives->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), drives);
  key(Qt::Key_Return);
  // Unlike in the folder list, Return here goes through to OK, and the message is the evidence.
  // The drive and folder checks below show that it changed nothing else.
  EXPECT_EQ(messages(), QStringList{"No file selected!"});
  EXPECT_EQ(drives->currentText(), drive);
  EXPECT_EQ(QDir::fromNativeSeparators(dialog->folderPath()), folder);
}

TEST_F(SelectionKeysTest, OnlyADoubleClickOpensOrChoosesWhateverTheThemeSays) {
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  // Owned by the dialog, created after the lists, so deleted after them.
  auto* style = new SingleClickStyle;
  // QWidget::setStyle does not take ownership of the style, so the dialog is made its parent.
  style->setParent(dialog);
  QTreeWidget* folders = FolderList(dialog);
  QListWidget* files = FileList(dialog);
  folders->setStyle(style);
  files->setStyle(style);
  // Confirms that the single-click hint is in force. Without it, the checks below would pass on an
  // ordinary theme and prove nothing.
  ASSERT_EQ(folders->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, folders), 1);

  QTreeWidgetItem* sub = FolderItem(dialog, folder + "/sub");
  ASSERT_NE(sub, nullptr);
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualItemRect(sub).center());
  EXPECT_EQ(QDir::fromNativeSeparators(dialog->folderPath()), folder);

  testing::ClickFile(dialog, "z-last.wav");
  EXPECT_EQ(selectedFile(dialog), QStringLiteral("z-last.wav"));
  EXPECT_EQ(state.SelCount, 0);

  testing::DoubleClickFile(dialog, "z-last.wav");
  // The click and double-click together must choose the file once. If the single click also
  // counted as activation, the count would not be 1.
  EXPECT_EQ(state.SelCount, 1);
  EXPECT_EQ(state.FileNames(1), pathText("z-last.wav"));
  testing::DoubleClickFolder(dialog, folder + "/sub");
  EXPECT_EQ(QDir::fromNativeSeparators(dialog->folderPath()), folder + "/sub");
  EXPECT_TRUE(messages().isEmpty());
}

}  // namespace
}  // namespace velmaris
