/*
 * Lists a folder's WAV files and holds back the current row that Qt would set by itself. showFiles
 * refills the list, startSearchAnew returns it to having no current row, and the focus and cursor
 * overrides keep that state meaningful until the user picks a file.
 */
#include "FileListBox.h"

#include <QDir>

namespace velmaris {

FileListBox::FileListBox(QWidget* parent) : FocusFramed(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileListBox::showFiles(const QString& path, const QStringList& wavFiles) {
  path_ = QDir::cleanPath(QDir::fromNativeSeparators(path));
  clear();
  addItems(wavFiles);
}

QString FileListBox::fileName() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? QString() : selected.front()->text();
}

void FileListBox::startSearchAnew() {
  // Searching for nothing matches the first row: no file stays current or selected after it.
  keyboardSearch(QString());
  clearSelection();
  setCurrentIndex(QModelIndex());
}

void FileListBox::focusInEvent(QFocusEvent* event) {
  const bool hadCurrent = currentIndex().isValid();
  QListWidget::focusInEvent(event);
  if (!hadCurrent && currentIndex().isValid()) {
    // NoUpdate removes the current mark without touching the selection. A row that was already
    // current before the focus came is kept.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
}

QModelIndex FileListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (!currentIndex().isValid() && count() > 0 &&
      (action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd)) {
    // Without a current row, upward moves and End go to the last row; an empty list has none and
    // is left to the base class.
    return model()->index(count() - 1, 0);
  }
  return QListWidget::moveCursor(action, modifiers);
}

}  // namespace velmaris
