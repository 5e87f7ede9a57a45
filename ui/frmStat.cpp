#include "frmStat.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "Twips.h"
#include "WindowFont.h"
#include "WindowPlace.h"
#include "X11Frame.h"

namespace velmaris {
namespace {

// Longest wait for the window system to show or move the window.
constexpr int kWaitBoundMs = 500;
constexpr int kPollMs = 2;

}  // namespace

frmStat::frmStat(QWidget* owner, std::function<void()> repaintOwner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      repaintOwner_(std::move(repaintOwner)) {
  setObjectName(QStringLiteral("frmStat"));
  setWindowTitle(QStringLiteral("    Status"));
  setFixedSize(twips::ToPixels(twips::kStatClient.width), twips::ToPixels(twips::kStatClient.height));
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);

  lblStat_ = new QLabel(QStringLiteral("0 %"), this);
  lblStat_->setObjectName(QStringLiteral("lblStat"));
  lblStat_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblStat_->setFont(WindowFont(9.75));
  lblStat_->setBackgroundRole(QPalette::Window);
  lblStat_->setForegroundRole(QPalette::WindowText);
  lblStat_->setAutoFillBackground(true);
  lblStat_->setGeometry(twips::ToPixels(twips::kStatLabelPlace.left), twips::ToPixels(twips::kStatLabelPlace.top),
                        twips::ToPixels(twips::kStatLabelSize.width),
                        twips::ToPixels(twips::kStatLabelSize.height));
}

void frmStat::showModeless() {
  const bool first = !placed_;
  const bool frameTold = first && centreOnScreen(true);
  // A window manager may have minimized it with the main window during the last comparison.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  KeepOutOfTaskBar(*this);
  show();
  QWindow* window = windowHandle();
  // A manager that did not answer (fluxbox) sets the frame when it frames the window, maybe after
  // showing it: centred again only with it.
  const bool frameComing = first && !frameTold && WindowManagerSetsFrames();
  waitFor([this, window, frameComing] {
    return (!window || window->isExposed()) && (!frameComing || FrameExtents(*this));
  });
  if (first && !frameTold) {
    // The frame became known only now: centre the outer size again. Nothing repaints the owner
    // while the comparison runs, so it is painted here over the image left where this window was.
    const QPoint shownAt = frameGeometry().topLeft();
    centreOnScreen(false);
    const QPoint target = pos();
    if (target != shownAt) {
      waitFor([this, target] { return frameGeometry().topLeft() == target; });
      if (repaintOwner_) repaintOwner_();
    }
  }
  placed_ = true;
}

void frmStat::setText(const QString& text) { lblStat_->setText(text); }

void frmStat::repaintNow() { lblStat_->repaint(); }

bool frmStat::event(QEvent* event) {
  // As soon as the native window exists, before the window manager first sees it mapped.
  if (event->type() == QEvent::WinIdChange && internalWinId()) AskForTitleAndBorderOnly(*this);
  return QWidget::event(event);
}

void frmStat::closeEvent(QCloseEvent* event) { event->ignore(); }

bool frmStat::centreOnScreen(bool askFrame) {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  return screen && CentreOnScreen(*this, *screen, askFrame);
}

void frmStat::waitFor(const std::function<bool()>& done) {
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(kPollMs);
  QTimer::singleShot(kWaitBoundMs, &loop, &QEventLoop::quit);
  // Input stays queued: the comparison that shows this window holds the program.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace velmaris
