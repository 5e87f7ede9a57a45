/*
 * Checks the path and folder helpers behind the file selection without opening a dialog. Joining,
 * sorting and splitting work on plain strings, while listing and the choice of a start folder run
 * against real entries in a temporary folder. Failures are expected to come back as values, a
 * listing with ok unset and a problem text.
 */
#include "SelPaths.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::TempDir;

struct JoinCase {
  const char* folder;
  const char* name;
  char separator;
  const char* expected;
};

TEST(SelPaths, JoinFolderFilePutsExactlyOneSeparator) {
  // A folder that already ends in the separator, as a root does, gets no second one. The separator
  // is an argument, so the Windows forms are checked on whatever platform runs the test.
  const JoinCase cases[] = {
      {"/", "a.wav", '/', "/a.wav"},
      {"/home/user", "a.wav", '/', "/home/user/a.wav"},
      {"/home/user/", "a.wav", '/', "/home/user/a.wav"},
      {"C:\\", "Take 1.WAV", '\\', "C:\\Take 1.WAV"},
      {"C:\\Music", "x.wav", '\\', "C:\\Music\\x.wav"},
      {"\\\\server\\share", "x.wav", '\\', "\\\\server\\share\\x.wav"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(
        JoinFolderFile(QString::fromUtf8(c.folder), QString::fromUtf8(c.name), QChar::fromLatin1(c.separator)),
        QString::fromUtf8(c.expected))
        << c.folder << " + " << c.name;
  }
}

TEST(SelPaths, SortByNameIgnoresCaseAndIsStable) {
  // Plain character order would put C.WAV before a.wav. 1.wav precedes 10.wav because '.' sorts
  // before '0', and of two names that differ only in case the capital one comes first here,
  // although the input has it second.
  QStringList names{"b.wav", "a.wav", "C.WAV", "A.wav", "10.wav", "1.wav"};
  SortByName(names);
  EXPECT_EQ(names, (QStringList{"1.wav", "10.wav", "A.wav", "a.wav", "b.wav", "C.WAV"}));
}

TEST(SelPaths, FolderChainRunsFromTheRootDown) {
  // The path is tidied before it is split: a trailing or doubled slash adds no entry and ".."
  // removes the folder before it. None of these folders has to exist. A drive root keeps its
  // slash, "C:/".
  const std::pair<const char*, QStringList> cases[] = {
      {"/", {"/"}},
      {"/a/b", {"/", "/a", "/a/b"}},
      {"/a/b/", {"/", "/a", "/a/b"}},
      {"/a//b/../c", {"/", "/a", "/a/c"}},
      {"C:/Music/Takes", {"C:/", "C:/Music", "C:/Music/Takes"}},
  };
  for (const auto& [folder, expected] : cases)
    EXPECT_EQ(FolderChain(QString::fromUtf8(folder)), expected) << folder;
}

// One byte is no valid WAVE file, which is enough here: the listing goes by name and file type,
// not by content.
void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(SelPaths, ListFolderKeepsRegularWavFilesAndVisibleFolders) {
  TempDir dir;
  const auto& p = dir.path();
  for (const char* name : {"b.WAV", "a.wav", "c.Wav", "notes.txt", "x.wav.txt", ".hidden.wav"}) Touch(p / name);
  std::filesystem::create_directory(p / "dir.wav");
  std::filesystem::create_directory(p / "Sub");
  std::filesystem::create_directory(p / ".git");
  // Links count as what they lead to: link.wav is listed as a file and SubLink as a folder, while
  // broken.wav leads nowhere and is left out.
  std::filesystem::create_symlink(p / "a.wav", p / "link.wav");
  std::filesystem::create_symlink(p / "missing.wav", p / "broken.wav");
  std::filesystem::create_directory_symlink(p / "Sub", p / "SubLink");
  // A pipe with a matching name must be left out too, as it is not a regular file.
  ASSERT_EQ(mkfifo((p / "pipe.wav").c_str(), 0600), 0);

  const FolderListing listing = ListFolder(QString::fromStdString(p.string()));

  ASSERT_TRUE(listing.ok) << listing.problem.toStdString();
  EXPECT_EQ(listing.wavFiles, (QStringList{"a.wav", "b.WAV", "c.Wav", "link.wav"}));
  EXPECT_EQ(listing.folders, (QStringList{"dir.wav", "Sub", "SubLink"}));
}

TEST(SelPaths, ListFolderOfAnEmptyFolderIsFine) {
  TempDir dir;
  const FolderListing listing = ListFolder(QString::fromStdString(dir.path().string()));
  EXPECT_TRUE(listing.ok);
  EXPECT_TRUE(listing.folders.isEmpty());
  EXPECT_TRUE(listing.wavFiles.isEmpty());
}

TEST(SelPaths, ListFolderSaysWhyAFolderCannotBeRead) {
  TempDir dir;
  Touch(dir.path() / "plain.wav");
  // One path does not exist; the other exists but is a file, not a folder.
  const QString cases[] = {
      QString::fromStdString((dir.path() / "vanished").string()),
      QString::fromStdString((dir.path() / "plain.wav").string()),
  };
  for (const QString& folder : cases) {
    const FolderListing listing = ListFolder(folder);
    EXPECT_FALSE(listing.ok) << folder.toStdString();
    EXPECT_FALSE(listing.problem.isEmpty()) << folder.toStdString();
    EXPECT_TRUE(listing.folders.isEmpty());
    EXPECT_TRUE(listing.wavFiles.isEmpty());
  }
}

// A new dialog starts at the first folder it can read; where it can read none, at the last.
TEST(SelPaths, FirstReadableFolderSkipsTheEmptyAndTheUnreadable) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  Touch(dir.path() / "sub" / "a.wav");
  const QString vanished = QString::fromStdString((dir.path() / "vanished").string());
  const QString sub = QString::fromStdString((dir.path() / "sub").string());
  const QString gone = QString::fromStdString((dir.path() / "gone").string());

  // The unreadable folder after sub must not matter: the search ends at the first success.
  const FolderRead found = FirstReadableFolder({QString(), vanished, sub, gone});
  EXPECT_EQ(found.folder, sub);
  EXPECT_TRUE(found.listing.ok);
  EXPECT_EQ(found.listing.wavFiles, QStringList{QStringLiteral("a.wav")});

  // The empty entry at the end does not count as the last folder, so the result names gone.
  const FolderRead none = FirstReadableFolder({vanished, gone, QString()});
  EXPECT_EQ(none.folder, gone);
  EXPECT_FALSE(none.listing.ok);
}

}  // namespace
}  // namespace velmaris
