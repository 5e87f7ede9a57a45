/*
 * Finds the windows' widgets by object name, reads what the lists show and sends them mouse
 * events. Folders are looked up by the full path in each item's user data, and the navigation is
 * built from those lookups and double-clicks. The helpers that assert return void, so a failure
 * ends only the helper and the calling test runs on.
 */
#pragma once

// Drives the real windows through their object names, the way a person would.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "FakeSeams.h"
#include "GtestQt.h"
#include "SelPaths.h"
#include "UiSeams.h"
#include "frmMain.h"
#include "frmSel.h"

namespace velmaris::testing {

inline void Trigger(frmMain& main, const char* actionName) {
  QAction* action = main.findChild<QAction*>(QString::fromLatin1(actionName));
  ASSERT_NE(action, nullptr) << actionName;
  action->trigger();
}

// Searches all levels below `parent`. The result is null when no descendant has both this name and
// this type.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  return parent->findChild<T*>(QString::fromLatin1(name));
}

inline QListWidget* FileList(frmSel* dialog) { return Child<QListWidget>(dialog, "File1"); }
inline QTreeWidget* FolderList(frmSel* dialog) { return Child<QTreeWidget>(dialog, "Dir1"); }

inline QStringList FileNamesShown(frmSel* dialog) {
  QStringList names;
  for (int i = 0; i < FileList(dialog)->count(); ++i) names << FileList(dialog)->item(i)->text();
  return names;
}

// The folder list's folders from top to bottom, as full paths.
inline QStringList FoldersShown(frmSel* dialog) {
  QStringList paths;
  for (QTreeWidgetItemIterator it(FolderList(dialog)); *it; ++it) paths << (*it)->data(0, Qt::UserRole).toString();
  return paths;
}

inline void DoubleClickAt(QAbstractItemView* view, const QRect& rect) {
  // An item without a visible row has an empty rectangle, and a click at its centre would hit
  // something else.
  ASSERT_TRUE(rect.isValid());
  // A real double-click starts with an ordinary click, so the view sees that one first.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

inline void ClickFile(frmSel* dialog, const QString& name) {
  QListWidget* list = FileList(dialog);
  const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  // Scrolling moves the rows, so the rectangle is asked for only afterwards.
  list->scrollToItem(found.front());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

inline void DoubleClickFile(frmSel* dialog, const QString& name) {
  QListWidget* list = FileList(dialog);
  const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  list->scrollToItem(found.front());
  DoubleClickAt(list, list->visualItemRect(found.front()));
}

// Compares with the stored path exactly, so `path` needs forward slashes. Returns null when the
// list does not show the folder.
inline QTreeWidgetItem* FolderItem(frmSel* dialog, const QString& path) {
  QTreeWidget* tree = FolderList(dialog);
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toString() == path) return *it;
  }
  return nullptr;
}

inline void DoubleClickFolder(frmSel* dialog, const QString& path) {
  QTreeWidgetItem* item = FolderItem(dialog, path);
  ASSERT_NE(item, nullptr) << path.toStdString();
  QTreeWidget* tree = FolderList(dialog);
  tree->scrollToItem(item);
  DoubleClickAt(tree, tree->visualItemRect(item));
}

// The added slash keeps /a/bc from counting as under /a/b. The root already ends in one and gets
// no second.
inline bool IsUnder(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// Opens folders by double-click as a person does: up to the nearest folder both paths share,
// which the list shows among the current folder's parents, then down one folder at a time.
inline void NavigateTo(frmSel* dialog, const QString& folder) {
  // Asked anew at each use, because every double-click changes the open folder.
  const auto shown = [dialog] { return QDir::fromNativeSeparators(dialog->folderPath()); };
  if (!IsUnder(folder, shown())) {
    QString common;
    for (const QString& parent : FolderChain(shown())) {
      // The last match wins and is the deepest: from /a/b/c to /a/x, both "/" and "/a" match, and
      // "/a" is kept.
      if (IsUnder(folder, parent)) common = parent;
    }
    DoubleClickFolder(dialog, common);
  }
  for (const QString& step : FolderChain(folder)) {
    // Steps at or above the open folder are already behind, so they are not opened again.
    if (IsUnder(shown(), step)) continue;
    DoubleClickFolder(dialog, step);
  }
  ASSERT_EQ(shown(), folder);
}

}  // namespace velmaris::testing
