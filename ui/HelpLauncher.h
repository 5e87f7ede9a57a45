#pragma once

#include <QString>
#include <QStringList>

namespace velmaris {

inline constexpr char kHelpFileName[] = "Velmaris.txt";

// Folders that may hold the help file, for a program in `programDir`: the program's own folder
// (build tree, Windows) first, then the data folder of an installed layout.
QStringList HelpFileCandidates(const QString& programDir);

// The first candidate that exists, else the first candidate (which then does not exist).
QString LocateHelpFile(const QString& programDir);

// Editors tried on Linux, in order, before falling back to xdg-open.
QStringList HelpEditors();

// Starts a plain-text editor on `helpFile`, detached, with an argument list and no shell.
bool LaunchHelpEditor(const QString& helpFile);

}  // namespace velmaris
