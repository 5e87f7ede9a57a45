#include "SelPaths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QDir>

namespace velmaris {

namespace {

std::filesystem::path ToFsPath(const QString& path) {
#ifdef _WIN32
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

bool IsWavName(const QString& name) { return name.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive); }

void SortByName(QStringList& names) {
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
}

QStringList FolderChain(const QString& folder) {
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
    if (part.isEmpty()) continue;
    prefix = prefix.endsWith(QLatin1Char('/')) ? prefix + part : prefix + QLatin1Char('/') + part;
    chain << prefix;
  }
  return chain;
}

FolderListing ListFolder(const QString& folder) {
  FolderListing listing;
  std::error_code error;
  std::filesystem::directory_iterator it(ToFsPath(folder), error);
  if (error) {
    listing.problem = Reason(error);
    return listing;
  }
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const QString name = FromFsName(it->path().filename());
#ifndef _WIN32
    if (name.startsWith(QLatin1Char('.'))) continue;
#endif
    std::error_code entryError;
    // Both tests follow symbolic links, so a link to a folder or a WAV file counts as one.
    if (it->is_directory(entryError)) {
      listing.folders << name;
    } else if (it->is_regular_file(entryError) && IsWavName(name)) {
      listing.wavFiles << name;
    }
  }
  if (error) {
    listing.problem = Reason(error);
    listing.folders.clear();
    listing.wavFiles.clear();
    return listing;
  }
  SortByName(listing.folders);
  SortByName(listing.wavFiles);
  listing.ok = true;
  return listing;
}

}  // namespace velmaris
