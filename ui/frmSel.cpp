#include "frmSel.h"

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include "FocusFrame.h"
#include "KeepInSight.h"
#include "ProgramIcon.h"
#include "QtHost.h"
#include "SelPaths.h"
#include "Twips.h"
#include "Volumes.h"
#include "WindowFont.h"
#include "WindowPlace.h"
#include "core/Host.h"
#include "frmMain.h"
#include "report/modAnalysis.h"

namespace velmaris {
namespace {

const char* const kTitleMaster = "Select 1st WAVE file (master)";
const char* const kTitleCopy = "Select 2nd WAVE file (copy)";
constexpr int kPathRole = Qt::UserRole;
// A level of the folder list, where the names leave room for it.
constexpr int kFolderIndentTwips = 180;

bool IsEnter(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// The folder list draws its folders indented under each other, without expand arrows: every
// folder shown is open, and only a double-click or Enter opens another. Enter stops here, so that
// it does not press OK as well.
class FolderTree : public FocusFramed<QTreeWidget> {
 public:
  using FocusFramed::FocusFramed;
  std::function<void(QTreeWidgetItem*)> open;

 protected:
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

  void keyPressEvent(QKeyEvent* event) override {
    if (IsEnter(*event)) {
      event->accept();
      if (currentItem() && open) open(currentItem());
      return;
    }
    QTreeWidget::keyPressEvent(event);
  }
};

// The file list has no current file until the user picks one. Qt's views make the first row
// current when they get the focus; typing a name would then search on from the second row, and
// the first Up would land on the first row instead of the last.
class FileListBox : public FocusFramed<QListWidget> {
 public:
  using FocusFramed::FocusFramed;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    const bool hadCurrent = currentIndex().isValid();
    QListWidget::focusInEvent(event);
    if (!hadCurrent && currentIndex().isValid()) {
      selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
  }

  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    if (!currentIndex().isValid() && count() > 0 &&
        (action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd)) {
      return model()->index(count() - 1, 0);
    }
    return QListWidget::moveCursor(action, modifiers);
  }
};

// The hourglass stays up however the analysis ends.
class BusyPointer {
 public:
  explicit BusyPointer(frmMain& main) : main_(main) { main_.setBusy(true); }
  ~BusyPointer() { main_.setBusy(false); }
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
  {
    const QSignalBlocker blocker(Drive1);
    Drive1->addItems(MachineVolumeRoots());
  }
  QString start;
  FolderListing listing;
  for (const QString& candidate :
       {QDir::currentPath(), QCoreApplication::applicationDirPath(), QDir::rootPath()}) {
    if (candidate.isEmpty()) continue;
    start = candidate;
    listing = ListFolder(candidate);
    if (listing.ok) break;
  }
  showFolder(start, listing.folders);
  showFiles(dirPath_, listing.wavFiles);
  followVolume(dirPath_);
  if (QDir::currentPath() != dirPath_) QDir::setCurrent(dirPath_);

  Form_Load();
}

QString frmSel::folderPath() const { return QDir::toNativeSeparators(dirPath_); }

QString frmSel::fileListPath() const { return QDir::toNativeSeparators(filePath_); }

void frmSel::buildControls() {
  auto* folders = new FolderTree(this);
  Dir1 = folders;
  Dir1->setObjectName(QStringLiteral("Dir1"));
  Dir1->setGeometry(TwipsRect(120, 120, 3375, 3465));
  Dir1->setHeaderHidden(true);
  Dir1->setRootIsDecorated(false);
  Dir1->setItemsExpandable(false);
  Dir1->setExpandsOnDoubleClick(false);
  Dir1->setIndentation(twips::ToPixels(kFolderIndentTwips));
  Dir1->setSelectionMode(QAbstractItemView::SingleSelection);
  // A name too long even without indentation keeps its start and its end; the tooltip has it all.
  Dir1->setTextElideMode(Qt::ElideMiddle);
  // Not `activated`: on some platform themes a single click activates.
  folders->open = [this](QTreeWidgetItem* item) { openFolder(item); };
  connect(Dir1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openFolder(item); });

