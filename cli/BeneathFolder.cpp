#include "BeneathFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmaris::cli {

namespace {

// O_NONBLOCK so that a FIFO planted under a manifest's name does not hold the check.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

BeneathFile Outcome(BeneathOutcome outcome, std::string reason) { return {outcome, -1, std::move(reason)}; }

BeneathFile FromErrno(int error) {
  if (error == ENOENT) return Outcome(BeneathOutcome::Missing, "no such file");
  if (error == EXDEV) return Outcome(BeneathOutcome::Refused, "leaves the copy folder");
  if (error == ELOOP) return Outcome(BeneathOutcome::Refused, "through a link");
  if (error == ENOTDIR) return Outcome(BeneathOutcome::Refused, "through something that is not a folder");
  return Outcome(BeneathOutcome::Failed, std::strerror(error));
}

// Only a regular file is read: a device or a folder under a manifest's name is refused.
BeneathFile Checked(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return FromErrno(error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return Outcome(BeneathOutcome::Refused, "not a regular file");
  }
  return {BeneathOutcome::Opened, fd, ""};
}

// Each folder on the way opened as a folder, the file last, none of them through a link.
BeneathFile OpenByHand(int folder, const std::string& path) {
  if (path.empty() || path.front() == '/') return Outcome(BeneathOutcome::Refused, "leaves the copy folder");
  int at = folder;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (at != folder) ::close(at);
      return Outcome(BeneathOutcome::Refused, "leaves the copy folder");
    }
    const bool last = slash == std::string::npos;
    const int flags = kOpenFlags | O_NOFOLLOW | (last ? 0 : O_DIRECTORY);
    const int fd =
        part.empty() || part == "." ? ::fcntl(at, F_DUPFD_CLOEXEC, 0) : ::openat(at, part.c_str(), flags);
    const int error = errno;
    if (at != folder) ::close(at);
    if (fd < 0) return FromErrno(error);
    if (last) return Checked(fd);
    at = fd;
    start = slash + 1;
  }
}

}  // namespace

BeneathFile OpenBeneath(int folder, const std::string& path, BeneathWay way) {
  if (way == BeneathWay::Kernel) {
    open_how how{};
    how.flags = static_cast<unsigned>(kOpenFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
    if (fd >= 0) return Checked(static_cast<int>(fd));
    if (errno != ENOSYS) return FromErrno(errno);
  }
  return OpenByHand(folder, path);
}

}  // namespace velmaris::cli
