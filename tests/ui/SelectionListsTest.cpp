// What the selection dialog's lists show of themselves: where the keyboard is, and folder names
// that stay readable however deep or long.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "Twips.h"
#include "WindowDriver.h"
#include "frmMain.h"
#include "frmSel.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::Child;
using testing::FileList;
using testing::FolderItem;
using testing::FolderList;
using testing::TempDir;
using testing::WavBuilder;

// Gives each test a shown main window and a temporary folder of its own, holding one sound file
// and one subfolder. The process's current directory decides where the dialog opens. That
// directory is shared by the whole process, so SetUp saves it and TearDown puts it back.
class SelectionListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFolder = QDir::currentPath();
    // Tests compare this path as text with the dialog's tooltips, so symbolic links are resolved
    // first. canonicalFilePath gives an empty string for a path that does not exist.
    folder = QFileInfo(QString::fromStdString(dir.path().string())).canonicalFilePath();
    WavBuilder().Frames({{1, 1}, {2, 2}}).WriteTo(dir.path() / "take.wav");
    std::filesystem::create_directory(dir.path() / "sub");
    state.NewLine = "\r\n";
    window = std::make_unique<frmMain>(state, recorded.seams());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    state.FirstOpen = false;
  }

  void TearDown() override {
    // The window goes while the folder it was opened on still exists. The directory is restored
    // here, before the members are destroyed, so the process no longer stands in the temporary
    // folder when `dir` goes.
    window.reset();
    QDir::setCurrent(savedFolder);
  }

  // The dialog opened in `start`, active.
  frmSel* openIn(const QString& start) {
    // The menu action takes no path: the start folder reaches the dialog only through the current
    // directory, so this must come before the trigger.
    QDir::setCurrent(start);
    testing::Trigger(*window, "mnuFileOpen");
    frmSel* dialog = window->selectionDialog();
    EXPECT_NE(dialog, nullptr);
    // ASSERT_* needs a function returning void, so a missing dialog is recorded as a failure and
    // handed on as null. Callers must check for it before going on.
    if (!dialog) return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    // Qt reports hasFocus() only for widgets in the active window, so the focus checks depend on
    // this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    return dialog;
  }

  QString savedFolder;
  TempDir dir;
  QString folder;
  AppState state;
  testing::FakeSeams recorded;
  // Declared last and so destroyed first, ahead of the state and seams it was built with.
  std::unique_ptr<frmMain> window;
};

// The list's own frame at the middle of each side: the pixels a focus frame changes.
std::vector<QRgb> FramePixels(QWidget* list) {
  const QImage image = list->grab().toImage();
  const int w = image.width();
  const int h = image.height();
  std::vector<QRgb> pixels;
  // The order is left, right, top, bottom, so the index in a failure message names the side. An
  // image of 101 by 51 is read at (0, 25), (100, 25), (50, 0) and (50, 50).
  for (const QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)}) {
    pixels.push_back(image.pixel(p));
  }
  return pixels;
}

TEST_F(SelectionListsTest, EachListDrawsAFocusFrameWhileItHasTheKeyboard) {
  frmSel* dialog = openIn(folder);
  ASSERT_NE(dialog, nullptr);
  auto* ok = Child<QPushButton>(dialog, "cmdDisp");
  const struct {
    const char* name;
    QAbstractItemView* list;
  } lists[] = {{"File1", FileList(dialog)}, {"Dir1", FolderList(dialog)}};
  for (const auto& [name, list] : lists) {
    SCOPED_TRACE(name);
    // Parking the focus on the button gives each round a picture of the list without focus,
    // whichever list had it before.
    ok->setFocus();
    WAIT_EXPECT_TRUE(ok->hasFocus());
    const std::vector<QRgb> without = FramePixels(list);
    list->setFocus(Qt::TabFocusReason);
    WAIT_EXPECT_TRUE(list->hasFocus());
    if (list == FileList(dialog)) {
      // Nothing is selected or current: there is no item for the style to mark.
      EXPECT_TRUE(FileList(dialog)->selectedItems().isEmpty());
      EXPECT_FALSE(list->currentIndex().isValid());
    }
    const std::vector<QRgb> with = FramePixels(list);
    // All four sides must change, so a frame drawn along only some of the edges fails.
    for (std::size_t i = 0; i < with.size(); ++i) EXPECT_NE(with[i], without[i]) << "frame pixel " << i;
    ok->setFocus();
    WAIT_EXPECT_TRUE(ok->hasFocus());
    EXPECT_EQ(FramePixels(list), without) << "the frame goes with the focus";
  }
}

