#pragma once

// The drive list's entries. Windows has drives; Linux has mounted volumes, listed by the folders
// they are mounted on.

#include <string>

#include <QString>
#include <QStringList>

namespace velmaris {

// The root folders of the volumes a person would pick from, read from text in the format of
// /proc/self/mounts: block devices, network shares and user-space file systems. Kernel and
// memory file systems are left out; "/" always comes first, the rest sorted, each listed once.
QStringList VolumeRootsFromMounts(const std::string& mountsText);

// The drive list of this machine: the drives on Windows, the volumes above (those whose root is a
// folder) on Linux.
QStringList MachineVolumeRoots();

// The entry of `roots` that holds `folder`: the longest root that is a prefix of it by whole
// folder names; empty when none does.
QString VolumeOf(const QStringList& roots, const QString& folder);

}  // namespace velmaris
