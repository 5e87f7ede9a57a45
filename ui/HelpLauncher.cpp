/*
 * Finds the help text near the program and opens it in a separate process. LocateHelpFile settles
 * on one path from the candidates, and LaunchHelpEditor works through the known editors until one
 * starts.
 */
#include "HelpLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifndef VELMARIS_DATADIR_FROM_BINDIR
// Relative to the program's folder, and a build may define another. For a program in /usr/bin the
// default leads to /usr/share/velmaris once cleanPath has resolved the "..".
#define VELMARIS_DATADIR_FROM_BINDIR "../share/velmaris"
#endif

namespace velmaris {

QStringList HelpFileCandidates(const QString& programDir) {
  const QDir dir(programDir);
  return {QDir::cleanPath(dir.filePath(kHelpFileName)),
          QDir::cleanPath(dir.filePath(QStringLiteral(VELMARIS_DATADIR_FROM_BINDIR "/") + kHelpFileName))};
}

QString LocateHelpFile(const QString& programDir) {
  const QStringList candidates = HelpFileCandidates(programDir);
  for (const QString& candidate : candidates) {
    // isFile also passes over a folder that happens to have the help file's name.
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return candidates.front();
}

QStringList HelpEditors() {
  return {QStringLiteral("gnome-text-editor"),
          QStringLiteral("gedit"),
          QStringLiteral("kate"),
          QStringLiteral("kwrite"),
          QStringLiteral("mousepad"),
          QStringLiteral("pluma"),
          QStringLiteral("xed"),
          QStringLiteral("featherpad"),
          QStringLiteral("leafpad")};
}

bool LaunchHelpEditor(const QString& helpFile) {
  const QStringList arguments{QDir::toNativeSeparators(helpFile)};
#ifdef Q_OS_WIN
  return QProcess::startDetached(QStringLiteral("notepad.exe"), arguments);
#else
  for (const QString& editor : HelpEditors()) {
    const QString program = QStandardPaths::findExecutable(editor);
    // An editor that is found but does not start is skipped for the next one. True means that a
    // process started, not that it could show the file.
    if (!program.isEmpty() && QProcess::startDetached(program, arguments)) return true;
  }
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  return !opener.isEmpty() && QProcess::startDetached(opener, arguments);
#endif
}

}  // namespace velmaris