// The width the style gives an item's text in the folder list, less the margins it elides within.
int TextRoom(QTreeWidget* tree, QTreeWidgetItem* item) {
  // Rebuilds the option an item view hands to its style, so that the style itself says where the
  // text goes. The result can be compared directly with the advance width of a name.
  QStyleOptionViewItem option;
  option.initFrom(tree->viewport());
  // initFrom sets the rectangle to the whole viewport, so the item's own must be assigned after
  // it.
  option.rect = tree->visualItemRect(item);
  option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  option.text = item->text(0);
  option.icon = item->icon(0);
  const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
  option.decorationSize = QSize(icon, icon);
  option.font = tree->font();
  option.fontMetrics = tree->fontMetrics();
  const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
  const QRect text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
  // What runs past the viewport's right edge cannot be seen and is not counted. With text from 40
  // to 199, a viewport 180 wide and a margin of 3, the room is 179 - 40 + 1 - 6 = 134. The + 1 is
  // there because QRect::right() is the last pixel inside.
  return std::min(text.right(), tree->viewport()->width() - 1) - text.left() + 1 - 2 * margin;
}

TEST_F(SelectionListsTest, TheOpenFolderIsReadableAtEveryDepthAndEveryFolderHasItsNameAsTooltip) {
  // Fourteen levels down, each named long enough that the full indentation would push the open
  // folder's name out of sight, and short enough that the least indentation leaves it room.
  std::filesystem::path deep = dir.path();
  for (int level = 1; level <= 14; ++level) deep /= "a long folder name " + std::to_string(level);
  // Creates the whole chain at once and gives the deepest folder a child. It must run before
  // canonicalFilePath, which needs an existing path.
  std::filesystem::create_directories(deep / "inside");
  const QString deepPath = QFileInfo(QString::fromStdString(deep.string())).canonicalFilePath();

  // Near the top, a folder of a short name: the temporary folder's own name nearly fills the list.
  for (const QString& start : {folder + "/sub", deepPath}) {
    SCOPED_TRACE(start.toStdString());
    frmSel* dialog = openIn(start);
    ASSERT_NE(dialog, nullptr);
    QTreeWidget* tree = FolderList(dialog);
    QTreeWidgetItem* open = FolderItem(dialog, start);
    ASSERT_NE(open, nullptr);
    const QString name = QFileInfo(start).fileName();
    EXPECT_EQ(open->text(0), name);
    EXPECT_GE(TextRoom(tree, open), tree->fontMetrics().horizontalAdvance(name));
    // A name with room enough could still be scrolled away, so the row must also meet the visible
    // area.
    EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualItemRect(open)));
    if (start == deepPath) {
      // 180 twips are 12 pixels, so at the deep start each level must step in by 11 or less.
      EXPECT_LT(tree->indentation(), twips::ToPixels(180)) << "the test would prove nothing";
    }
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      EXPECT_EQ((*it)->toolTip(0), QDir::toNativeSeparators((*it)->data(0, Qt::UserRole).toString()));
    }
    dialog->close();
    // The next round must not pick up this dialog from selectionDialog(), so the loop waits until
    // the window has let go of it.
    WAIT_EXPECT_TRUE(window->selectionDialog() == nullptr);
  }
}

TEST_F(SelectionListsTest, ANameLongerThanTheListKeepsItsStartAndItsEnd) {
  const std::string longName = "start of a name far too long to stand whole in the folder list of the dialog end";
  std::filesystem::create_directory(dir.path() / longName);
  const QString path = folder + "/" + QString::fromStdString(longName);
  frmSel* dialog = openIn(path);
  ASSERT_NE(dialog, nullptr);
  QTreeWidget* tree = FolderList(dialog);
  QTreeWidgetItem* open = FolderItem(dialog, path);
  ASSERT_NE(open, nullptr);
  const int room = TextRoom(tree, open);
  // A name that fits would never be cut, and the checks below would pass whatever the elide mode.
  ASSERT_LT(room, tree->fontMetrics().horizontalAdvance(open->text(0)));
  // Cuts the name with the tree's own elide mode and font. Cutting at the right would lose "end",
  // cutting at the left would lose "start".
  const QString shown = tree->fontMetrics().elidedText(open->text(0), tree->textElideMode(), room);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("start"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("end"))) << shown.toStdString();
  EXPECT_EQ(open->toolTip(0), QDir::toNativeSeparators(path));
}

