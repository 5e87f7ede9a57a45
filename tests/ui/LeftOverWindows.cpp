/*
 * Ends each test by running the deferred deletions, reporting the top-level widgets that remain as
 * one failure, and then deleting them. The order matters: counting before the deletions ran would
 * blame windows that were already on their way out.
 */
#include "LeftOverWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace {

QString Describe(const QWidget* widget) {
  return QStringLiteral("%1 \"%2\" (%3, %4)")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), widget->windowTitle(),
           widget->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

}  // namespace

void LeftOverWindows::OnTestEnd(const ::testing::TestInfo& test) {
  // deleteLater() outside an event loop waits for this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList left;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowType() == Qt::Popup && widget->parentWidget()) continue;
    left << Describe(widget);
  }
  EXPECT_TRUE(left.isEmpty()) << test.test_suite_name() << "." << test.name()
                              << " left windows behind: " << left.join(QStringLiteral("; ")).toStdString();
  // The next test starts without them either way; deleting one may delete others with it.
  QList<QPointer<QWidget>> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) windows << widget;
  for (const QPointer<QWidget>& widget : windows) {
    // A pointer whose widget went with an earlier delete is null by now and is skipped. Popups
    // that have a parent are left for it to delete.
    if (widget && !(widget->windowType() == Qt::Popup && widget->parentWidget())) delete widget.data();
  }
}
