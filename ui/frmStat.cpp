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

namespace velmaris {
namespace {

// Longest wait for the window system to expose a newly shown window.
constexpr int kExposeBoundMs = 500;

// Ends a local event loop as soon as the watched window is exposed.
class ExposeWatcher : public QObject {
 public:
  ExposeWatcher(QWindow* window, QEventLoop& loop) : window_(window), loop_(loop) {
    window_->installEventFilter(this);
  }
  ~ExposeWatcher() override { window_->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose) {
      // The window handles the event first; its exposure is known only afterwards.
      QTimer::singleShot(0, &loop_, [this] {
        if (window_->isExposed()) loop_.quit();
      });
    }
    return false;
  }

 private:
  QWindow* window_;
  QEventLoop& loop_;
};

}  // namespace

frmStat::frmStat(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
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
                        twips::ToPixels(twips::kStatLabelSize.width), twips::ToPixels(twips::kStatLabelSize.height));
}

void frmStat::showModeless() {
  const bool first = !placed_;
  if (first) centreOnScreen();
  show();
  waitUntilExposed();
  // The frame is known only once the window is on screen: centre the outer size again.
  if (first) centreOnScreen();
  placed_ = true;
}

void frmStat::setText(const QString& text) { lblStat_->setText(text); }

void frmStat::repaintNow() {
  lblStat_->repaint();
}

void frmStat::closeEvent(QCloseEvent* event) { event->ignore(); }

void frmStat::centreOnScreen() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) CentreOnScreen(*this, *screen);
}

void frmStat::waitUntilExposed() {
  QWindow* window = windowHandle();
  if (!window || window->isExposed()) return;
  QEventLoop loop;
  ExposeWatcher watcher(window, loop);
  QTimer::singleShot(kExposeBoundMs, &loop, &QEventLoop::quit);
  // Input stays queued: the comparison that shows this window holds the program.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace velmaris