// The pixels of `item`'s text as the list draws it.
QImage TextPixels(QTreeWidget* tree, QTreeWidgetItem* item, const QImage& shot) {
  // `shot` must be a picture of the viewport, since visualItemRect uses its coordinates. The
  // icon's width is skipped and the right edge is moved to the viewport's, so the strip holds what
  // is drawn beside the icon.
  QRect text = tree->visualItemRect(item);
  const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
  text.setLeft(text.left() + icon);
  text.setRight(tree->viewport()->width() - 1);
  return shot.copy(text);
}

// Fourteen levels down, each named at length, and 30 folders inside whose names differ only in
// their middle; the dialog opened on the fourteenth.
QString DeepFolderWithLookalikes(const std::filesystem::path& root) {
  std::filesystem::path deep = root;
  for (int level = 1; level <= 14; ++level) deep /= "a folder with a really long name " + std::to_string(level);
  for (int i = 1; i <= 30; ++i) {
    std::filesystem::create_directories(
        deep / ("sub folder of a long common start " + std::to_string(i) + " and of a long common end"));
  }
  return QFileInfo(QString::fromStdString(deep.string())).canonicalFilePath();
}

TEST_F(SelectionListsTest, LookalikeSubfoldersFourteenLevelsDownAreToldApartOnScreen) {
  const QString deep = DeepFolderWithLookalikes(dir.path());
  frmSel* dialog = openIn(deep);
  ASSERT_NE(dialog, nullptr);
  QTreeWidget* tree = FolderList(dialog);
  QTreeWidgetItem* open = FolderItem(dialog, deep);
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(open->childCount(), 30);
  std::vector<QImage> labels;
  for (int i = 0; i < open->childCount(); ++i) {
    QTreeWidgetItem* sub = open->child(i);
    // The names do not fit: the test would prove nothing otherwise.
    ASSERT_LT(TextRoom(tree, sub), tree->fontMetrics().horizontalAdvance(sub->text(0))) << i;
    // Scrolling moves the rows, so each item is brought into view and grabbed anew. QImage::copy
    // fills whatever lies outside the picture with blank pixels, and two rows out of view would
    // look alike.
    tree->scrollToItem(sub);
    const QImage shot = tree->viewport()->grab().toImage();
    labels.push_back(TextPixels(tree, sub, shot));
    EXPECT_EQ(sub->toolTip(0), QDir::toNativeSeparators(deep + "/" + sub->text(0)));
  }
  // Compares each pair once, 435 for 30 folders, because two names far apart in the list could be
  // cut to the same text as well.
  for (std::size_t a = 0; a < labels.size(); ++a) {
    for (std::size_t b = a + 1; b < labels.size(); ++b) {
      EXPECT_NE(labels[a], labels[b]) << open->child(static_cast<int>(a))->text(0).toStdString() << " looks like "
                                      << open->child(static_cast<int>(b))->text(0).toStdString();
    }
  }
}

TEST_F(SelectionListsTest, EveryLevelStaysIndentedHoweverDeepAndLong) {
  const QString deep = DeepFolderWithLookalikes(dir.path());
  const QString longOpen = deep + "/sub folder of a long common start 7 and of a long common end";
  // 60 twips are 4 pixels, the least step allowed between a folder and its parent.
  const int minimum = twips::ToPixels(60);
  // The three starts are a shallow folder, the fourteenth level with its 30 subfolders, and one of
  // those subfolders, a level deeper with a long name.
  for (const QString& start : {folder, deep, longOpen}) {
    SCOPED_TRACE(start.toStdString());
    frmSel* dialog = openIn(start);
    ASSERT_NE(dialog, nullptr);
    QTreeWidget* tree = FolderList(dialog);
    EXPECT_GE(tree->indentation(), minimum);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      QTreeWidgetItem* parent = (*it)->parent();
      if (!parent) continue;
      // Measures the step as laid out, not just the indentation setting. Scrolling sideways shifts
      // both rows alike and leaves the difference unchanged.
      EXPECT_GE(tree->visualItemRect(*it).left() - tree->visualItemRect(parent).left(), minimum)
          << (*it)->text(0).toStdString();
    }
    dialog->close();
    WAIT_EXPECT_TRUE(window->selectionDialog() == nullptr);
  }
}

}  // namespace
}  // namespace velmaris
