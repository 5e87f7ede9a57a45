/*
 * Shows one folder as a tree: the chain of folders leading to it, then its subfolders as children
 * of the last link. showFolder rebuilds the items and stores a full path in each under kPathRole.
 * openItem hands that path to the `open` callback, and highlightShownFolder compares it with
 * path_. Opening an item does not change the tree by itself; it changes when showFolder is called.
 */
#include "FolderListBox.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

#include "SelPaths.h"
#include "Twips.h"

namespace velmaris {
namespace {

constexpr int kPathRole = Qt::UserRole;
// A level of the folder list, where the names leave room for it.
constexpr int kFolderIndentTwips = 180;

// Enter on the keypad carries the keypad flag, so that flag is masked out. Enter with Ctrl, Shift
// or Alt is no match and goes on to the tree view.
bool IsEnter(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

}  // namespace

FolderListBox::FolderListBox(QWidget* parent) : FocusFramed(parent) {
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setIndentation(twips::ToPixels(kFolderIndentTwips));
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A name too long even without indentation keeps its start and its end; the tooltip has it all.
  setTextElideMode(Qt::ElideMiddle);
  // Not `activated`: on some platform themes a single click activates.
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
}

void FolderListBox::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(*event)) {
    event->accept();
    openItem(currentItem());
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void FolderListBox::openItem(QTreeWidgetItem* item) {
  // Does nothing without a current item or a callback. The path is passed as a string of its own,
  // so the callback may call showFolder, whose clear() deletes `item`.
  if (item && open) open(item->data(0, kPathRole).toString());
}

void FolderListBox::showFolder(const QString& path, const QStringList& subfolders) {
  const QStringList chain = FolderChain(QFileInfo(path).absoluteFilePath());
  // Taken from the chain and not from the argument, so that it equals the path stored in the shown
  // folder's item; highlightShownFolder finds the item by that match.
  path_ = chain.last();
  clear();
  const QIcon opened = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QTreeWidgetItem* parent = nullptr;
  for (const QString& folder : chain) {
    // A root such as "/" has no file name, so the first entry is labelled with its whole path.
    const QString label = parent ? QFileInfo(folder).fileName() : QDir::toNativeSeparators(folder);
    auto* item =
        parent ? new QTreeWidgetItem(parent, QStringList{label}) : new QTreeWidgetItem(this, QStringList{label});
    item->setIcon(0, opened);
    item->setData(0, kPathRole, folder);
    item->setToolTip(0, QDir::toNativeSeparators(folder));
    parent = item;
  }
  for (const QString& name : subfolders) {
    auto* item = new QTreeWidgetItem(parent, QStringList{name});
    const QString folder = JoinFolderFile(path_, name, QLatin1Char('/'));
    item->setIcon(0, closed);
    item->setData(0, kPathRole, folder);
    item->setToolTip(0, QDir::toNativeSeparators(folder));
  }
  // A chain of three folders puts the open one at depth 2, behind two indentations.
  fitIndentation(static_cast<int>(chain.size()) - 1, parent ? parent->text(0) : QString());
  // Items cannot be expanded by the user here, so whatever stayed collapsed would be out of reach.
  expandAll();
  highlightShownFolder();
}

void FolderListBox::fitIndentation(int depth, const QString& openName) {
  // The indentation gives way before the open folder's name does.
  const int full = twips::ToPixels(kFolderIndentTwips);
  const QStyle* look = style();
  const int margin = look->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  // The scroll bar's width is taken off whether or not one is showing, so the name still fits when
  // it appears.
  const int room = width() - 2 * frameWidth() - look->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) -
                   look->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) - 4 * margin;
  const int spare = room - fontMetrics().horizontalAdvance(openName);
  // With 30 pixels to spare at depth 4 a level gets 7, if the full indentation is no smaller. A
  // negative spare gives 0, and a root at depth 0 skips the division.
  setIndentation(depth > 0 ? std::clamp(spare / depth, 0, full) : full);
}

void FolderListBox::highlightShownFolder() {
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    // Matched by path, not by label, since a subfolder may have the same name as a folder above
    // it.
    if ((*it)->data(0, kPathRole).toString() == path_) {
      setCurrentItem(*it);
      scrollToItem(*it);
      return;
    }
  }
}

}  // namespace velmaris
