// The output file against what may change in its folder while the pair is compared: the swap is
// made at the last moment, just before the file takes its name.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "SafeOutputFile.h"
#include "support/WavWriter.h"

namespace velmaris::cli {
namespace {

namespace fs = std::filesystem;
using velmaris::testing::TempDir;

// The temporary stream closes at the end of the statement, so the bytes are in the file when Touch
// returns. A file already there is emptied first.
void Touch(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that can't be opened reads as empty, so a master or copy gone from its expected place
// fails the comparison of contents.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(SafeOutputFile, ASwapBeforeTheRenameNeverReplacesTheMasterOrTheCopy) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> swap;
    std::string refusal;  // the end of the reason; empty where the file is placed
    // Where the master's and the new file's bytes lie after the swap, relative to the test's
    // folder. An empty deltaAt means that nothing was placed.
    std::string masterAt;
    std::string deltaAt;
  };
  const Case cases[] = {
      {"nothing swapped", [](const fs::path&) {}, "", "masters/m.wav", "outd/m.wav"},
      {"the folder replaced by a link to the master's folder",
       [](const fs::path& dir) {
         // The target's path now leads into the master's folder, where a rename by path would
         // replace masters/m.wav. The file has to land in the folder that was opened, now called
         // outd.old.
         fs::rename(dir / "outd", dir / "outd.old");
         fs::create_directory_symlink(dir / "masters", dir / "outd");
       },
       "", "masters/m.wav", "outd.old/m.wav"},
      {"the master moved to the target's name",
       [](const fs::path& dir) { fs::rename(dir / "masters/m.wav", dir / "outd/m.wav"); },
       " is a file compared: not replaced", "outd/m.wav", ""},
      {"the copy linked at the target's name",
       [](const fs::path& dir) {
         // The old target has to go first: creating a link at a name already taken fails.
         fs::remove(dir / "outd/m.wav");
         // A hard link is the same file under a second name, so comparing paths alone wouldn't
         // show that the target is now the copy.
         fs::create_hard_link(dir / "c.wav", dir / "outd/m.wav");
       },
       " is a file compared: not replaced", "masters/m.wav", ""},
      {"the target replaced by a link to the master",
       [](const fs::path& dir) {
         fs::remove(dir / "outd/m.wav");
         fs::create_symlink(dir / "masters/m.wav", dir / "outd/m.wav");
       },
       " is not a regular file: not replaced", "masters/m.wav", ""},
      {"the target replaced by a folder",
       [](const fs::path& dir) {
         fs::remove(dir / "outd/m.wav");
         fs::create_directory(dir / "outd/m.wav");
       },
       " is not a regular file: not replaced", "masters/m.wav", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    fs::create_directory(dir.path() / "masters");
    fs::create_directory(dir.path() / "outd");
    // Three different contents, so each check below can tell which file it found.
    Touch(dir.path() / "masters/m.wav", "master");
    Touch(dir.path() / "c.wav", "copy");
    Touch(dir.path() / "outd/m.wav", "old");
    const std::string target = dir.File("outd/m.wav");
    std::string reason;
    {
      std::optional<SafeOutputFile> file =
          SafeOutputFile::Open(target, true, {dir.File("masters/m.wav"), dir.File("c.wav")}, &reason);
      ASSERT_TRUE(file) << reason;
      ASSERT_EQ(::write(file->Descriptor(), "delta", 5), 5);
      // Only registers the swap, which has to be done before Commit, where the file takes its
      // name.
      file->BeforePlacing([&] { k.swap(dir.path()); });
      EXPECT_EQ(file->Commit(&reason), k.refusal.empty()) << reason;
    }
    // The reason is compared in full only on a refusal: the target's path followed by the case's
    // ending.
    if (!k.refusal.empty()) {
      EXPECT_EQ(reason, target + k.refusal);
    }
    EXPECT_EQ(Contents(dir.path() / k.masterAt), "master");
    EXPECT_EQ(Contents(dir.path() / "c.wav"), "copy");
    if (!k.deltaAt.empty()) {
      EXPECT_EQ(Contents(dir.path() / k.deltaAt), "delta");
    }
    // The folder the file was opened in, under its present name. It is listed after the block
    // above has destroyed the SafeOutputFile, so whatever its destructor clears away is gone by
    // then.
    const fs::path held = fs::exists(dir.path() / "outd.old") ? dir.path() / "outd.old" : dir.path() / "outd";
    EXPECT_EQ(Names(held), std::set<std::string>{"m.wav"}) << "no temporary name left behind";
  }
}

}  // namespace
}  // namespace velmaris::cli
