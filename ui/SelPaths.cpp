/*
 * Prepares folder paths and folder contents for display in lists. Reading goes one way: a QString
 * path becomes a filesystem path, ListWavFolder reads the disk, and the names come back as
 * QStrings and are sorted. FirstReadableFolder repeats that read until one succeeds. Joining and
 * splitting paths is pure string work and does not touch the disk.
 */
#include "SelPaths.h"

#include <algorithm>
#include <filesystem>

#include <QDir>

#include "input/riff/WavFolder.h"

namespace velmaris {

namespace {

std::filesystem::path ToFsPath(const QString& path) {
#ifdef _WIN32
  // Wide characters, because a narrow string would pass through the ANSI code page and lose names
  // outside it.
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(path.toStdString());
#endif
}

QString FromFsName(const std::filesystem::path& name) {
#ifdef _WIN32
  return QString::fromStdWString(name.wstring());
#else
  return QString::fromStdString(name.string());
#endif
}

QString Reason(const std::error_code& error) { return QString::fromStdString(error.message()); }

}  // namespace

QString JoinFolderFile(const QString& folder, const QString& name, QChar separator) {
  if (folder.endsWith(separator)) return folder + name;
  return folder + separator + name;
}

QString JoinFolderFile(const QString& folder, const QString& name) {
  return JoinFolderFile(folder, name, QDir::separator());
}

void SortByName(QStringList& names) {
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // "A.wav" and "a.wav" tie when folded, so the exact comparison puts "A.wav" first.
    return folded != 0 ? folded < 0 : a < b;
  });
}

QStringList FolderChain(const QString& folder) {
  // Cleaning also drops a trailing separator, so "/a/b/" gives the same chain as "/a/b".
  const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  QStringList chain;
  QString prefix;
  const QStringList parts = clean.split(QLatin1Char('/'));
  for (int i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (i == 0) {
      // "" before the first '/' on Linux, "C:" on Windows.
      prefix = part + QLatin1Char('/');
      chain << prefix;
      continue;
    }
    // The root "/" splits into two empty parts; the second must not add an entry.
    if (part.isEmpty()) continue;
    prefix = prefix.endsWith(QLatin1Char('/')) ? prefix + part : prefix + QLatin1Char('/') + part;
    chain << prefix;
  }
  return chain;
}

FolderListing ListFolder(const QString& folder) {
  const WavFolderListing read = ListWavFolder(ToFsPath(folder));
  FolderListing listing;
  if (read.error) {
    // On failure both lists stay empty and ok stays false.
    listing.problem = Reason(read.error);
    return listing;
  }
  for (const auto& name : read.folders) listing.folders << FromFsName(name);
  for (const auto& name : read.wavFiles) listing.wavFiles << FromFsName(name);
  SortByName(listing.folders);
  SortByName(listing.wavFiles);
  listing.ok = true;
  return listing;
}

FolderRead FirstReadableFolder(const QStringList& candidates) {
  FolderRead read;
  for (const QString& candidate : candidates) {
    if (candidate.isEmpty()) continue;
    // Set before the read, so when every read fails the last non-empty candidate remains, with its
    // problem text.
    read.folder = candidate;
    read.listing = ListFolder(candidate);
    if (read.listing.ok) break;
  }
  return read;
}

}  // namespace velmaris
