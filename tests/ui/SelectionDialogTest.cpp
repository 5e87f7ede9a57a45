/*
 * Plays a user choosing two WAV files in frmSel, from the menu item to the finished report in the
 * main window. Each test writes its files into a temporary folder, opens the dialog and works its
 * lists and buttons through the WindowDriver helpers. The first file taken becomes the master and
 * moves the dialog to its second step; the second starts the analysis and closes the dialog.
 * AppState carries the step and the names between dialogs, so tests check it along with the
 * widgets. The dialog also changes the current folder of the process, which the fixture saves and
 * puts back.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "QtHost.h"
#include "WindowDriver.h"
#include "frmMain.h"
#include "frmSel.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::ClickFile;
using testing::DoubleClickFile;
using testing::DoubleClickFolder;
using testing::FakeSeams;
using testing::FileList;
using testing::FileNamesShown;
using testing::FolderList;
using testing::NavigateTo;
using testing::TempDir;
using testing::Trigger;
using testing::WavBuilder;

// Sets several numbers in ExpectedReport: 300000 frames of 4 bytes are 1200000 bytes, or 1,14 MB,
// and at 44100 Hz they last 6,80 seconds. Change both together.
constexpr int kFrames = 300000;

// Left samples run from 1 to 1000 and right ones from -1 to -777, so no sample is ever zero. That
// gives the report its 0 pairs of zero samples at the start, and every zero written by CopyFrames
// is a real difference.
std::vector<std::pair<std::int16_t, std::int16_t>> MasterFrames() {
  std::vector<std::pair<std::int16_t, std::int16_t>> frames;
  for (int i = 0; i < kFrames; ++i) {
    frames.emplace_back(static_cast<std::int16_t>(i % 1000 + 1), static_cast<std::int16_t>(-(i % 777) - 1));
  }
  return frames;
}

// The copy differs in four samples: frame 10 left, frame 5000 both, the last frame right.
std::vector<std::pair<std::int16_t, std::int16_t>> CopyFrames() {
  // The values set here differ from the master's: frame 10 left was 11, frame 5000 held 1 and
  // -339, and the last frame's right was -78.
  auto frames = MasterFrames();
  frames[10].first = 0;
  frames[5000].first = 7;
  frames[5000].second = 7;
  frames[kFrames - 1].second = 0;
  return frames;
}

// The report of master and copy in either order (their difference is symmetric), with a comma
// as the decimal separator; the calculation time, read from the real clock, stands as <t>.
QString ExpectedReport(const QString& file1, const QString& file2) {
  // Both names go in with one call of arg, so a percent sign in the first path is not taken for a
  // place marker. The four differences in 599998 samples are 0.00067 percent, shown as 0,001.
  return QStringLiteral(
             "Filename1: \t\t%1\n"
             "Filename2: \t\t%2\n"
             "Filelength: \t\t1,14 / 1,14 MB\n"
             "Number of channels: \t2 (Stereo) / 2 (Stereo)\n"
             "Sample frequency: \t44100 / 44100 Hz\n"
             "Resolution: \t\t16 / 16 bit\n"
             "Length of file:\t\t00:06,80 / 00:06,80 (Min:Sec)\n"
             "\n"
             "File 1 starts with 0 pairs of zero samples\n"
             "File 2 starts with 0 pairs of zero samples\n"
             "599998 samples compared.\n"
             "4 of them are not identical (0,001%)!\n"
             "Longer files contains 0 out of 0 Non-Zero-Samples at end!\n"
             "Calculation time =  <t> sec.\n")
      .arg(file1, file2);
}

// Only a time line at the very end, with a comma and two decimals, is replaced. A report with any
// other ending is returned as it is and then fails the comparison.
QString WithoutTime(QString report) {
  static const QRegularExpression time(QStringLiteral("Calculation time =  [0-9]+,[0-9][0-9] sec\\.\n$"));
  return report.replace(time, QStringLiteral("Calculation time =  <t> sec.\n"));
}

// Holds the temporary folder, the state and the recordings, declared before the window that works
// with them. The folder has a master, a copy and a subfolder "takes", and the main window is
// already on screen when a test starts.
class SelectionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before a dialog can exist, since opening one or changing its folder moves the whole
    // process.
    savedFolder = QDir::currentPath();
    // The current folder is reported with symbolic links resolved, so the path is made canonical
    // here; otherwise comparing the two as text could fail where the temporary folder lies behind
    // a link.
    folder = QFileInfo(QString::fromStdString(dir.path().string())).canonicalFilePath();
    WavBuilder().Frames(MasterFrames()).WriteTo(dir.path() / "master.wav");
    WavBuilder().Frames(CopyFrames()).WriteTo(dir.path() / "copy.wav");
    std::filesystem::create_directory(dir.path() / "takes");
    WavBuilder().Frames({{1, 1}, {2, 2}}).WriteTo(dir.path() / "takes" / "Take.WAV");
    // A proper WAV file under another ending. It must not be listed, while Take.WAV with its
    // capitals must be, which shows that files are picked by name and without regard to case.
    WavBuilder().Frames({{1, 1}}).WriteTo(dir.path() / "takes" / "notes.txt");
    master = folder + "/master.wav";
    copy = folder + "/copy.wav";

    state.NewLine = "\r\n";
    window = std::make_unique<frmMain>(state, recorded.seams());
    // Fixes the comma that ExpectedReport and WithoutTime rely on, whatever the system's locale.
    window->qtHost().OverrideDecimalSeparator(",");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // The window goes first, while its folder still exists. The process then leaves the temporary
  // folder before dir is destroyed.
  void TearDown() override {
    window.reset();
    QDir::setCurrent(savedFolder);
  }

  // Returns a value, so it cannot use ASSERT: it records the failure and may return null, and
  // callers assert on the pointer before they use it.
  frmSel* open() {
    Trigger(*window, "mnuFileOpen");
    frmSel* dialog = window->selectionDialog();
    EXPECT_NE(dialog, nullptr);
    if (dialog) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    return dialog;
  }

  // Past the first analysis the dialog opens in the current folder; start there in the folder.
  frmSel* openInFolder() {
    // Both settings must be made before the dialog opens, because they decide where its lists
    // start.
    state.FirstOpen = false;
    QDir::setCurrent(folder);
    return open();
  }

  // The dialog may go only when later events run. A test that opens the menu again too soon could
  // get the old dialog back instead of a new one.
  void waitClosed() { WAIT_EXPECT_TRUE(window->selectionDialog() == nullptr); }

  // Only the file names of the two paths are used, so both files must lie in folder. The folder is
  // chosen again for the second file, since before the first analysis the dialog goes back to the
  // program's folder after the master is taken.
  void choosePair(const QString& first, const QString& second) {
    frmSel* dialog = open();
    ASSERT_NE(dialog, nullptr);
    NavigateTo(dialog, folder);
    DoubleClickFile(dialog, QFileInfo(first).fileName());
    NavigateTo(dialog, folder);
    DoubleClickFile(dialog, QFileInfo(second).fileName());
    waitClosed();
  }

  // Read from the box with bare line feeds, which is why ExpectedReport has no CR although the
  // state's line end is CR LF.
  QString report() const { return window->txtOut()->toPlainText(); }
  void setReport(const QString& text) { window->txtOut()->setPlainText(text); }
  QString programFolder() const { return QCoreApplication::applicationDirPath(); }
  // Also checks the title and style of each message, so it fits only tests where nothing but
  // "Info" messages may appear. The question before an analysis has the title "Warning" and is
  // read from the recordings directly.
  QStringList messageTexts() const {
    QStringList texts;
    for (const auto& m : recorded.messages) {
      EXPECT_EQ(m.title, QStringLiteral("Info"));
      EXPECT_EQ(m.style, MessageStyle::Information);
      texts << m.text;
    }
    return texts;
  }

  QString savedFolder;
  TempDir dir;
  QString folder;
  QString master;
  QString copy;
  AppState state;
  FakeSeams recorded;
  std::unique_ptr<frmMain> window;
};

TEST_F(SelectionDialogTest, FirstPairByDoubleClickAndOkGivesTheWholeReport) {
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select 1st WAVE file (master)"));
  // Before the first analysis the lists start at the program's folder, and so does the process.
  EXPECT_EQ(dialog->folderPath(), programFolder());
  EXPECT_EQ(QDir::currentPath(), programFolder());

  NavigateTo(dialog, folder);
  EXPECT_EQ(QDir::currentPath(), folder);
  EXPECT_EQ(FileNamesShown(dialog), (QStringList{"copy.wav", "master.wav"}));
  DoubleClickFile(dialog, "master.wav");

  // SelCount is the step: 0 while the master is wanted, 1 while the copy is. It returns to 0 when
  // the analysis is done.
  EXPECT_EQ(state.SelCount, 1);
  EXPECT_EQ(state.FileNames(1), master.toStdString());
  EXPECT_EQ(state.FileNames(2), "");
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select 2nd WAVE file (copy)"));
  EXPECT_TRUE(FileList(dialog)->selectedItems().isEmpty());
  // Still before the first analysis: back at the program's folder for the copy.
  EXPECT_EQ(dialog->folderPath(), programFolder());

  NavigateTo(dialog, folder);
  // A single click only selects the file; the OK button takes it. The master was taken by double
  // click, so the test covers both ways.
  ClickFile(dialog, "copy.wav");
  QTest::mouseClick(testing::Child<QPushButton>(dialog, "cmdDisp"), Qt::LeftButton);
  waitClosed();

  EXPECT_EQ(WithoutTime(report()), ExpectedReport(master, copy));
  EXPECT_EQ(state.FileNames(2), copy.toStdString());
  EXPECT_EQ(state.SelCount, 0);
  EXPECT_FALSE(state.FirstOpen);
  EXPECT_TRUE(recorded.messages.empty());
  EXPECT_FALSE(window->isBusy());
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);

  // The next dialog opens where this one left off.
  frmSel* next = open();
  ASSERT_NE(next, nullptr);
  // The analysis has cleared FirstOpen, so the lists now start in the current folder of the
  // process, where the last choice left it.
  EXPECT_EQ(next->folderPath(), folder);
  EXPECT_EQ(next->windowTitle(), QStringLiteral("Select 1st WAVE file (master)"));
  EXPECT_EQ(state.FileNames(1), "");
}

TEST_F(SelectionDialogTest, SamePairAgainIsRefusedAndTheSwappedPairIsNew) {
  choosePair(master, copy);
  const QString first = report();
  ASSERT_EQ(WithoutTime(first), ExpectedReport(master, copy));

  choosePair(master, copy);
  EXPECT_EQ(messageTexts(), QStringList{"No new files selected!"});
  // The full text is compared, calculation time included, so a second analysis with an otherwise
  // equal result would most likely show.
  EXPECT_EQ(report(), first);
  EXPECT_EQ(state.SelCount, 0);

  choosePair(copy, master);
  // Still the one message from the refused pair: the swapped order has added none and is analysed,
  // as the new report shows.
  EXPECT_EQ(messageTexts(), QStringList{"No new files selected!"});
  EXPECT_EQ(WithoutTime(report()), ExpectedReport(copy, master));
}

TEST_F(SelectionDialogTest, TheSameFileAsMasterAndCopyIsAnalysed) {
  choosePair(master, master);
  EXPECT_TRUE(recorded.messages.empty());
  // The one argument fills %1 in both places, so both lines must name the master.
  EXPECT_TRUE(report().startsWith(QStringLiteral("Filename1: \t\t%1\nFilename2: \t\t%1\n").arg(master)));
  EXPECT_TRUE(report().contains(QStringLiteral("\n0 of them are not identical (0,000%)!\n")));
}

// Both ways of cancelling must empty the two names, return to the first step and leave the report
// alone. The close box behaves differently, as CloseBoxAtTheSecondStepKeepsTheMaster shows.
TEST_F(SelectionDialogTest, CancelAtTheSecondStepForgetsTheMaster) {
  const std::pair<const char*, bool> ways[] = {{"Cancel button", true}, {"Esc key", false}};
  for (const auto& [way, button] : ways) {
    SCOPED_TRACE(way);
    recorded.messages.clear();
    // A known text stands in the box, so a report that was cleared or rewritten would be noticed.
    setReport("report of before\n");
    frmSel* dialog = openInFolder();
    ASSERT_NE(dialog, nullptr);
    DoubleClickFile(dialog, "master.wav");
    ASSERT_EQ(state.SelCount, 1);
    if (button) {
      QTest::mouseClick(testing::Child<QPushButton>(dialog, "cmdEsc"), Qt::LeftButton);
    } else {
      // Sent to the file list and not to the button, so the key has to find its way from there to
      // the dialog.
      QTest::keyClick(FileList(dialog), Qt::Key_Escape);
    }
    waitClosed();
    EXPECT_EQ(messageTexts(), QStringList{"No files selected for comparison!"});
    EXPECT_EQ(state.FileNames(1), "");
    EXPECT_EQ(state.FileNames(2), "");
    EXPECT_EQ(state.SelCount, 0);
    EXPECT_EQ(report(), QStringLiteral("report of before\n"));

    frmSel* next = open();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->windowTitle(), QStringLiteral("Select 1st WAVE file (master)"));
    next->close();
    waitClosed();
  }
}

TEST_F(SelectionDialogTest, CloseBoxAtTheSecondStepKeepsTheMaster) {
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  DoubleClickFile(dialog, "master.wav");
  dialog->close();  // what the close box sends
  waitClosed();
  EXPECT_TRUE(recorded.messages.empty());
  // Closing leaves the step and the master as they are, so the next dialog asks for the copy
  // straight away and the pair can still be completed.
  EXPECT_EQ(state.SelCount, 1);
  EXPECT_EQ(state.FileNames(1), master.toStdString());

  frmSel* next = open();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->windowTitle(), QStringLiteral("Select 2nd WAVE file (copy)"));
  EXPECT_EQ(state.FileNames(1), master.toStdString());
  DoubleClickFile(next, "copy.wav");
  waitClosed();
  EXPECT_EQ(WithoutTime(report()), ExpectedReport(master, copy));
}

TEST_F(SelectionDialogTest, OkWithNothingSelectedKeepsTheStep) {
  struct Case {
    bool masterChosen;
    const char* title;
  };
  const Case cases[] = {{false, "Select 1st WAVE file (master)"}, {true, "Select 2nd WAVE file (copy)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    recorded.messages.clear();
    // Each case starts from the first step and from before the first analysis. The second case
    // ends with a master chosen, and the check that the lists go back to the program's folder
    // depends on FirstOpen.
    state.SelCount = 0;
    state.FirstOpen = true;
    frmSel* dialog = open();
    ASSERT_NE(dialog, nullptr);
    NavigateTo(dialog, folder);
    if (c.masterChosen) {
      DoubleClickFile(dialog, "master.wav");
      // Choosing the master has put the lists back at the program's folder. They are moved away
      // again so that their return after OK can be seen.
      NavigateTo(dialog, folder);
    }
    // Either 0 or 1, by case; a press of OK without a file must not advance it.
    const std::int16_t step = state.SelCount;
    QTest::mouseClick(testing::Child<QPushButton>(dialog, "cmdDisp"), Qt::LeftButton);

    EXPECT_EQ(messageTexts(), QStringList{"No file selected!"});
    EXPECT_EQ(window->selectionDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.title));
    EXPECT_EQ(state.SelCount, step);
    EXPECT_EQ(state.FileNames(1), c.masterChosen ? master.toStdString() : "");
    // The load logic ran again: before the first analysis it puts the lists back.
    EXPECT_EQ(dialog->folderPath(), programFolder());
    dialog->close();
    waitClosed();
  }
}

TEST_F(SelectionDialogTest, TypingANameAndEnterTakeTheFileOnce) {
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  EXPECT_EQ(QApplication::focusWidget(), FileList(dialog));

  // The typed letters move the selection to the first name that begins with them, so "ma" finds
  // master.wav.
  QTest::keyClicks(QApplication::focusWidget(), "ma");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(state.SelCount, 1);
  EXPECT_EQ(state.FileNames(1), master.toStdString());
  // Return could reach both the list and the default OK button. Were it handled twice, the file
  // might be taken a second time as the copy, and the name here would not be empty.
  EXPECT_EQ(state.FileNames(2), "");
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select 2nd WAVE file (copy)"));

  ASSERT_EQ(QApplication::focusWidget(), FileList(dialog));
  QTest::keyClicks(QApplication::focusWidget(), "co");
  // The keypad's Enter is a different key code from Return and comes with its own modifier, so it
  // is tested separately.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  waitClosed();
  EXPECT_EQ(WithoutTime(report()), ExpectedReport(master, copy));
}

TEST_F(SelectionDialogTest, TabVisitsListsAndButtons) {
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  QStringList visited;
  // Six steps for five controls, so the last entry shows that the round closes at the file list,
  // where it began.
  for (int i = 0; i < 6; ++i) {
    visited << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (QStringList{"File1", "cmdDisp", "cmdEsc", "Dir1", "Drive1", "File1"}));
}

TEST_F(SelectionDialogTest, FolderListOpensFoldersAndTheProcessFollows) {
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(FileNamesShown(dialog), (QStringList{"copy.wav", "master.wav"}));
  // Its parents from the root down, itself, then its subfolders.
  EXPECT_EQ(testing::FoldersShown(dialog), FolderChain(folder) << folder + "/takes");

  DoubleClickFolder(dialog, folder + "/takes");
  // The folder "takes" has no subfolders, so the list ends with the folder itself.
  EXPECT_EQ(testing::FoldersShown(dialog), FolderChain(folder + "/takes"));
  EXPECT_EQ(dialog->folderPath(), folder + "/takes");
  EXPECT_EQ(dialog->fileListPath(), folder + "/takes");
  EXPECT_EQ(QDir::currentPath(), folder + "/takes");
  EXPECT_EQ(FileNamesShown(dialog), QStringList{"Take.WAV"});

  DoubleClickFolder(dialog, folder);
  EXPECT_EQ(QDir::currentPath(), folder);
  EXPECT_EQ(FileNamesShown(dialog), (QStringList{"copy.wav", "master.wav"}));

  DoubleClickFolder(dialog, folder + "/takes");
  DoubleClickFile(dialog, "Take.WAV");
  EXPECT_EQ(state.FileNames(1), (folder + "/takes/Take.WAV").toStdString());
  EXPECT_TRUE(recorded.messages.empty());
}

TEST_F(SelectionDialogTest, AFolderThatVanishedLeavesTheListsWhereTheyWere) {
  std::filesystem::create_directory(dir.path() / "gone");
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  // Removed only after the dialog has listed it, so the entry is still there to be double-clicked.
  std::filesystem::remove(dir.path() / "gone");

  DoubleClickFolder(dialog, folder + "/gone");
  EXPECT_EQ(messageTexts(), QStringList{"Folder cannot be read: " + folder + "/gone\nNo such file or directory"});
  EXPECT_EQ(dialog->folderPath(), folder);
  EXPECT_EQ(QDir::currentPath(), folder);
  EXPECT_EQ(FileNamesShown(dialog), (QStringList{"copy.wav", "master.wav"}));
  // The folder list highlights the folder it lists, not the one that was refused.
  QTreeWidgetItem* shown = testing::FolderItem(dialog, folder);
  EXPECT_EQ(FolderList(dialog)->currentItem(), shown);
  // Checked as well as the current item, because a tree keeps its selection apart from it and the
  // refused folder could otherwise stay highlighted.
  EXPECT_EQ(FolderList(dialog)->selectedItems(), QList<QTreeWidgetItem*>{shown});

  // Still usable.
  DoubleClickFile(dialog, "copy.wav");
  EXPECT_EQ(state.FileNames(1), copy.toStdString());
}

TEST_F(SelectionDialogTest, ChoosingAVolumeShowsItsRootAndTheListFollowsTheFolder) {
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  auto* drives = testing::Child<QComboBox>(dialog, "Drive1");
  const QString home = drives->currentText();
  // A volume mounted on the subfolder.
  const QString mounted = folder + "/takes";
  drives->addItem(mounted);
  // Adding an entry does not select it; changing the index is what the dialog reacts to, as when
  // the user picks a volume. The new entry is the last one, at count() - 1.
  drives->setCurrentIndex(drives->count() - 1);
  EXPECT_EQ(dialog->folderPath(), mounted);
  EXPECT_EQ(QDir::currentPath(), mounted);
  EXPECT_EQ(FileNamesShown(dialog), QStringList{"Take.WAV"});
  EXPECT_EQ(dialog->drive(), mounted);

  // Leaving it through the folder list: the drive list shows the volume now shown.
  DoubleClickFolder(dialog, folder);
  EXPECT_EQ(drives->currentText(), home);
  EXPECT_EQ(dialog->drive(), home);
  EXPECT_TRUE(recorded.messages.empty());
}

TEST_F(SelectionDialogTest, AVolumeThatIsNotReadyLeavesTheListsWhereTheyWere) {
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  auto* drives = testing::Child<QComboBox>(dialog, "Drive1");
  const QString before = drives->currentText();
  EXPECT_EQ(before, dialog->drive());
  drives->addItem("/velmaris-volume-not-mounted");
  // The path does not exist, so the choice must be refused after the box has already changed, and
  // the dialog has to set it back to the volume still shown.
  drives->setCurrentIndex(drives->count() - 1);

  EXPECT_EQ(messageTexts(),
            QStringList{"Drive not ready: /velmaris-volume-not-mounted\nNo such file or directory"});
  EXPECT_EQ(drives->currentText(), before);
  EXPECT_EQ(dialog->folderPath(), folder);
  EXPECT_EQ(QDir::currentPath(), folder);
  EXPECT_EQ(FileNamesShown(dialog), (QStringList{"copy.wav", "master.wav"}));
}

TEST_F(SelectionDialogTest, OpenWhileOpenOnlyBringsTheDialogBack) {
  frmSel* dialog = open();
  ASSERT_NE(dialog, nullptr);
  NavigateTo(dialog, folder);
  ClickFile(dialog, "copy.wav");
  // Moved off its centred place, so that centring it again would show. FirstOpen is still set too,
  // so a second run of the load logic would send the lists to the program's folder and lose the
  // selection.
  dialog->move(dialog->pos() + QPoint(40, 30));
  const QPoint moved = dialog->pos();

  Trigger(*window, "mnuFileOpen");
  EXPECT_EQ(window->selectionDialog(), dialog);
  // No load logic: not centred again, and the lists did not go back to the program's folder.
  EXPECT_EQ(dialog->pos(), moved);
  EXPECT_EQ(dialog->folderPath(), folder);
  EXPECT_EQ(FileList(dialog)->selectedItems().size(), 1);
}

TEST_F(SelectionDialogTest, LoadLogicCentresTheDialogOverTheMainWindow) {
  window->move(37, 21);
  WAIT_EXPECT_TRUE(window->frameGeometry().topLeft() == QPoint(37, 21));
  const auto expectCentred = [this](QWidget* dialog) {
    const QRect main = window->frameGeometry();
    const QRect own = dialog->frameGeometry();
    // The exact centre may fall between two pixels, so half a pixel either way is allowed. With
    // the main window at 37 and outer widths of 640 and 575, the centre is 69.5, and both 69 and
    // 70 pass.
    EXPECT_LE(std::abs(own.x() - (main.x() + (main.width() - own.width()) / 2.0)), 0.5) << own.x();
    EXPECT_LE(std::abs(own.y() - (main.y() + (main.height() - own.height()) / 2.0)), 0.5) << own.y();
  };
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  expectCentred(dialog);

  // Each run of the load logic centres it again over the main window where it now stands.
  window->move(301, 155);
  WAIT_EXPECT_TRUE(window->frameGeometry().topLeft() == QPoint(301, 155));
  // Taking the master runs the load logic again in the same open dialog, which must follow the
  // main window to its new place.
  DoubleClickFile(dialog, "master.wav");
  expectCentred(dialog);
}

TEST_F(SelectionDialogTest, HourglassForTheWholeAnalysisQuestionIncluded) {
  // A copy two frames longer: the analysis asks before it compares.
  auto longer = MasterFrames();
  // The two added frames are zero in both channels: four more samples, none of them non-zero,
  // hence "0 out of 4" in the report.
  longer.push_back({0, 0});
  longer.push_back({0, 0});
  WavBuilder().Frames(longer).WriteTo(dir.path() / "longer.wav");
  std::vector<std::pair<Qt::CursorShape, Qt::CursorShape>> pointers;
  // Called while the fake shows a message, the only moment at which the test can see the pointers
  // in the middle of the analysis.
  recorded.whileShown = [this, &pointers] {
    pointers.emplace_back(window->cursor().shape(), window->txtOut()->viewport()->cursor().shape());
  };
  setReport("report of before\n");

  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  DoubleClickFile(dialog, "master.wav");
  DoubleClickFile(dialog, "longer.wav");
  waitClosed();

  ASSERT_EQ(recorded.messages.size(), 1u);
  EXPECT_EQ(recorded.messages[0].title, QStringLiteral("Warning"));
  // One pair for the one message, with the hourglass over both the window and the box, so the
  // question did not bring the normal pointer back.
  EXPECT_EQ(pointers,
            (std::vector<std::pair<Qt::CursorShape, Qt::CursorShape>>{{Qt::WaitCursor, Qt::WaitCursor}}));
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  // Not compared with the arrow, because the viewport returns to its own text beam.
  EXPECT_NE(window->txtOut()->viewport()->cursor().shape(), Qt::WaitCursor);
  EXPECT_TRUE(report().startsWith(QStringLiteral("Filename1: \t\t") + master + "\n"));
  EXPECT_TRUE(report().contains(QStringLiteral("\nLonger files contains 0 out of 4 Non-Zero-Samples at end!\n")));
}

TEST_F(SelectionDialogTest, OpensAtItsFixedSizeWithEachControlInPlaceInTheDialogsFont) {
  frmSel* dialog = openInFolder();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->size(), QSize(568, 334));
  // Equal smallest and largest sizes are what keep the user from resizing the dialog.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  const Qt::WindowFlags flags = dialog->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // The main window stays usable while the dialog is open, so Open can be chosen again, as
  // OpenWhileOpenOnlyBringsTheDialogBack does.
  EXPECT_FALSE(dialog->isModal());
  EXPECT_FALSE(dialog->windowIcon().isNull());
  EXPECT_EQ(dialog->font().family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(dialog->font().pointSizeF(), 8.25);
  EXPECT_TRUE(dialog->font().bold());

  struct Place {
    const char* name;
    const char* className;
    QRect pixels;
    const char* text;
  };
  // clang-format off
  const Place places[] = {
      {"Dir1", "QTreeWidget", {8, 8, 225, 231}, ""},
      {"Drive1", "QComboBox", {8, 256, 225, 21}, ""},
      {"File1", "QListWidget", {248, 8, 305, 314}, ""},
      {"cmdDisp", "QPushButton", {8, 288, 97, 33}, "OK"},
      {"cmdEsc", "QPushButton", {144, 288, 89, 33}, "Cancel"},
  };
  // clang-format on
  for (const Place& p : places) {
    QWidget* control = testing::Child<QWidget>(dialog, p.name);
    ASSERT_NE(control, nullptr) << p.name;
    // The name comes from the object's real class, so a control replaced by a subclass with its
    // own meta-object would fail here even though it still casts.
    EXPECT_STREQ(control->metaObject()->className(), p.className) << p.name;
    EXPECT_EQ(control->geometry(), p.pixels) << p.name;
    EXPECT_EQ(control->font(), dialog->font()) << p.name;
    // Only the buttons have their text compared; for the other controls the empty text in the
    // table is just a filler.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), QString::fromLatin1(p.text)) << p.name;
    }
  }
  // As the default button, OK also answers the Return key when the focused control leaves that key
  // unused.
  EXPECT_TRUE(testing::Child<QPushButton>(dialog, "cmdDisp")->isDefault());
}

}  // namespace
}  // namespace velmaris
