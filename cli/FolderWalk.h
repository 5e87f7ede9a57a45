#pragma once

// The walk of one tree of WAV files for folder mode. It follows no symbolic link that loops or
// leads out of the tree, opens every folder relative to its parent's descriptor without following
// a link there, and writes nothing. What it cannot use it lists with the reason, so that folder
// mode can show it as not compared.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmaris::cli {

// Which file the walk saw, so that a file swapped in later is recognised.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct WalkedFile {
  std::string relative;  // path below the root, '/' between the parts, the name's own bytes
  std::string problem;   // why it is not compared; empty for a WAV file that can be read
  FileIdentity identity;
  std::uint64_t size = 0;
  // The correction file that a WavPack file's reader opens beside it (its name and "c"), where
  // that is a file inside the root.
  std::optional<FileIdentity> correction;
};

struct WalkOptions {
  bool recursive = false;  // else the root's own files only
  // Called with an entry's relative path after its folder was read and before the entry is
  // looked at; tests delete or swap files there.
  std::function<void(const std::string& relative)> beforeEntry;
  // Which file names the walk takes; the file dialog's WAV names where none is given.
  std::function<bool(std::string_view name)> takesName = nullptr;
};

struct WalkResult {
  std::string error;              // the root itself cannot be read; nothing was walked
  std::vector<WalkedFile> files;  // in the order found
};

// The files below `root` whose names the options take (by default the WAV files, by the rule
// of the file dialog: hidden names left out), and the
// entries that look like them or like folders but cannot be used: a link that loops or points
// outside the root, a link to nothing, a file or folder that vanished or changed during the
// walk, a folder that cannot be read.
WalkResult WalkTree(const std::string& root, const WalkOptions& options);

}  // namespace velmaris::cli
