#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QPushButton;

namespace velmaris {

class DriveListBox;
class FileListBox;
class FolderListBox;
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
  // The same with the folder already read, so that both lists come from one reading.
  void setFolderPath(const QString& path, const FolderListing& listing);
  // Shows in the drive list, without raising its change handler, the volume that holds `path`.
  void followVolume(const QString& path);
  void driveChosen(int index);
  void info(const QString& text);

  frmMain& main_;
  FolderListBox* Dir1 = nullptr;
  DriveListBox* Drive1 = nullptr;
  FileListBox* File1 = nullptr;
  QPushButton* cmdDisp = nullptr;
  QPushButton* cmdEsc = nullptr;
  QString drive_;  // the drive list's volume root
};

}  // namespace velmaris
