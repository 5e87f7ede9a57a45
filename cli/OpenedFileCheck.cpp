/*
 * Hands the file layer a read function that looks up which file a descriptor stands for before it
 * reads. Off Windows, each read compares the descriptor's device and inode with the identities
 * given to the constructor, then either notes which file was met or refuses. The notes lie in a
 * record shared with the check, so Refused and ReadBoth tell of the run once its reads are done.
 */
#include "OpenedFileCheck.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmaris::cli {

struct OpenedFileCheck::Record {
  FileIdentity master;
  FileIdentity copy;
  // Empty where there is no correction file; an empty optional equals no identity, so it lets
  // nothing through.
  std::optional<FileIdentity> masterCorrection;
  std::optional<FileIdentity> copyCorrection;
  bool masterSeen = false;
  bool copySeen = false;
  bool refused = false;
};

OpenedFileCheck::OpenedFileCheck(FileIdentity master, FileIdentity copy,
                                 std::optional<FileIdentity> masterCorrection,
                                 std::optional<FileIdentity> copyCorrection)
    : record_(std::make_shared<Record>()) {
  record_->master = master;
  record_->copy = copy;
  record_->masterCorrection = masterCorrection;
  record_->copyCorrection = copyCorrection;
}

ReadFunction OpenedFileCheck::Read() const {
  // The lambda holds the shared pointer itself and not `this`, so it stays usable after the check
  // is gone.
  return [record = record_](int fd, void* buffer, std::size_t size) -> long {
#ifdef _WIN32
    // No inode numbers to compare with here.
    return _read(fd, buffer, static_cast<unsigned>(size));
#else
    // Every read asks again (a stat costs far less than the large read it guards), so that a
    // descriptor number used again for another file is caught too.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    // Both are true where master and copy are one file, and a single read then satisfies ReadBoth.
    const bool master = identity == record->master;
    const bool copy = identity == record->copy;
    const bool correction = identity == record->masterCorrection || identity == record->copyCorrection;
    if (!master && !copy && !correction) {
      // Stays set for the rest of the run, so Refused still tells of it if a later read succeeds.
      // ESTALE gives the caller an errno to report.
      record->refused = true;
      errno = ESTALE;
      return -1;
    }
    // Noted before the read, so a read that fails or finds an empty file counts as well. A
    // correction file sets neither flag.
    record->masterSeen = record->masterSeen || master;
    record->copySeen = record->copySeen || copy;
    for (;;) {
      const ssize_t got = ::read(fd, buffer, size);
      // Only an interrupted read is repeated; 0 at the end of the file and a short count go back
      // to the caller as they are.
      if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
#endif
  };
}

bool OpenedFileCheck::Refused() const { return record_->refused; }

bool OpenedFileCheck::ReadBoth() const { return record_->masterSeen && record_->copySeen; }

}  // namespace velmaris::cli
