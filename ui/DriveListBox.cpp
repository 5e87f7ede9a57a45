#include "DriveListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include "Volumes.h"

namespace velmaris {

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) { addItems(MachineVolumeRoots()); }

QStringList DriveListBox::volumes() const {
  QStringList roots;
  for (int i = 0; i < count(); ++i) roots << itemText(i);
  return roots;
}

QString DriveListBox::volumeOf(const QString& path) const { return VolumeOf(volumes(), path); }

QString DriveListBox::selectVolumeOf(const QString& path) {
  // A folder on no listed volume (a network path on Windows) leaves the drive list alone.
  const QString root = volumeOf(path);
  const int index = root.isEmpty() ? -1 : findText(root);
  if (index < 0) return QString();
  setCurrentIndex(index);
  return root;
}

QString DriveListBox::showVolumeOf(const QString& path) {
  const QString root = volumeOf(path);
  if (root.isEmpty()) return root;
  const QSignalBlocker blocker(this);
  setCurrentIndex(findText(root));
  return root;
}

QString DriveListBox::folderOf(const QString& drive) const {
#ifdef _WIN32
  // "D:" stands for that drive's current folder.
  return QFileInfo(drive.left(2)).absoluteFilePath();
#else
  // A volume has no current folder of its own: the process's one where it lies on the volume,
  // else the volume's root.
  const QString current = QDir::currentPath();
  return volumeOf(current) == drive ? current : QDir::fromNativeSeparators(drive);
#endif
}

}  // namespace velmaris