  Drive1 = new QComboBox(this);
  Drive1->setObjectName(QStringLiteral("Drive1"));
  Drive1->setGeometry(TwipsRect(120, 3840, 3375, 315));
  connect(Drive1, &QComboBox::currentIndexChanged, this, &frmSel::driveChosen);

  File1 = new FileListBox(this);
  File1->setObjectName(QStringLiteral("File1"));
  File1->setGeometry(TwipsRect(3720, 120, 4575, 4710));
  File1->setSelectionMode(QAbstractItemView::SingleSelection);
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
  if (state.FirstOpen) {
    const QString programFolder = QCoreApplication::applicationDirPath();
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
  // Searching for nothing matches the first row: no file stays current or selected after it.
  File1->keyboardSearch(QString());
  File1->clearSelection();
  File1->setCurrentIndex(QModelIndex());
  File1->setFocus();
}

void frmSel::Drive1_Change() {
#ifdef _WIN32
  // "D:" stands for that drive's current folder.
  const QString target = QFileInfo(drive_.left(2)).absoluteFilePath();
#else
  // A volume has no current folder of its own: the process's one where it lies on the volume,
  // else the volume's root.
  const QString current = QDir::currentPath();
  const QString target = VolumeOf(volumes(), current) == drive_ ? current : QDir::fromNativeSeparators(drive_);
#endif
  const FolderListing listing = ListFolder(target);
  if (!listing.ok) {
    info(QStringLiteral("Drive not ready: %1\n%2").arg(drive_, listing.problem));
    followVolume(dirPath_);
    return;
  }
  setFolderPath(target, listing);
}

void frmSel::Dir1_Change(const FolderListing& listing) {
  showFiles(dirPath_, listing.wavFiles);
  QDir::setCurrent(dirPath_);
}

void frmSel::File1_DblClick() {
  AppState& state = main_.state();
  state.SelCount = static_cast<std::int16_t>(state.SelCount + 1);
  const QString fullPath = JoinFolderFile(QDir::toNativeSeparators(filePath_), fileName());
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
  const QString name = fileName();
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
  main.seams().showMessage(&main, QStringLiteral("No files selected for comparison!"), QStringLiteral("Info"),
                           MessageStyle::Information);
  if (destroy) deleteLater();
}

void frmSel::StartAnalysis() {
  frmMain& main = main_;
  AppState& state = main.state();
  const bool destroy = closeKeepingAlive();
  const bool changed =
      state.FileNames(1) != state.PrevFileNames(1) || state.FileNames(2) != state.PrevFileNames(2);
  if (changed) {
    state.FirstOpen = false;
    BusyPointer busy(main);
    SetBoxText(*main.txtOut(), QString());
    AnalyseFiles(state, main.host());
    main.repaintNow();
    main.keepInSight().afterRun();
  } else {
    main.seams().showMessage(&main, QStringLiteral("No new files selected!"), QStringLiteral("Info"),
                             MessageStyle::Information);
  }
  state.SelCount = 0;
  if (destroy) deleteLater();
}

bool frmSel::closeKeepingAlive() {
  // Repaints during the analysis may let Qt run deferred deletions; the dialog and the list
  // whose event is still being handled must outlive this handler, so deletion waits for its end.
  const bool destroy = testAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_DeleteOnClose, false);
  close();
  return destroy;
}

bool frmSel::setDrive(const QString& path) {
  const QString root = VolumeOf(volumes(), path);
  // A folder on no listed volume (a network path on Windows) leaves the drive list alone.
  if (root.isEmpty()) return false;
  const int index = Drive1->findText(root);
  if (index < 0) return false;
  Drive1->setCurrentIndex(index);
  return drive_ == root;
}

void frmSel::openFolder(QTreeWidgetItem* item) {
  if (item) setFolderPath(item->data(0, kPathRole).toString());
}

bool frmSel::setFolderPath(const QString& path) {
  const FolderListing listing = ListFolder(path);
  if (!listing.ok) {
    info(QStringLiteral("Folder cannot be read: %1\n%2").arg(QDir::toNativeSeparators(path), listing.problem));
    // The click or key that chose the folder highlighted it; the list still shows the one before.
    highlightShownFolder();
    return false;
  }
  setFolderPath(path, listing);
  return true;
}

void frmSel::setFolderPath(const QString& path, const FolderListing& listing) {
  showFolder(path, listing.folders);
  followVolume(dirPath_);
  Dir1_Change(listing);
}

void frmSel::showFiles(const QString& path, const QStringList& wavFiles) {
  filePath_ = QDir::cleanPath(QDir::fromNativeSeparators(path));
  File1->clear();
  File1->addItems(wavFiles);
}

void frmSel::showFolder(const QString& path, const QStringList& subfolders) {
  const QStringList chain = FolderChain(QFileInfo(path).absoluteFilePath());
  dirPath_ = chain.last();
  Dir1->clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QTreeWidgetItem* parent = nullptr;
  for (const QString& folder : chain) {
    const QString label = parent ? QFileInfo(folder).fileName() : QDir::toNativeSeparators(folder);
    auto* item =
        parent ? new QTreeWidgetItem(parent, QStringList{label}) : new QTreeWidgetItem(Dir1, QStringList{label});
    item->setIcon(0, open);
    item->setData(0, kPathRole, folder);
    item->setToolTip(0, QDir::toNativeSeparators(folder));
    parent = item;
  }
  for (const QString& name : subfolders) {
    auto* item = new QTreeWidgetItem(parent, QStringList{name});
    const QString folder = JoinFolderFile(dirPath_, name, QLatin1Char('/'));
    item->setIcon(0, closed);
    item->setData(0, kPathRole, folder);
    item->setToolTip(0, QDir::toNativeSeparators(folder));
  }
  fitIndentation(static_cast<int>(chain.size()) - 1, parent ? parent->text(0) : QString());
  Dir1->expandAll();
  highlightShownFolder();
}

void frmSel::fitIndentation(int depth, const QString& openName) {
  // The indentation gives way before the open folder's name does.
  const int full = twips::ToPixels(kFolderIndentTwips);
  const QStyle* look = Dir1->style();
  const int margin = look->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Dir1) + 1;
  const int room = Dir1->width() - 2 * Dir1->frameWidth() -
                   look->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Dir1) -
                   look->pixelMetric(QStyle::PM_SmallIconSize, nullptr, Dir1) - 4 * margin;
  const int spare = room - Dir1->fontMetrics().horizontalAdvance(openName);
  Dir1->setIndentation(depth > 0 ? std::clamp(spare / depth, 0, full) : full);
}

