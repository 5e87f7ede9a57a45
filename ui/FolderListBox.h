#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "FocusFrame.h"

class QKeyEvent;
class QPainter;

namespace velmaris {

// The selection dialog's folder list: the folders from the root down to the one it shows,
// indented under each other without expand arrows, then that folder's subfolders. Every folder
// shown is open, and only a double-click or Enter opens another.
class FolderListBox : public FocusFramed<QTreeWidget> {
 public:
  explicit FolderListBox(QWidget* parent);

  // Called with the folder, in Qt's '/' form, that a double-click or Enter opens.
  std::function<void(const QString&)> open;

  // The folder shown, in Qt's '/' form.
  const QString& path() const { return path_; }
  void showFolder(const QString& path, const QStringList& subfolders);
  // Highlights the entry of the folder shown.
  void highlightShownFolder();

 protected:
  void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
  // Enter stops here, so that it does not press OK as well.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openItem(QTreeWidgetItem* item);
  // Narrows the indentation as far as the open folder's name, `depth` levels down, needs to be
  // read whole, but never below the least that keeps the levels apart.
  void fitIndentation(int depth, const QString& openName);

  QString path_;
};

}  // namespace velmaris
