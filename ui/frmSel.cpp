/*
 * Lets the user pick two WAVE files one after the other and then starts their comparison. The step
 * lives in the shared AppState, not in the dialog: SelCount counts the files taken, and Form_Load
 * sets the title and lists from it before either pick. A folder choice runs through setFolderPath,
 * which reads the folder first and then updates folder list, drive list, file list and the
 * process's current folder in that order. A drive choice joins the same path through driveChosen
 * and Drive1_Change. The second pick closes the dialog before the analysis runs, and deletion
 * waits until the handler is done.
 */
#include "frmSel.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>

#include "DriveListBox.h"
#include "FileListBox.h"
#include "FolderListBox.h"
#include "KeepInSight.h"
#include "ProgramIcon.h"
#include "QtHost.h"
#include "SelPaths.h"
#include "Twips.h"
#include "WindowFont.h"
#include "WindowPlace.h"
#include "core/Host.h"
#include "frmMain.h"
#include "run/modAnalysis.h"

namespace velmaris {
namespace {

const char* const kTitleMaster = "Select 1st WAVE file (master)";
const char* const kTitleCopy = "Select 2nd WAVE file (copy)";

// The hourglass stays up however the analysis ends.
class BusyPointer {
 public:
  explicit BusyPointer(frmMain& main) : main_(main) { main_.setBusy(true); }
  ~BusyPointer() { main_.setBusy(false); }
  // A copy would bring back the arrow at its own end, while the analysis still runs under the
  // first object.
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  frmMain& main_;
};

}  // namespace

frmSel::frmSel(frmMain& main) : QDialog(&main), main_(main) {
  setObjectName(QStringLiteral("frmSel"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(QStringLiteral("Select WAV-file"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont(8.25, true));
  setFixedSize(twips::ToPixels(8520), twips::ToPixels(5010));
  setModal(false);
  buildControls();

  // A new dialog's lists start at the process's current folder, or where it can read.
  const FolderRead start =
      FirstReadableFolder({QDir::currentPath(), QCoreApplication::applicationDirPath(), QDir::rootPath()});
  // Filled directly rather than through setFolderPath, because the folder has already been read
  // and a fallback to another one should raise no message.
  Dir1->showFolder(start.folder, start.listing.folders);
  File1->showFiles(Dir1->path(), start.listing.wavFiles);
  followVolume(Dir1->path());
  // After a fallback the process moves along, so that its current folder and the lists agree.
  if (QDir::currentPath() != Dir1->path()) QDir::setCurrent(Dir1->path());

  Form_Load();
}

QString frmSel::folderPath() const { return QDir::toNativeSeparators(Dir1->path()); }

QString frmSel::fileListPath() const { return QDir::toNativeSeparators(File1->path()); }

void frmSel::buildControls() {
  Dir1 = new FolderListBox(this);
  Dir1->setObjectName(QStringLiteral("Dir1"));
  Dir1->setGeometry(TwipsRect(120, 120, 3375, 3465));
  Dir1->open = [this](const QString& folder) { setFolderPath(folder); };

  Drive1 = new DriveListBox(this);
  Drive1->setObjectName(QStringLiteral("Drive1"));
  Drive1->setGeometry(TwipsRect(120, 3840, 3375, 315));
  connect(Drive1, &QComboBox::currentIndexChanged, this, &frmSel::driveChosen);

  File1 = new FileListBox(this);
  File1->setObjectName(QStringLiteral("File1"));
  File1->setGeometry(TwipsRect(3720, 120, 4575, 4710));
  // Only the double-click, not `activated`: Enter reaches the OK button, and a file must not be
  // taken twice.
  connect(File1, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });

  cmdDisp = new QPushButton(QStringLiteral("OK"), this);
  cmdDisp->setObjectName(QStringLiteral("cmdDisp"));
  cmdDisp->setGeometry(TwipsRect(120, 4320, 1455, 495));
  cmdDisp->setDefault(true);
  connect(cmdDisp, &QPushButton::clicked, this, &frmSel::cmdDisp_Click);

  cmdEsc = new QPushButton(QStringLiteral("Cancel"), this);
  cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
  cmdEsc->setGeometry(TwipsRect(2160, 4320, 1335, 495));
  connect(cmdEsc, &QPushButton::clicked, this, &frmSel::cmdEsc_Click);

  // Tab then goes from the files to OK, Cancel, folders and drives. By order of creation it would
  // start at the folder list.
  setTabOrder(File1, cmdDisp);
  setTabOrder(cmdDisp, cmdEsc);
  setTabOrder(cmdEsc, Dir1);
  setTabOrder(Dir1, Drive1);
}

void frmSel::keyPressEvent(QKeyEvent* event) {
  // Esc is Cancel; the close box, which QDialog also turns into a reject, runs no handler.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    cmdEsc->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmSel::Form_Load() {
  CentreOverMainWindow(*this, main_);
  AppState& state = main_.state();
  // StartAnalysis clears FirstOpen for a changed pair. While it is still set, a pass through here
  // returns to the program's folder, also between the master and the copy.
  if (state.FirstOpen) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The drive goes first: changing it moves the folder list to the drive's own folder, which the
    // next call then replaces with the exact one.
    setDrive(programFolder);
    setFolderPath(programFolder);
    // The current drive came along with the folder: Qt sets both at once.
  }
  if (state.SelCount == 0) {
    state.FileNames(1).clear();
    state.FileNames(2).clear();
    setWindowTitle(QString::fromLatin1(kTitleMaster));
  } else {
    setWindowTitle(QString::fromLatin1(kTitleCopy));
  }
  // Typing a name then selects that file, and Enter takes it; a new step starts a new search.
  File1->startSearchAnew();
  File1->setFocus();
}

void frmSel::Drive1_Change() {
  const QString target = Drive1->folderOf(drive_);
  const FolderListing listing = ListFolder(target);
  if (!listing.ok) {
    // The message must come before followVolume, which sets drive_ back to the volume of the
    // folder still shown; afterwards the text would name the wrong drive.
    info(QStringLiteral("Drive not ready: %1\n%2").arg(drive_, listing.problem));
    followVolume(Dir1->path());
    return;
  }
  setFolderPath(target, listing);
}

void frmSel::Dir1_Change(const FolderListing& listing) {
  File1->showFiles(Dir1->path(), listing.wavFiles);
  // The current folder outlives the dialog, so the next one opens where this one was left.
  QDir::setCurrent(Dir1->path());
}

void frmSel::File1_DblClick() {
  AppState& state = main_.state();
  // Counted up before the name is stored, because the slots start at 1: the first pick turns 0
  // into 1 and fills slot 1, the second fills slot 2 and starts the analysis.
  state.SelCount = static_cast<std::int16_t>(state.SelCount + 1);
  const QString fullPath = JoinFolderFile(QDir::toNativeSeparators(File1->path()), File1->fileName());
  state.FileNames(state.SelCount) = fullPath.toStdString();
  if (state.SelCount == 2) {
    StartAnalysis();
    return;
  }
  File1->clearSelection();
  File1->setCurrentRow(-1);
  Form_Load();
}

void frmSel::cmdDisp_Click() {
  AppState& state = main_.state();
  const QString name = File1->fileName();
  // Holds the bare name only briefly: File1_DblClick counts up to this same slot and overwrites it
  // with the full path. With nothing selected the slot ends up empty and SelCount stays, so the
  // user remains at the same step.
  state.FileNames(state.SelCount + 1) = name.toStdString();
  if (name.isEmpty()) {
    info(QStringLiteral("No file selected!"));
    Form_Load();
    return;
  }
  File1_DblClick();
}

void frmSel::cmdEsc_Click() {
  frmMain& main = main_;
  AppState& state = main.state();
  state.FileNames(1).clear();
  state.FileNames(2).clear();
  state.SelCount = 0;
  const bool destroy = closeKeepingAlive();
  // The main window is the parent here, since the dialog is already closed.
  main.seams().showMessage(&main, QStringLiteral("No files selected for comparison!"), QStringLiteral("Info"),
                           MessageStyle::Information);
  if (destroy) deleteLater();
}

void frmSel::StartAnalysis() {
  frmMain& main = main_;
  AppState& state = main.state();
  const bool destroy = closeKeepingAlive();
  // Compares the paths as text and by position, so the same two files picked in reverse order
  // count as a new pair.
  const bool changed =
      state.FileNames(1) != state.PrevFileNames(1) || state.FileNames(2) != state.PrevFileNames(2);
  if (changed) {
    state.FirstOpen = false;
    // Lives to the end of this block, so the hourglass also covers the repaint and afterRun.
    BusyPointer busy(main);
    SetBoxText(*main.txtOut(), QString());
    AnalyseFiles(state, main.host());
    main.repaintNow();
    main.keepInSight().afterRun();
  } else {
    main.seams().showMessage(&main, QStringLiteral("No new files selected!"), QStringLiteral("Info"),
                             MessageStyle::Information);
  }
  // Reset on both branches, so the next dialog asks for the master again.
  state.SelCount = 0;
  if (destroy) deleteLater();
}

bool frmSel::closeKeepingAlive() {
  // Repaints during the analysis may let Qt run deferred deletions; the dialog and the list
  // whose event is still being handled must outlive this handler, so deletion waits for its end.
  const bool destroy = testAttribute(Qt::WA_DeleteOnClose);
  // Must be off before close(), which would otherwise schedule the deletion itself. The old value
  // is returned because the attribute no longer tells it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  close();
  return destroy;
}

bool frmSel::setDrive(const QString& path) {
  const QString root = Drive1->selectVolumeOf(path);
  // Selecting another volume runs driveChosen before the call returns. If that drive could not be
  // read, drive_ is back at the old root and the comparison gives false.
  return !root.isEmpty() && drive_ == root;
}

bool frmSel::setFolderPath(const QString& path) {
  const FolderListing listing = ListFolder(path);
  if (!listing.ok) {
    info(QStringLiteral("Folder cannot be read: %1\n%2").arg(QDir::toNativeSeparators(path), listing.problem));
    // The click or key that chose the folder highlighted it; the list still shows the one before.
    Dir1->highlightShownFolder();
    return false;
  }
  setFolderPath(path, listing);
  return true;
}

void frmSel::setFolderPath(const QString& path, const FolderListing& listing) {
  // Comes first, because the two calls below take the new path from Dir1.
  Dir1->showFolder(path, listing.folders);
  followVolume(Dir1->path());
  Dir1_Change(listing);
}

void frmSel::followVolume(const QString& path) {
  const QString root = Drive1->showVolumeOf(QDir::toNativeSeparators(path));
  // Without a matching volume drive_ keeps its last root.
  if (!root.isEmpty()) drive_ = root;
}

void frmSel::driveChosen(int index) {
  const QString root = Drive1->itemText(index);
  // An index of -1 means no entry is current. A root equal to drive_ is already shown, and going
  // on would throw the user out of the present folder.
  if (index < 0 || root == drive_) return;
  // Set before the handler, which reads the new root from drive_.
  drive_ = root;
  Drive1_Change();
}

void frmSel::info(const QString& text) {
  main_.seams().showMessage(this, text, QStringLiteral("Info"), MessageStyle::Information);
}

}  // namespace velmaris