void frmSel::highlightShownFolder() {
  for (QTreeWidgetItemIterator it(Dir1); *it; ++it) {
    if ((*it)->data(0, kPathRole).toString() == dirPath_) {
      Dir1->setCurrentItem(*it);
      Dir1->scrollToItem(*it);
      return;
    }
  }
}

void frmSel::followVolume(const QString& path) {
  const QString root = VolumeOf(volumes(), QDir::toNativeSeparators(path));
  if (root.isEmpty()) return;
  const QSignalBlocker blocker(Drive1);
  Drive1->setCurrentIndex(Drive1->findText(root));
  drive_ = root;
}

void frmSel::driveChosen(int index) {
  const QString root = Drive1->itemText(index);
  if (index < 0 || root == drive_) return;
  drive_ = root;
  Drive1_Change();
}

QStringList frmSel::volumes() const {
  QStringList roots;
  for (int i = 0; i < Drive1->count(); ++i) roots << Drive1->itemText(i);
  return roots;
}

QString frmSel::fileName() const {
  const QList<QListWidgetItem*> selected = File1->selectedItems();
  return selected.isEmpty() ? QString() : selected.front()->text();
}

void frmSel::info(const QString& text) {
  main_.seams().showMessage(this, text, QStringLiteral("Info"), MessageStyle::Information);
}

}  // namespace velmaris
