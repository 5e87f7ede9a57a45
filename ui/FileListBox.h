#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

#include "FocusFrame.h"

namespace velmaris {

// The selection dialog's file list. It has no current file until the user picks one: Qt's views
// make the first row current when they get the focus, and typing a name would then search on from
// the second row, and the first Up would land on the first row instead of the last.
class FileListBox : public FocusFramed<QListWidget> {
 public:
  explicit FileListBox(QWidget* parent);

  // The folder listed, in Qt's '/' form.
  const QString& path() const { return path_; }
  void showFiles(const QString& path, const QStringList& wavFiles);
  // The name of the selected file, without folder; empty when none is selected.
  QString fileName() const;
  // No file current or selected, and typing a name starts a new search.
  void startSearchAnew();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  QString path_;
};

}  // namespace velmaris
