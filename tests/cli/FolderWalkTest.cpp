// The walk on hostile trees, and the check that an analysis run reads the files the walk saw.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

#include "FolderWalk.h"
#include "OpenedFileCheck.h"
#include "support/WavWriter.h"

namespace velmaris::cli {
namespace {

namespace fs = std::filesystem;
using velmaris::testing::TempDir;

void Touch(const fs::path& path, const std::string& bytes = "x") {
  std::ofstream(path, std::ios::binary) << bytes;
}

FileIdentity IdentityOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// relative path -> problem ("" for a file to compare)
std::map<std::string, std::string> Walked(const WalkResult& result) {
  std::map<std::string, std::string> walked;
  for (const WalkedFile& f : result.files) {
    EXPECT_TRUE(walked.emplace(f.relative, f.problem).second) << f.relative << " twice";
  }
  return walked;
}

// root/ and a folder beside it that the links lead out to.
struct HostileTree {
  TempDir dir;
  fs::path root = dir.path() / "root";
  fs::path outside = dir.path() / "outside";

  HostileTree() {
    fs::create_directories(root / "sub" / "deep");
    fs::create_directories(root / ".git");
    fs::create_directories(root / "dir.wav");
    fs::create_directories(outside);
    Touch(outside / "x.wav");
    Touch(root / "a.wav", "aaaa");
    Touch(root / "notes.txt");
    Touch(root / ".hidden.wav");
    Touch(root / ".git" / "in-hidden.wav");
    Touch(root / "sub" / "b.WAV");
    Touch(root / "sub" / "deep" / "c.wav");
    Touch(root / "dir.wav" / "d.wav");
    Touch(root / "tab\there \xFF.wav");
    EXPECT_EQ(mkfifo((root / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("self.wav", root / "self.wav");  // loops on itself
    fs::create_symlink("ping.wav", root / "pong.wav");  // loops through another link
    fs::create_symlink("pong.wav", root / "ping.wav");
    fs::create_symlink("../outside/x.wav", root / "out.wav");             // relative, leads out
    fs::create_symlink(outside / "x.wav", root / "abs-out.wav");          // absolute, leads out
    fs::create_symlink("sub/../../root/a.wav", root / "round-trip.wav");  // leaves and comes back
    fs::create_symlink("sub/b.WAV", root / "in.wav");                     // stays inside: followed
    fs::create_symlink("nothing.wav", root / "broken.wav");
    fs::create_symlink("nothing", root / "broken-folder");              // not a WAV name: nothing to report
    fs::create_directory_symlink("..", root / "sub" / "up");            // back to the root
    fs::create_directory_symlink(".", root / "sub" / "deep" / "here");  // back to itself
    fs::create_directory_symlink("../outside", root / "outdir");
    fs::create_directory_symlink("sub/deep", root / "shortcut");  // inside: followed
    fs::create_symlink("loop", root / "loop");                    // loops, no WAV name
  }
};

const char* const kLoop = "symbolic link that loops, not followed";
const char* const kOutside = "symbolic link to a place outside ";

TEST(FolderWalk, RecursiveWalkFollowsLinksInsideAndListsThoseThatLoopOrLeaveTheTree) {
  HostileTree t;
  const WalkResult result = WalkTree(t.root.string(), {true, {}});
  ASSERT_EQ(result.error, "");
  const std::string outside = kOutside + t.root.string() + ", not followed";
  const std::map<std::string, std::string> expected{
      {"a.wav", ""},
      {"abs-out.wav", outside},
      {"broken.wav", "symbolic link to nothing"},
      {"dir.wav/d.wav", ""},
      {"in.wav", ""},
      {"loop", kLoop},
      {"out.wav", outside},
      {"outdir", outside},
      {"ping.wav", kLoop},
      {"pong.wav", kLoop},
      {"round-trip.wav", ""},
      {"self.wav", kLoop},
      {"shortcut/c.wav", ""},
      {"shortcut/here", kLoop},
      {"sub/b.WAV", ""},
      {"sub/deep/c.wav", ""},
      {"sub/deep/here", kLoop},
      {"sub/up", kLoop},
      {"tab\there \xFF.wav", ""},
  };
  EXPECT_EQ(Walked(result), expected);
  for (const WalkedFile& f : result.files) {
    if (f.relative == "in.wav") {
      EXPECT_EQ(f.identity, IdentityOf(t.root / "sub" / "b.WAV"));
    }
    if (f.relative == "a.wav") {
      EXPECT_EQ(f.identity, IdentityOf(t.root / "a.wav"));
      EXPECT_EQ(f.size, 4u);
    }
  }
}

TEST(FolderWalk, FlatWalkIsTheSameWalkOneLevelDeep) {
  HostileTree t;
  const WalkResult result = WalkTree(t.root.string(), {false, {}});
  ASSERT_EQ(result.error, "");
  const std::string outside = kOutside + t.root.string() + ", not followed";
  const std::map<std::string, std::string> expected{
      {"a.wav", ""},
      {"abs-out.wav", outside},
      {"broken.wav", "symbolic link to nothing"},
      {"in.wav", ""},
      {"out.wav", outside},
      {"ping.wav", kLoop},
      {"pong.wav", kLoop},
      {"round-trip.wav", ""},
      {"self.wav", kLoop},
      {"tab\there \xFF.wav", ""},
  };
  EXPECT_EQ(Walked(result), expected);
}

// The hook runs after a folder was read and before each entry is looked at.
TEST(FolderWalk, FilesAndFoldersThatVanishDuringTheWalkAreReported) {
  TempDir dir;
  const fs::path root = dir.path() / "root";
  fs::create_directories(root / "gone" / "inner");
  fs::create_directories(root / "stays");
  Touch(root / "gone" / "x.wav");
  Touch(root / "stays" / "y.wav");
  Touch(root / "a.wav");
  Touch(root / "notes.txt");
  WalkOptions options{true, [&](const std::string& relative) {
                        if (relative == "stays/y.wav") fs::remove(root / "stays" / "y.wav");
                        if (relative == "gone") fs::remove_all(root / "gone");
                        if (relative == "notes.txt") fs::remove(root / "notes.txt");
                      }};
  const std::map<std::string, std::string> walked = Walked(WalkTree(root.string(), options));
  std::map<std::string, std::string> expected{{"a.wav", ""}, {"stays/y.wav", "vanished during the walk"}};
  // Where the system names the entry types in the listing, a vanished folder is reported too.
  if (walked.count("gone")) expected["gone"] = "vanished during the walk";
  EXPECT_EQ(walked, expected);
}

TEST(FolderWalk, ARootThatCannotBeReadIsAnError) {
  TempDir dir;
  Touch(dir.path() / "file.wav");
  for (const fs::path& root : {dir.path() / "absent", dir.path() / "file.wav"}) {
    const WalkResult result = WalkTree(root.string(), {true, {}});
    EXPECT_NE(result.error.find(root.string() + ": "), std::string::npos) << result.error;
    EXPECT_TRUE(result.files.empty());
  }
}

// Lets the process open only `spare` more descriptors while it lives.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(int spare) {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
    // The limit is the number of the free descriptor after the `spare` lowest free ones.
    int limit = 0;
    for (int free = 0;; ++limit) {
      if (::fcntl(limit, F_GETFD) < 0 && errno == EBADF && free++ == spare) break;
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(limit);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  rlimit saved_{};
};

// The root takes one descriptor, each folder one more while its names are read and one while
// the walk is inside it.
TEST(FolderWalk, RunningOutOfDescriptorsSaysWhichLimitToRaise) {
  TempDir dir;
  const fs::path root = dir.path() / "root";
  fs::create_directories(root / "sub");
  Touch(root / "a.wav");
  Touch(root / "sub" / "b.wav");
  const std::string tooMany = "Too many open files (raise the limit of open files, ulimit -n)";
  const struct {
    int spare;
    std::string error;
    std::map<std::string, std::string> walked;
  } cases[] = {
      {0, root.string() + ": " + tooMany, {}},
      {1, root.string() + ": " + tooMany, {}},
      {2, "", {{"a.wav", ""}, {"sub", "folder cannot be read: " + tooMany}}},
      {3, "", {{"a.wav", ""}, {"sub/b.wav", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spare);
    WalkResult result;
    {
      const OpenFileLimit limit(c.spare);
      result = WalkTree(root.string(), {true, {}});
    }
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(Walked(result), c.walked);
  }
}

// Root reads every folder, so there the walk runs in a child process as the user "nobody".
TEST(FolderWalk, AFolderThatCannotBeReadIsListed) {
  TempDir dir;
  const fs::path root = dir.path() / "root";
  fs::create_directories(root / "locked");
  Touch(root / "locked" / "x.wav");
  Touch(root / "a.wav");
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root / "locked", fs::perms::none);
  const std::map<std::string, std::string> expected{{"a.wav", ""},
                                                    {"locked", "folder cannot be read: Permission denied"}};
  const auto walk = [&] {
    // Only the effective ids change, so that the child can become root again and clean up: it
    // ends with _Exit, which runs no destructor.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) std::_Exit(3);
    const std::map<std::string, std::string> walked = Walked(WalkTree(root.string(), {true, {}}));
    if (asRoot && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::_Exit(4);
    std::error_code ignored;
    fs::permissions(root / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir.path(), ignored);
    for (const auto& [name, problem] : walked) std::fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
    std::_Exit(walked == expected ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(walk(), ::testing::ExitedWithCode(0), "");
  fs::permissions(root / "locked", fs::perms::owner_all);
}

class Fd {
 public:
  explicit Fd(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path;
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A WavPack file's correction file (its name and "c") is kept with it, where it is a file inside
// the root; it is never walked as a file of its own.
TEST(FolderWalk, AWavPackFileCarriesItsCorrectionFile) {
  HostileTree t;
  Touch(t.root / "h.wv");
  Touch(t.root / "h.wvc");
  Touch(t.root / "lone.wvc");
  Touch(t.root / "dir.wv");
  fs::create_directory(t.root / "dir.wvc");
  Touch(t.root / "linked.wv");
  fs::create_symlink("h.wvc", t.root / "linked.wvc");
  Touch(t.root / "out.wv");
  Touch(t.outside / "x.wvc");
  fs::create_symlink(t.outside / "x.wvc", t.root / "out.wvc");
  Touch(t.root / "bare.wv");
  WalkOptions options;
  options.takesName = [](std::string_view name) {
    return name.size() > 3 && name.substr(name.size() - 3) == ".wv";
  };
  const WalkResult result = WalkTree(t.root.string(), options);
  std::map<std::string, std::optional<FileIdentity>> corrections;
  for (const WalkedFile& f : result.files) corrections[f.relative] = f.correction;
  const std::map<std::string, std::optional<FileIdentity>> expected{
      {"h.wv", IdentityOf(t.root / "h.wvc")},
      {"dir.wv", std::nullopt},
      {"linked.wv", IdentityOf(t.root / "h.wvc")},
      {"out.wv", std::nullopt},
      {"bare.wv", std::nullopt},
  };
  EXPECT_EQ(corrections, expected);
}

TEST(OpenedFileCheck, ReadsOnlyTheFilesTheWalkSaw) {
  TempDir dir;
  Touch(dir.path() / "master.wav", "master");
  Touch(dir.path() / "copy.wav", "copy");
  Touch(dir.path() / "other.wav", "other");
  Touch(dir.path() / "copy.wvc", "wvc");
  const FileIdentity master = IdentityOf(dir.path() / "master.wav");
  const FileIdentity copy = IdentityOf(dir.path() / "copy.wav");
  char buffer[16];

  {
    const OpenedFileCheck check(master, copy);
    const ReadFunction read = check.Read();
    Fd m(dir.path() / "master.wav");
    Fd c(dir.path() / "copy.wav");
    EXPECT_EQ(read(m.get(), buffer, sizeof buffer), 6);
    EXPECT_FALSE(check.ReadBoth()) << "only one of the two was read so far";
    EXPECT_EQ(read(c.get(), buffer, sizeof buffer), 4);
    EXPECT_TRUE(check.ReadBoth());
    EXPECT_FALSE(check.Refused());
  }
  {
    // A correction file the walk saw may be read beside the pair; it is neither of the two.
    const OpenedFileCheck check(master, copy, std::nullopt, IdentityOf(dir.path() / "copy.wvc"));
    const ReadFunction read = check.Read();
    Fd m(dir.path() / "master.wav");
    Fd w(dir.path() / "copy.wvc");
    EXPECT_EQ(read(m.get(), buffer, sizeof buffer), 6);
    EXPECT_EQ(read(w.get(), buffer, sizeof buffer), 3);
    EXPECT_FALSE(check.Refused());
    EXPECT_FALSE(check.ReadBoth());
  }
  {
    // The copy's name now holds another file, as a rename or a link put in its place leaves it.
    const OpenedFileCheck check(master, copy);
    const ReadFunction read = check.Read();
    fs::rename(dir.path() / "other.wav", dir.path() / "copy.wav");
    Fd m(dir.path() / "master.wav");
    Fd c(dir.path() / "copy.wav");
    EXPECT_EQ(read(m.get(), buffer, sizeof buffer), 6);
    errno = 0;
    EXPECT_EQ(read(c.get(), buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ESTALE);
    EXPECT_TRUE(check.Refused());
    EXPECT_FALSE(check.ReadBoth());
  }
  {
    // The master read twice, once through the copy's name: the copy was never read.
    const OpenedFileCheck check(master, copy);
    const ReadFunction read = check.Read();
    Fd m(dir.path() / "master.wav");
    Fd again(dir.path() / "master.wav");
    EXPECT_EQ(read(m.get(), buffer, sizeof buffer), 6);
    EXPECT_EQ(read(again.get(), buffer, sizeof buffer), 6);
    EXPECT_FALSE(check.Refused());
    EXPECT_FALSE(check.ReadBoth());
  }
  {
    // A pair of one file with itself is fine.
    const OpenedFileCheck check(master, master);
    const ReadFunction read = check.Read();
    Fd m(dir.path() / "master.wav");
    EXPECT_EQ(read(m.get(), buffer, sizeof buffer), 6);
    EXPECT_TRUE(check.ReadBoth());
  }
}

}  // namespace
}  // namespace velmaris::cli
