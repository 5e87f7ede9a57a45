/*
 * Lists the files below a root whose names pass a test, each with its size and, on POSIX, its
 * identity and correction file. The POSIX walk reads a folder's names, looks at each entry through
 * the folder's descriptor, resolves links and enters subfolders by recursion, while a shared chain
 * of the open folders' identities stops loops. A root that cannot be read sets the result's error;
 * trouble further down becomes a file entry with a problem text, and the walk goes on. The Windows
 * walk does the same by path and follows no links. Files come in listing order, unsorted.
 */
#include "FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "AudioNames.h"
#include "NameText.h"
#include "input/riff/WavFolder.h"

namespace velmaris::cli {

namespace {

constexpr const char* kVanished = "vanished during the walk";
constexpr const char* kChanged = "changed during the walk";
constexpr const char* kLoop = "symbolic link that loops, not followed";

#ifndef _WIN32

// Inode numbers repeat across devices, so only device and inode together tell files apart. Two
// hard links to one file compare equal.
FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::uint64_t SizeOf(const struct stat& info) {
  return info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Why a descriptor call failed; where descriptors ran out, also which limit to raise.
std::string DescriptorError(int error) {
  std::string text = std::strerror(error);
  if (error == EMFILE) text += " (raise the limit of open files, ulimit -n)";
  if (error == ENFILE) text += " (raise the system's limit of open files, fs.file-max)";
  return text;
}

// Closes a descriptor at the end of its scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same number twice, and by then the number may belong to another open
  // file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

struct Entry {
  std::string name;
  bool folderType = false;  // what the folder listing said, before any look at the entry
};

class Walker {
 public:
  Walker(const std::string& root, const WalkOptions& options) : root_(root), options_(options) {}

  bool Takes(const std::string& name) const {
    return options_.takesName ? options_.takesName(name) : IsWavFileName(name);
  }

  WalkResult Run() {
    // Without O_NOFOLLOW the root itself may be a symbolic link; O_DIRECTORY makes the open fail
    // on a plain file.
    Descriptor rootFd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (rootFd.Fd() < 0 || ::fstat(rootFd.Fd(), &info) != 0) {
      result_.error = EscapedName(root_) + ": " + DescriptorError(errno);
      return std::move(result_);
    }
    // Link targets are compared with this resolved path, since root_ may be relative or pass
    // through links itself. The buffer comes from malloc and is freed here.
    char* real = ::realpath(root_.c_str(), nullptr);
    if (!real) {
      result_.error = EscapedName(root_) + ": " + std::strerror(errno);
      return std::move(result_);
    }
    rootReal_ = real;
    std::free(real);
    // The root opens the chain, so that a link back to it counts as a loop.
    ancestors_.push_back(IdentityOf(info));
    // False here means the root's own listing failed; Enter reports the folders below it.
    if (!WalkFolder(rootFd.Fd(), "")) result_.error = EscapedName(root_) + ": " + folderError_;
    return std::move(result_);
  }

 private:
  void Problem(const std::string& relative, const std::string& why) {
    // Problem entries share the list with the good files, so that pairing still finds them by
    // path; they carry an empty identity and size 0.
    result_.files.push_back({relative, why, {}, 0, {}});
  }

  // Reads the names first and closes the listing, so that only one descriptor per level stays
  // open while the walk goes deeper.
  bool ReadNames(int fd, std::vector<Entry>* entries) {
    // closedir closes the descriptor it was given, while the caller still needs fd for fstatat and
    // openat, so the listing works on a duplicate. The two share one read position, hence the
    // rewind.
    const int listingFd = ::dup(fd);
    DIR* dir = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
    if (!dir) {
      folderError_ = DescriptorError(errno);
      if (listingFd >= 0) ::close(listingFd);
      return false;
    }
    ::rewinddir(dir);
    for (;;) {
      // readdir returns null both at the end and on an error; only an errno cleared before the
      // call tells them apart.
      errno = 0;
      const dirent* e = ::readdir(dir);
      if (!e) break;
      const std::string name = e->d_name;
      if (name == "." || name == ".." || IsHiddenName(name)) continue;
      // Some file systems leave d_type unknown, so this is a hint, used only where the entry
      // itself cannot be examined.
      entries->push_back({name, e->d_type == DT_DIR});
    }
    // Saved now because closedir may overwrite errno.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
      folderError_ = std::strerror(readError);
      return false;
    }
    return true;
  }

  bool WalkFolder(int fd, const std::string& prefix) {
    std::vector<Entry> entries;
    if (!ReadNames(fd, &entries)) return false;
    for (const Entry& entry : entries) Look(fd, prefix + entry.name, entry);
    return true;
  }

  void Look(int fd, const std::string& relative, const Entry& entry) {
    if (options_.beforeEntry) options_.beforeEntry(relative);
    const bool wavName = Takes(entry.name);
    struct stat info {};
    if (::fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that is gone matters only if the walk might have used it: a lost notes.txt passes
      // in silence, a lost take.wav is reported.
      if (wavName || entry.folderType) Problem(relative, errno == ENOENT ? kVanished : std::strerror(errno));
      return;
    }
    if (S_ISLNK(info.st_mode)) {
      Link(fd, relative, entry.name, wavName);
    } else if (S_ISDIR(info.st_mode)) {
      // The identity seen here goes along so that Enter can check that it opened the same folder.
      if (options_.recursive) Enter(fd, entry.name, relative, IdentityOf(info), O_NOFOLLOW);
    } else if (S_ISREG(info.st_mode) && wavName) {
      result_.files.push_back(
          {relative, "", IdentityOf(info), SizeOf(info), Correction(fd, relative, entry.name)});
    }
  }

  bool Inside(const std::string& target) const {
    // The added slash keeps a sibling out: with the root /a/b, /a/b/c is inside and /a/bc is not.
    // The root "/" needs its own case, as "//" would match no resolved path.
    return rootReal_ == "/" || target == rootReal_ || target.rfind(rootReal_ + "/", 0) == 0;
  }

  // The file behind `relative` where it stays inside the root; nothing where it leads nowhere.
  std::optional<std::string> RealPath(const std::string& relative) const {
    char* real = ::realpath((root_ + "/" + relative).c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string target = real;
    std::free(real);
    return target;
  }

  std::optional<FileIdentity> Correction(int fd, const std::string& relative, const std::string& name) const {
    if (ExtensionOf(name) != "wv") return std::nullopt;
    // For take.wv this looks for take.wvc in the same folder. Any failure yields nothing and is
    // not reported as a problem.
    const std::string correction = name + "c";
    struct stat info {};
    if (::fstatat(fd, correction.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    // A linked correction file counts only if its target stays inside the root, the same rule as
    // for the audio files.
    if (S_ISLNK(info.st_mode)) {
      const std::optional<std::string> target = RealPath(relative + "c");
      if (!target || !Inside(*target) || ::fstatat(fd, correction.c_str(), &info, 0) != 0) return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
  }

  // A link is followed only where it stays inside the root and does not lead back to a folder
  // the walk stands in.
  void Link(int fd, const std::string& relative, const std::string& name, bool wavName) {
    const std::optional<std::string> target = RealPath(relative);
    if (!target) {
      // Still the errno of realpath inside RealPath; it is kept before other calls can change it.
      const int error = errno;
      // Where a looping link would have led is unknown, so a recursive walk reports it under any
      // name.
      if (error == ELOOP && (wavName || options_.recursive)) {
        Problem(relative, kLoop);
      } else if (wavName) {
        Problem(relative, error == ENOENT ? "symbolic link to nothing" : std::strerror(error));
      }
      return;
    }
    const bool inside = Inside(*target);
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, 0) != 0) {
      if (wavName) Problem(relative, errno == ENOENT ? kVanished : std::strerror(errno));
      return;
    }
    const bool folder = S_ISDIR(info.st_mode);
    // Links to things the walk would not take anyway are dropped before the inside test, so a link
    // to a text file elsewhere raises no problem.
    if (folder ? !options_.recursive : !(S_ISREG(info.st_mode) && wavName)) return;
    if (!inside) {
      Problem(relative, "symbolic link to a place outside " + EscapedName(root_) + ", not followed");
    } else if (!folder) {
      result_.files.push_back({relative, "", IdentityOf(info), SizeOf(info), Correction(fd, relative, name)});
    } else if (std::find(ancestors_.begin(), ancestors_.end(), IdentityOf(info)) != ancestors_.end()) {
      Problem(relative, kLoop);
    } else {
      Enter(fd, name, relative, IdentityOf(info), 0);
    }
  }

  // `follow` is O_NOFOLLOW for a real folder and 0 for a link that Link has already checked. The
  // descriptor stays open during the recursion, one for each level.
  void Enter(int parent, const std::string& name, const std::string& relative, FileIdentity expected, int follow) {
    Descriptor fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
    if (fd.Fd() < 0) {
      const int error = errno;
      if (error == ENOENT) {
        Problem(relative, kVanished);
      } else if (error == ELOOP || error == ENOTDIR) {
        Problem(relative, kChanged);  // swapped for a link or a file since it was looked at
      } else {
        Problem(relative, "folder cannot be read: " + DescriptorError(error));
      }
      return;
    }
    struct stat info {};
    // The name is resolved anew by openat, so another folder may have taken its place since the
    // look; a different identity shows that.
    if (::fstat(fd.Fd(), &info) != 0 || !(IdentityOf(info) == expected)) {
      Problem(relative, kChanged);
      return;
    }
    // A bind mount can bring a folder back below itself without any link.
    if (std::find(ancestors_.begin(), ancestors_.end(), expected) != ancestors_.end()) {
      Problem(relative, "folder that loops back to a folder above it, not walked");
      return;
    }
    // Push and pop enclose the recursion, so that the chain holds just the folders from the root
    // to the current one: root, a, b while a/b is walked.
    ancestors_.push_back(expected);
    if (!WalkFolder(fd.Fd(), relative + "/")) Problem(relative, "folder cannot be read: " + folderError_);
    ancestors_.pop_back();
  }

  const std::string& root_;
  const WalkOptions& options_;
  std::string rootReal_;
  std::vector<FileIdentity> ancestors_;
  // Set by ReadNames when it fails; meaningful only right after WalkFolder has returned false.
  std::string folderError_;
  WalkResult result_;
};

#else  // Windows: the same listing through std::filesystem; links and junctions are not followed.

namespace fs = std::filesystem;

class Walker {
 public:
  Walker(const std::string& root, const WalkOptions& options) : root_(root), options_(options) {}

  bool Takes(const std::string& name) const {
    return options_.takesName ? options_.takesName(name) : IsWavFileName(name);
  }

  WalkResult Run() {
    std::error_code error;
    if (!fs::is_directory(fs::u8path(root_), error)) {
      result_.error = EscapedName(root_) + ": " + (error ? error.message() : "not a folder");
      return std::move(result_);
    }
    if (!WalkFolder(fs::u8path(root_), "", &error)) result_.error = EscapedName(root_) + ": " + error.message();
    return std::move(result_);
  }

 private:
  bool WalkFolder(const fs::path& folder, const std::string& prefix, std::error_code* error) {
    std::vector<fs::path> names;
    fs::directory_iterator it(folder, *error);
    // An error ends the loop just as the last entry does; the test below tells them apart. Names
    // are collected first, so no listing is being read during the recursion.
    for (const fs::directory_iterator end; !*error && it != end; it.increment(*error)) {
      names.push_back(it->path().filename());
    }
    if (*error) return false;
    for (const fs::path& name : names) {
      const std::string text = name.u8string();
      const std::string relative = prefix + text;
      if (options_.beforeEntry) options_.beforeEntry(relative);
      std::error_code entryError;
      const fs::file_status status = fs::symlink_status(folder / name, entryError);
      const bool wavName = Takes(name.string());
      if (entryError) {
        if (wavName) result_.files.push_back({relative, kVanished, {}, 0, {}});
      } else if (fs::is_symlink(status)) {
        // The target is not examined, so in a recursive walk a link of any name is reported: it
        // might lead to a folder.
        if (wavName || options_.recursive)
          result_.files.push_back({relative, "symbolic link, not followed", {}, 0, {}});
      } else if (fs::is_directory(status)) {
        std::error_code folderError;
        // A separate error code keeps one unreadable subfolder from ending the walk of its parent.
        if (options_.recursive && !WalkFolder(folder / name, relative + "/", &folderError)) {
          result_.files.push_back({relative, "folder cannot be read: " + folderError.message(), {}, 0, {}});
        }
      } else if (fs::is_regular_file(status) && wavName) {
        const auto size = fs::file_size(folder / name, entryError);
        // The identity and correction stay empty here, and a size that cannot be read counts as 0.
        result_.files.push_back({relative, "", {}, entryError ? 0 : static_cast<std::uint64_t>(size), {}});
      }
    }
    return true;
  }

  const std::string& root_;
  const WalkOptions& options_;
  WalkResult result_;
};

#endif

}  // namespace

// The Walker holds references to both arguments and moves its result out, so it serves for one run
// within this expression.
WalkResult WalkTree(const std::string& root, const WalkOptions& options) { return Walker(root, options).Run(); }

}  // namespace velmaris::cli
