#include "frmMain.h"

#include <initializer_list>

#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

#include "KeepInSight.h"
#include "MainMenu.h"
#include "ProgramIcon.h"
#include "QtHost.h"
#include "Twips.h"
#include "WindowFont.h"
#include "WindowPlace.h"
#include "core/Host.h"
#include "frmAbout.h"
#include "frmSel.h"

namespace velmaris {
namespace {

twips::Size TwipsOf(QSizeF pixels) {
  return {pixels.width() * twips::kPerPixel, pixels.height() * twips::kPerPixel};
}

QSize PixelsOf(twips::Size size) { return {twips::ToPixels(size.width), twips::ToPixels(size.height)}; }

}  // namespace

frmMain::frmMain(AppState& state, UiSeams seams, QWidget* parent)
    : QMainWindow(parent), state_(state), seams_(std::move(seams)), host_(std::make_unique<QtHost>(*this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Velmaris - comparison of 2 WAV-files (sample by sample, 16 bit stereo only)"));
  setWindowIcon(ProgramIcon());

  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  QPalette white = client_->palette();
  white.setColor(QPalette::Window, Qt::white);
  client_->setPalette(white);
  client_->setAutoFillBackground(true);
  client_->setFont(WindowFont(9.75));
  client_->installEventFilter(this);
  setCentralWidget(client_);

  txtOut_ = new QPlainTextEdit(client_);
  txtOut_->setObjectName(QStringLiteral("txtOut"));
  txtOut_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtOut_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtOut_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtOut_->setFrameShape(QFrame::NoFrame);
  txtOut_->installEventFilter(this);

  BuildMainMenu(*this, *menuBar());
  keepInSight_ = new KeepInSight(*this);

  // Form_Load
  fitOuterGeometry();
  state_.FirstOpen = true;
}

frmMain::~frmMain() = default;

Host& frmMain::host() { return *host_; }

QtHost& frmMain::qtHost() { return *host_; }

QPlainTextEdit* frmMain::txtOut() const { return txtOut_; }

frmSel* frmMain::selectionDialog() const { return sel_; }

frmAbout* frmMain::aboutWindow() const { return about_; }

void frmMain::setBusy(bool busy) {
  busy_ = busy;
  if (busy) {
    setCursor(Qt::WaitCursor);
    txtOut_->viewport()->setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
    txtOut_->viewport()->setCursor(Qt::IBeamCursor);
  }
}

void frmMain::repaintNow() {
  // repaint() paints the widget alone, not its children: each visible part of this window is
  // painted in turn, the report box included.
  repaint();
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->window() == this && child->isVisible()) child->repaint();
  }
}

void frmMain::mnuFileOpen_Click() {
  state_.PrevFileNames(1) = state_.FileNames(1);
  state_.PrevFileNames(2) = state_.FileNames(2);
  if (!sel_) {
    sel_ = new frmSel(*this);
    sel_->setAttribute(Qt::WA_DeleteOnClose);
  }
  sel_->show();
  sel_->raise();
  sel_->activateWindow();
}

void frmMain::mnuClip_Click() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  // A clipboard owned by a hung program fails silently in Qt; nothing here can end the program.
  clipboard->clear();
  clipboard->setText(BoxText(*txtOut_));
}

void frmMain::mnuExit_Click() { seams_.quit(); }

void frmMain::mnuHelpCont_Click() {
  const QString file = seams_.helpFile ? seams_.helpFile() : QString();
  // Editors open a missing file as a new empty document, so a missing file counts as a failure.
  const bool started = !file.isEmpty() && QFileInfo(file).isFile() && seams_.launchHelp && seams_.launchHelp(file);
  if (!started) {
    seams_.showMessage(this, QStringLiteral("Notepad or Velmaris.txt not found"), QStringLiteral("Warning"),
                       MessageStyle::Information);
  }
}

void frmMain::mnuAbout_Click() {
  if (!about_) {
    about_ = new frmAbout(*this);
    about_->setAttribute(Qt::WA_DeleteOnClose);
  }
  about_->show();
  about_->raise();
  about_->activateWindow();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) {
    layoutBox();
  } else if (watched == txtOut_ && event->type() == QEvent::ShortcutOverride) {
    // The text box claims Ctrl+C and Ctrl+X for itself; the menu's shortcuts win here.
    if (IsMenuShortcut(*menuBar(), QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()))) {
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  refitForLateFrame();
  keepSmallestSize();
  layoutBox();
}

void frmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Qt learns the frame only once the window is shown: size and place again with it.
  fitOuterGeometry();
}

void frmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  refitForLateFrame();
}

void frmMain::refitForLateFrame() {
  // A window manager may report its frame only after the window is on screen; the first frame
  // it reports counts once, later changes (a new theme) leave the user's size and place alone.
  if (!shownOnce_ || lateFrameFitted_ || isMinimized() || isMaximized() || isFullScreen()) return;
  const QSizeF frame = frameExtent();
  if (frame == fittedFrame_ || frame.isNull()) return;
  lateFrameFitted_ = true;
  fitOuterGeometry();
}

void frmMain::closeEvent(QCloseEvent* event) {
  // An analysis holds the program; a close that slips in while it waits for a window is dropped.
  if (busy_) {
    event->ignore();
    return;
  }
  event->accept();
  seams_.quit();
}

QSizeF frmMain::frameExtent() const {
  const QMarginsF frame = WindowFrame(*this);
  return QSizeF(frame.left() + frame.right(), frame.top() + frame.bottom()).expandedTo(QSizeF(0, 0));
}

void frmMain::fitOuterGeometry() {
  const QSizeF frame = frameExtent();
  fittedFrame_ = frame;
  const twips::Size frameTwips = TwipsOf(frame);
  setMinimumSize(PixelsOf(twips::LessFrame(twips::kMainSmallest, frameTwips)));
  resize(PixelsOf(twips::LessFrame(twips::kMainOuter, frameTwips)));

  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) CentreOnScreen(*this, *screen);
}

void frmMain::keepSmallestSize() {
  // A minimized window has no usable size; it is never forced.
  if (isMinimized()) return;
  const QSizeF frame = frameExtent();
  const twips::Size outer = TwipsOf(QSizeF(size()) + frame);
  const twips::Size wanted = twips::AtLeast(outer, twips::kMainSmallest);
  if (wanted != outer) resize(PixelsOf(twips::LessFrame(wanted, TwipsOf(frame))));
}

void frmMain::layoutBox() {
  const int margin = twips::ToPixels(twips::kBoxMargin);
  const QSize box = PixelsOf(twips::Inside(TwipsOf(client_->size()), twips::kBoxMargin));
  txtOut_->setGeometry(margin, margin, box.width(), box.height());
}

}  // namespace velmaris
