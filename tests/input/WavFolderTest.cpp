/*
 * Builds one folder on disk from a table of names and entry types, lists it with ListWavFolder and
 * compares the result with the table. The name rule, IsWavFileName, is checked by itself beside
 * the listing, because a matching name can still belong to a folder, a pipe or a broken link. A
 * second test covers folders that cannot be listed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <fstream>

#include "input/riff/WavFolder.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

#ifdef _WIN32
constexpr bool kPosix = false;
#else
// Decides what is expected of names that begin with a dot: left out on POSIX, treated like other
// names on Windows.
constexpr bool kPosix = true;
#endif

// One table for the rule both the file dialog and folder mode apply: the name decides, then the
// entry's type, with links followed.
TEST(WavFolder, TheNameDecidesThenTheEntrysTypeWithLinksFollowed) {
  enum Kind { File, Folder, LinkToFile, LinkToFolder, BrokenLink, Fifo };
  enum Listed { Not, AsWavFile, AsFolder };
  const struct {
    const char* name;
    Kind kind;
    bool wavName;  // IsWavFileName
    Listed listed;
  } cases[] = {
      {"a.wav", File, true, AsWavFile},
      {"B.WAV", File, true, AsWavFile},
      {"c.Wav", File, true, AsWavFile},
      {"d.wAv", File, true, AsWavFile},
      {"x.wave", File, false, Not},
      {"x.wav.bak", File, false, Not},
      {"xwav", File, false, Not},
      {"x_wav", File, false, Not},
      {"x.wa", File, false, Not},
      {"notes.txt", File, false, Not},
      {"\xC3\xA9t\xC3\xA9.WAV", File, true, AsWavFile},  // letters outside ASCII stay as they are
      {"\xFF.wav", File, true, AsWavFile},               // a name that is no UTF-8 at all
      {".wav", File, !kPosix, kPosix ? Not : AsWavFile},
      {".hidden.WAV", File, !kPosix, kPosix ? Not : AsWavFile},
      {"link.wav", LinkToFile, true, AsWavFile},
      {"broken.wav", BrokenLink, true, Not},
      {"pipe.wav", Fifo, true, Not},
      {"dir.wav", Folder, true, AsFolder},
      {"Sub", Folder, false, AsFolder},
      {".git", Folder, false, kPosix ? Not : AsFolder},
      {"SubLink", LinkToFolder, false, AsFolder},
      {"target.txt", File, false, Not},
  };

  TempDir dir;
  const fs::path& p = dir.path();
  // Entries are made in table order. A symlink may be made before its target, so link.wav can
  // precede target.txt; both exist by the time the folder is listed. Nothing creates missing.wav,
  // which keeps broken.wav broken.
  for (const auto& c : cases) {
    const fs::path path = p / c.name;
    switch (c.kind) {
      case File: std::ofstream(path) << "x"; break;
      case Folder: fs::create_directory(path); break;
      case LinkToFile: fs::create_symlink(p / "target.txt", path); break;
      case LinkToFolder: fs::create_directory_symlink(p / "Sub", path); break;
      case BrokenLink: fs::create_symlink(p / "missing.wav", path); break;
      case Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    }
  }

  const WavFolderListing listing = ListWavFolder(p);
  ASSERT_FALSE(listing.error) << listing.error.message();
  const auto count = [](const std::vector<fs::path>& names, const char* name) {
    return std::count(names.begin(), names.end(), fs::path(name));
  };
  std::size_t wavFiles = 0;
  std::size_t folders = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(IsWavFileName(c.name), c.wavName) << c.name;
    // Counting, rather than searching, also catches a name listed twice or put in both lists.
    EXPECT_EQ(count(listing.wavFiles, c.name), c.listed == AsWavFile ? 1 : 0) << c.name;
    EXPECT_EQ(count(listing.folders, c.name), c.listed == AsFolder ? 1 : 0) << c.name;
    wavFiles += c.listed == AsWavFile;
    folders += c.listed == AsFolder;
  }
  // The totals catch names that are not in the table at all. On POSIX the table gives 7 WAV files
  // and 3 folders.
  EXPECT_EQ(listing.wavFiles.size(), wavFiles);
  EXPECT_EQ(listing.folders.size(), folders);
}

TEST(WavFolder, AFolderThatCannotBeReadGivesItsReasonAndNoNames) {
  TempDir dir;
  std::ofstream(dir.path() / "plain.wav") << "x";
  // Two ways to fail: a path that does not exist, and a regular file given as the folder. The file
  // has a WAV name, yet must not appear in its own listing.
  for (const fs::path& folder : {dir.path() / "vanished", dir.path() / "plain.wav"}) {
    const WavFolderListing listing = ListWavFolder(folder);
    EXPECT_TRUE(listing.error) << folder;
    EXPECT_TRUE(listing.folders.empty());
    EXPECT_TRUE(listing.wavFiles.empty());
  }
}

}  // namespace
}  // namespace velmaris
