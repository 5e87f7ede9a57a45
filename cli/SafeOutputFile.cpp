/*
 * Writes a file so that its final name appears only when the content is complete. Open creates a
 * file without a final name in the target's folder, the caller writes through its descriptor, and
 * Commit syncs it and links or renames it into place. An empty temporary_ means the open file has
 * no name at all; Commit and the destructor both go by that. Refusal is a separate check by path
 * that Open does not make itself.
 */
#include "SafeOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "NameText.h"

namespace velmaris::cli {

namespace {

// "out.txt" has an empty parent, which becomes "."; "a/out.txt" gives "a".
std::string Folder(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

std::string SystemReason() { return std::strerror(errno); }

// The process's umask, read without changing it for long: only the main thread runs here.
mode_t CurrentUmask() {
  // umask() tells the old mask only by setting a new one, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::optional<std::string> SafeOutputFile::Refusal(const std::string& path, bool force,
                                                   const std::vector<std::string>& protect) {
  struct stat target {};
  // lstat judges a symbolic link itself, so even a dangling one counts as existing.
  if (::lstat(path.c_str(), &target) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return EscapedName(path) + ": " + SystemReason();
  }
  if (!force) return EscapedName(path) + " exists: give --force to replace it";
  if (!S_ISREG(target.st_mode)) return EscapedName(path) + " is not a regular file: not replaced";
  for (const std::string& other : protect) {
    struct stat file {};
    // Device and inode together identify a file, so a hard link or another spelling of a protected
    // path is caught too.
    if (::stat(other.c_str(), &file) == 0 && file.st_dev == target.st_dev && file.st_ino == target.st_ino) {
      return EscapedName(path) + " is a file compared: not replaced";
    }
  }
  return std::nullopt;
}

std::optional<SafeOutputFile> SafeOutputFile::Open(const std::string& path, bool force, std::string* reason) {
  const std::string folder = Folder(path);
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) return SafeOutputFile(path, fd, "", force);
  // These errors lead to the mkstemp way below; others, such as a folder without write permission,
  // are reported.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    *reason = EscapedName(folder) + ": " + SystemReason();
    return std::nullopt;
  }
#endif
  // A file system without unnamed files: a fresh name that nobody else can have made.
  std::string temporary = (std::filesystem::path(folder) / ".velmaris-XXXXXX").string();
  // mkstemp fills in the X's in place and creates the file with mode 0600, hence the fchmod: a
  // umask of 022 gives 0644.
  const int named = ::mkstemp(temporary.data());
  if (named < 0) {
    *reason = EscapedName(folder) + ": " + SystemReason();
    return std::nullopt;
  }
  ::fchmod(named, 0666 & ~CurrentUmask());
  return SafeOutputFile(path, named, temporary, force);
}

SafeOutputFile::SafeOutputFile(SafeOutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(other.fd_),
      temporary_(std::move(other.temporary_)),
      force_(other.force_),
      committed_(other.committed_) {
  // The moved-from object must neither close the descriptor nor unlink the name, which now belong
  // to this one.
  other.fd_ = -1;
  other.temporary_.clear();
}

SafeOutputFile::~SafeOutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool SafeOutputFile::Commit(std::string* reason) {
  // Synced before it gets its name, so that a late write error leaves the target untouched.
  if (::fsync(fd_) != 0) {
    *reason = EscapedName(path_) + ": " + SystemReason();
    return false;
  }
  std::string named = temporary_;
  if (named.empty()) {
    // Name the unnamed file: directly where nothing may be replaced, else under a fresh name
    // beside the target that the rename below then moves over it.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!force_) {
      // AT_SYMLINK_FOLLOW links the open file behind the /proc entry, not the entry itself. An
      // existing target makes linkat fail with EEXIST.
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        *reason = EscapedName(path_) + ": " + SystemReason();
        return false;
      }
      committed_ = true;
      return true;
    }
    // linkat cannot replace, so the numbers 0 to 99 are tried while names are taken; another error
    // ends the search, and its errno gives the reason below.
    for (int attempt = 0; attempt < 100 && named.empty(); ++attempt) {
      const std::string candidate = (std::filesystem::path(Folder(path_)) /
                                     (".velmaris-" + std::to_string(::getpid()) + "-" + std::to_string(attempt)))
                                        .string();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = candidate;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (named.empty()) {
      *reason = EscapedName(path_) + ": " + SystemReason();
      return false;
    }
  }
  bool placed = false;
  if (force_) {
    placed = std::rename(named.c_str(), path_.c_str()) == 0;
  } else {
    // A hard link never replaces: the target appearing meanwhile is refused, not overwritten.
    placed = ::link(named.c_str(), path_.c_str()) == 0;
    // unlink may change errno, and the reason below needs the one from link.
    const int error = errno;
    ::unlink(named.c_str());
    errno = error;
  }
  if (!placed) {
    *reason = EscapedName(path_) + ": " + SystemReason();
    if (force_) ::unlink(named.c_str());
    return false;
  }
  temporary_.clear();
  committed_ = true;
  return true;
}

}  // namespace velmaris::cli
