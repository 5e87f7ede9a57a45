#include "FolderListBox.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include "SelPaths.h"
#include "SiblingNames.h"
#include "Twips.h"

namespace velmaris {
namespace {

constexpr int kPathRole = Qt::UserRole;
// What the open folder's subfolders share at the start and the end of their names.
constexpr int kCommonStartRole = Qt::UserRole + 1;
constexpr int kCommonEndRole = Qt::UserRole + 2;
// A level of the folder list, where the names leave room for it; never less than the least, so
// that the levels stay apart however deep.
constexpr int kFolderIndentTwips = 180;
constexpr int kLeastIndentTwips = 60;

// Draws a subfolder's name cut where it differs from its siblings' names, not in its middle.
class SiblingNameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QVariant start = index.data(kCommonStartRole);
    const QWidget* widget = item.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (start.isValid()) {
      QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
      if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
        text.setRight(std::min(text.right(), view->viewport()->width() - 1));
      }
      const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
      const CommonEnds common{start.value<qsizetype>(), index.data(kCommonEndRole).value<qsizetype>()};
      item.text = ElideApart(item.text, common, item.fontMetrics, text.width() - 2 * margin);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
  }
};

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
  setItemDelegate(new SiblingNameDelegate(this));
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
  path_ = chain.last();
  clear();
  const QIcon opened = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QTreeWidgetItem* parent = nullptr;
  for (const QString& folder : chain) {
    const QString label = parent ? QFileInfo(folder).fileName() : QDir::toNativeSeparators(folder);
    auto* item =
        parent ? new QTreeWidgetItem(parent, QStringList{label}) : new QTreeWidgetItem(this, QStringList{label});
    item->setIcon(0, opened);
    item->setData(0, kPathRole, folder);
    item->setToolTip(0, QDir::toNativeSeparators(folder));
    parent = item;
  }
  const CommonEnds common = CommonEndsOf(subfolders);
  for (const QString& name : subfolders) {
    auto* item = new QTreeWidgetItem(parent, QStringList{name});
    const QString folder = JoinFolderFile(path_, name, QLatin1Char('/'));
    item->setData(0, kCommonStartRole, QVariant::fromValue(common.start));
    item->setData(0, kCommonEndRole, QVariant::fromValue(common.end));
    item->setIcon(0, closed);
    item->setData(0, kPathRole, folder);
    item->setToolTip(0, QDir::toNativeSeparators(folder));
  }
  fitIndentation(static_cast<int>(chain.size()) - 1, parent ? parent->text(0) : QString());
  expandAll();
  highlightShownFolder();
}

void FolderListBox::fitIndentation(int depth, const QString& openName) {
  // The indentation gives way before the open folder's name does, down to the least.
  const int full = twips::ToPixels(kFolderIndentTwips);
  const int least = twips::ToPixels(kLeastIndentTwips);
  const QStyle* look = style();
  const int margin = look->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int room = width() - 2 * frameWidth() - look->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) -
                   look->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) - 4 * margin;
  const int spare = room - fontMetrics().horizontalAdvance(openName);
  setIndentation(depth > 0 ? std::clamp(spare / depth, least, full) : full);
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
