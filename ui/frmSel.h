#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QKeyEvent;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmaris {

class frmMain;
struct FolderListing;

// The two-step file selection dialog: the master first, then the copy.
class frmSel : public QDialog {
  Q_OBJECT

 public:
  explicit frmSel(frmMain& main);

  // What the three lists show: the drive list's volume, the folder list's path and the file
  // list's path, in the platform's own notation.
  QString drive() const { return drive_; }
  QString folderPath() const;
  QString fileListPath() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Event handlers.
  void Form_Load();
  void Drive1_Change();
  // The folder list shows the folder that `listing` was read from.
  void Dir1_Change(const FolderListing& listing);
  void File1_DblClick();
  void cmdDisp_Click();
  void cmdEsc_Click();
  void StartAnalysis();
  // Closes the dialog but leaves it alive; true when the caller is to delete it at the end.
  bool closeKeepingAlive();

  void buildControls();
  // The lists' properties. Setting the drive or the folder path raises the list's change
  // handler, as a choice of the user does; each refuses a folder it cannot read, tells why and
  // leaves every list as it was.
  bool setDrive(const QString& path);
  bool setFolderPath(const QString& path);
  // Opens the folder the folder list's item stands for.
  void openFolder(QTreeWidgetItem* item);
  // Narrows the folder list's indentation as far as the open folder's name, `depth` levels
  // down, needs to be read whole.
  void fitIndentation(int depth, const QString& openName);
  // Highlights the folder list's entry of the folder it shows.
  void highlightShownFolder();
  // The same with the folder already read, so that both lists come from one reading.
  void setFolderPath(const QString& path, const FolderListing& listing);
  void showFiles(const QString& path, const QStringList& wavFiles);
  void showFolder(const QString& path, const QStringList& subfolders);
  // Shows in the drive list, without raising its change handler, the volume that holds `path`.
  void followVolume(const QString& path);
  void driveChosen(int index);
  // The drive list's entries: the volumes' root folders.
  QStringList volumes() const;
  QString fileName() const;
  void info(const QString& text);

  frmMain& main_;
  QTreeWidget* Dir1 = nullptr;
  QComboBox* Drive1 = nullptr;
  QListWidget* File1 = nullptr;
  QPushButton* cmdDisp = nullptr;
  QPushButton* cmdEsc = nullptr;
  QString drive_;     // the drive list's volume root
  QString dirPath_;   // the folder list's path, Qt's '/' form
  QString filePath_;  // the file list's path, Qt's '/' form
};

}  // namespace velmaris
