#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace velmaris {

// The selection dialog's drive list: the volumes' root folders of this machine.
class DriveListBox : public QComboBox {
 public:
  explicit DriveListBox(QWidget* parent);

  QStringList volumes() const;
  // The entry that holds `path`; empty when none does.
  QString volumeOf(const QString& path) const;
  // Selects the volume that holds `path`, which raises the change; that volume, or empty (and the
  // list left alone) when none does.
  QString selectVolumeOf(const QString& path);
  // Shows the volume that holds `path` without raising the change; that volume, or empty (and
  // the list left alone) when none does.
  QString showVolumeOf(const QString& path);
  // The folder that choosing `drive`, an entry of the list, shows.
  QString folderOf(const QString& drive) const;
};

}  // namespace velmaris
