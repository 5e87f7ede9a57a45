/*
 * Writes an output to a file without the target's name and gives it that name only at the end.
 * Open holds the folder, notes which files must not be replaced, checks the target and creates the
 * file. The caller writes through Descriptor and then calls Commit, which syncs the data and lets
 * Place check again and link or rename. Failure texts are read from errno, so they have to be
 * built before another system call can change it.
 */
#include "SafeOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "NameText.h"

namespace velmaris::cli {

namespace {

#ifdef O_PATH
// With O_PATH the folder needs no read permission: the descriptor serves only as the base for
// names.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A bare name such as "diff.wav" has an empty parent path, which open would refuse, so it becomes
// ".".
std::string Folder(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

std::string SystemReason() { return std::strerror(errno); }

// Device and inode together identify a file, so a protected file is recognised under another
// spelling or a hard link too.
FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// A name beside the target for the file until it is placed; O_EXCL and linkat never follow a
// link planted there.
std::string Candidate(int attempt) {
  return ".velmaris-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

// The unnamed file, where it can be reached to be linked.
std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::optional<SafeOutputFile> SafeOutputFile::Open(const std::string& path, bool force,
                                                   const std::vector<std::string>& protect, std::string* reason) {
  SafeOutputFile file;
  file.path_ = path;
  file.name_ = std::filesystem::path(path).filename().string();
  file.force_ = force;
  const std::string folder = Folder(path);
  file.folder_ = ::open(folder.c_str(), kFolderFlags);
  if (file.folder_ < 0) {
    *reason = EscapedName(folder) + ": " + SystemReason();
    return std::nullopt;
  }
  for (const std::string& other : protect) {
    struct stat info {};
    // stat follows links, so a protected link stands for the file it leads to. A path that cannot
    // be looked up adds nothing to the list.
    if (::stat(other.c_str(), &info) == 0) file.protect_.push_back(IdentityOf(info));
  }
  if (const std::optional<std::string> refusal = file.Refusal()) {
    *reason = *refusal;
    return std::nullopt;
  }
#ifdef O_TMPFILE
  // Without O_EXCL here, since that flag would forbid linking the unnamed file to a name later.
  file.fd_ = ::openat(file.folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file.fd_ >= 0) return std::optional<SafeOutputFile>(std::move(file));
  // These errors lead on to a named file below; others, such as a missing write permission, end
  // the attempt.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    *reason = EscapedName(folder) + ": " + SystemReason();
    return std::nullopt;
  }
#endif
  // A file system without unnamed files: a fresh name that nobody else can have made.
  for (int attempt = 0; attempt < 100 && file.fd_ < 0; ++attempt) {
    const std::string candidate = Candidate(attempt);
    // O_EXCL makes a taken name fail with EEXIST, and only then is the next number tried.
    file.fd_ = ::openat(file.folder_, candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd_ >= 0) {
      file.temporary_ = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (file.fd_ < 0) {
    *reason = EscapedName(folder) + ": " + SystemReason();
    return std::nullopt;
  }
  return std::optional<SafeOutputFile>(std::move(file));
}

SafeOutputFile::SafeOutputFile(SafeOutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      folder_(other.folder_),
      fd_(other.fd_),
      temporary_(std::move(other.temporary_)),
      force_(other.force_),
      committed_(other.committed_),
      protect_(std::move(other.protect_)),
      beforePlacing_(std::move(other.beforePlacing_)) {
  // The source gives up its descriptors and temporary name, or its destructor would close and
  // remove what now belongs to the new object.
  other.folder_ = -1;
  other.fd_ = -1;
  other.temporary_.clear();
}

SafeOutputFile::~SafeOutputFile() {
  if (fd_ >= 0) ::close(fd_);
  // Has to come before the folder is closed, since the name is relative to it. An unnamed file
  // needs no removal: it goes with its last descriptor.
  if (!committed_ && !temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  if (folder_ >= 0) ::close(folder_);
}

// The target as it stands in the held folder now.
std::optional<std::string> SafeOutputFile::Refusal() const {
  struct stat target {};
  // A path ending in "/" has no last part, so the folder itself is examined and refused, forced or
  // not. A link is examined as itself, so even a dangling one counts as existing.
  if (::fstatat(folder_, name_.empty() ? "." : name_.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
    // Only a missing target is free to use; a lookup that fails otherwise refuses it.
    if (errno == ENOENT) return std::nullopt;
    return Failure();
  }
  if (!force_) return EscapedName(path_) + " exists: give --force to replace it";
  if (!S_ISREG(target.st_mode)) return EscapedName(path_) + " is not a regular file: not replaced";
  if (std::find(protect_.begin(), protect_.end(), IdentityOf(target)) != protect_.end()) {
    return EscapedName(path_) + " is a file compared: not replaced";
  }
  return std::nullopt;
}

bool SafeOutputFile::Commit(std::string* reason) {
  // The data are synced before the file gets its name, so a write error reported here leaves the
  // target as it was.
  if (::fsync(fd_) != 0) {
    *reason = Failure();
    return false;
  }
  if (beforePlacing_) beforePlacing_();
  if (!Place(reason)) return false;
  committed_ = true;
  return true;
}

// Gives the unnamed file a fresh name beside the target, for the rename that replaces it.
bool SafeOutputFile::NameTemporary(std::string* reason) {
  const std::string self = SelfPath(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = Candidate(attempt);
    // The /proc entry is itself a link, so it must be followed to reach the open file.
    if (::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = candidate;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *reason = Failure();
  return false;
}

// An unforced unnamed file is linked straight to the target. A forced one needs a temporary name
// first, because rename needs a source name. A file that already has a temporary name is renamed
// if forced, else linked.
bool SafeOutputFile::Place(std::string* reason) {
  if (const std::optional<std::string> refusal = Refusal()) {
    *reason = *refusal;
    return false;
  }
  if (!force_ && temporary_.empty()) {
    // A link never replaces: the target appearing meanwhile is refused, not overwritten.
    if (::linkat(AT_FDCWD, SelfPath(fd_).c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    *reason = Failure();
    return false;
  }
  if (temporary_.empty() && !NameTemporary(reason)) return false;
  // Forced, the target is looked at once more as close to the rename as it can be.
  const std::optional<std::string> refusal = force_ ? Refusal() : std::nullopt;
  const bool placed = !refusal && (force_ ? ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0
                                          : ::linkat(folder_, temporary_.c_str(), folder_, name_.c_str(), 0) == 0);
  // Before the unlink below, which could overwrite errno.
  if (!placed) *reason = refusal ? *refusal : Failure();
  // A successful rename has used up the temporary name, but a link leaves it as a second name for
  // the file, and a failure leaves it behind.
  if (!placed || !force_) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  return placed;
}

std::string SafeOutputFile::Failure() const { return EscapedName(path_) + ": " + SystemReason(); }

}  // namespace velmaris::cli
