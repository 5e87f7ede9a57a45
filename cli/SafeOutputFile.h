#pragma once

// A file the command writes (the difference file, the picture), made so that nothing is ever
// half-written or overwritten by mistake: the bytes go to an unnamed file in the target's folder
// (O_TMPFILE, else a fresh name), which gets its name only once it is complete. The folder is held
// open from the start and every name is made relative to it, so that a folder swapped for a link
// meanwhile is never written into. A failure or an early end leaves nothing behind.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FolderWalk.h"

namespace velmaris::cli {

class SafeOutputFile {
 public:
  // Opens `path`'s folder and the unnamed file in it where `path` may be written: an existing
  // file only with `force`, and then only a regular file (no link, device or folder) that is none
  // of `protect`. Nothing, with the reason, where it may not or cannot be.
  static std::optional<SafeOutputFile> Open(const std::string& path, bool force,
                                            const std::vector<std::string>& protect, std::string* reason);

  SafeOutputFile(SafeOutputFile&& other) noexcept;
  SafeOutputFile& operator=(SafeOutputFile&&) = delete;
  SafeOutputFile(const SafeOutputFile&) = delete;
  ~SafeOutputFile();  // discards the file unless it was committed

  int Descriptor() const { return fd_; }
  // Gives the complete file its name: never over an existing file unless forced, and then, after
  // the checks of Open once more, by a rename that replaces it whole. False with the reason.
  bool Commit(std::string* reason);
  // Called as Commit begins; tests swap folders and files there.
  void BeforePlacing(std::function<void()> hook) { beforePlacing_ = std::move(hook); }

 private:
  SafeOutputFile() = default;

  std::optional<std::string> Refusal() const;
  bool NameTemporary(std::string* reason);
  bool Place(std::string* reason);
  std::string Failure() const;

  std::string path_;
  std::string name_;  // the last part of path_, in folder_
  int folder_ = -1;   // held from Open on
  int fd_ = -1;
  std::string temporary_;  // a name in folder_ that the file has until it is placed
  bool force_ = false;
  bool committed_ = false;
  std::vector<FileIdentity> protect_;
  std::function<void()> beforePlacing_;
};

}  // namespace velmaris::cli
