#pragma once

// Path and list helpers of the file selection dialog, free of widgets so they can be tested alone.

#include <QChar>
#include <QString>
#include <QStringList>

namespace velmaris {

// folder + one separator + name; no second separator where the folder already ends in one (a
// root folder such as "/" or "C:\").
QString JoinFolderFile(const QString& folder, const QString& name, QChar separator);
// The same with the platform's separator.
QString JoinFolderFile(const QString& folder, const QString& name);

// Sorts names as the lists show them: letter case ignored, ties broken by the exact text so the
// order never depends on the order read.
void SortByName(QStringList& names);

// The folders from the root down to `folder` itself, each as an absolute path with '/' (Qt's
// internal form): "/a/b" gives "/", "/a", "/a/b".
QStringList FolderChain(const QString& folder);

// What one folder holds for the two lists.
struct FolderListing {
  bool ok = false;
  QString problem;       // why the folder could not be read, when !ok
  QStringList folders;   // names of its subfolders, sorted
  QStringList wavFiles;  // names of its WAV files, sorted
};

// Reads a folder once for both lists, with the rule for WAV files and hidden names that
// velmaris-cli's folder mode uses too.
FolderListing ListFolder(const QString& folder);

// The first of `candidates` that can be read, with what it holds; where none can, the last one,
// unread. Empty candidates are skipped.
struct FolderRead {
  QString folder;
  FolderListing listing;
};
FolderRead FirstReadableFolder(const QStringList& candidates);

}  // namespace velmaris
