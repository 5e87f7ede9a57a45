/*
 * Finds the volumes to offer as drives and tells which of them holds a folder. On Linux the mount
 * table is filtered by device and type, its paths are unescaped, and entries that are not folders
 * are dropped; Windows takes Qt's drive list as it is. VolumeOf works on whatever list it is given
 * and touches no disk.
 */
#include "Volumes.h"

#include <sstream>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace velmaris {

namespace {

// /proc/self/mounts writes blank, tab, newline and backslash in a path as octal escapes.
QString DecodeMountField(const std::string& field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    // A backslash without three octal digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
        isOctal(field[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Bytes are collected first and read as UTF-8
      // only at the end, so escaped and plain bytes can mix.
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return QString::fromStdString(decoded);
}

bool IsUserVolume(const std::string& device, const std::string& type) {
  if (!device.empty() && device[0] == '/') return true;    // block device, or //server/share
  if (device.find(':') != std::string::npos) return true;  // host:/export
  // rfind at position 0 tests the start only: "fuse.sshfs" passes, "fusectl" does not.
  return type.rfind("fuse.", 0) == 0 || type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3";
}

}  // namespace

QStringList VolumeRootsFromMounts(const std::string& mountsText) {
  QStringList roots;
  std::istringstream lines(mountsText);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type)) continue;
    if (!IsUserVolume(device, type)) continue;
    const QString root = DecodeMountField(mountPoint);
    // "/" is held back here because it is put in front below, even when its own mount was filtered
    // out, as with an overlay root.
    if (root != QStringLiteral("/") && !roots.contains(root)) roots << root;
  }
  roots.sort();
  roots.prepend(QStringLiteral("/"));
  return roots;
}

QStringList MachineVolumeRoots() {
#ifdef _WIN32
  QStringList roots;
  for (const QFileInfo& drive : QDir::drives()) roots << QDir::toNativeSeparators(drive.absolutePath());
  return roots;
#else
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  QStringList found;
  if (mounts.open(QIODevice::ReadOnly)) {
    found = VolumeRootsFromMounts(mounts.readAll().toStdString());
  } else {
    // Without the mount table Qt's list serves instead, and it does not pass through IsUserVolume.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) found << volume.rootPath();
    found.removeDuplicates();
    found.sort();
  }
  QStringList roots;
  for (const QString& root : found) {
    // Bind mounts of single files show up in the mount table too.
    if (root == QStringLiteral("/") || QFileInfo(root).isDir()) roots << root;
  }
  return roots;
#endif
}

QString VolumeOf(const QStringList& roots, const QString& folder) {
  const QString path = QDir::fromNativeSeparators(folder);
  QString best;
  for (const QString& root : roots) {
    QString prefix = QDir::fromNativeSeparators(root);
    // The closing '/' keeps "/mnt/usb" from claiming "/mnt/usb2".
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
#ifdef _WIN32
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The second test accepts the root itself, given without its closing '/'.
    const bool holds = path.startsWith(prefix, cs) || (path + QLatin1Char('/')).compare(prefix, cs) == 0;
    // The longest match wins: for "/home/x", "/home" beats "/". The entry is returned as spelled
    // in the list.
    if (holds && QDir::fromNativeSeparators(root).size() > QDir::fromNativeSeparators(best).size()) best = root;
  }
  return best;
}

}  // namespace velmaris
