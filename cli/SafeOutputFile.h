#pragma once

// A file the command writes (the difference file, the picture), made so that nothing is ever
// half-written or overwritten by mistake: the bytes go to an unnamed file in the target's folder
// (O_TMPFILE, else a fresh mkstemp name), which gets its name only once it is complete. A
// symbolic link planted at a temporary name, a failure or an early end leaves nothing behind.

#include <optional>
#include <string>
#include <vector>

#include "FolderWalk.h"

namespace velmaris::cli {

class SafeOutputFile {
 public:
  // Where `path` may be written: an existing file only with `force`, and then only a regular
  // file (no link, device or folder) that is none of `protect`. The reason otherwise.
  static std::optional<std::string> Refusal(const std::string& path, bool force,
                                            const std::vector<std::string>& protect);

  // Opens the unnamed file in `path`'s folder; nothing, with the reason, where it cannot be.
  static std::optional<SafeOutputFile> Open(const std::string& path, bool force, std::string* reason);

  SafeOutputFile(SafeOutputFile&& other) noexcept;
  SafeOutputFile& operator=(SafeOutputFile&&) = delete;
  SafeOutputFile(const SafeOutputFile&) = delete;
  ~SafeOutputFile();  // discards the file unless it was committed

  int Descriptor() const { return fd_; }
  // Gives the complete file its name: never over an existing file unless forced, and then by a
  // rename that replaces it whole. False with the reason where it cannot.
  bool Commit(std::string* reason);

 private:
  SafeOutputFile(std::string path, int fd, std::string temporary, bool force)
      : path_(std::move(path)), fd_(fd), temporary_(std::move(temporary)), force_(force) {}

  std::string path_;
  int fd_ = -1;
  std::string temporary_;  // the mkstemp name, where O_TMPFILE was not to be had
  bool force_ = false;
  bool committed_ = false;
};

}  // namespace velmaris::cli
