#pragma once

// --write-manifest DIR: the fixity manifests of folder mode's copies, written into DIR as
// manifest-sha256.txt (whole files) and manifest-audio-sha256.txt (their audio), both in
// sha256sum's own lines and relative to the copy folder, so that `sha256sum -c` run there takes
// the first, and manifest-audio-sha256.jsonl with each file's form and format. Each goes through
// a SafeOutputFile: never over an existing file without --force, never half-written.

#include <optional>
#include <string>
#include <vector>

#include "FileDigests.h"
#include "SafeOutputFile.h"

namespace velmaris::cli {

class ManifestWriter {
 public:
  // Nothing, with the reason, where a file may not or cannot be made in `folder`; `protect` as
  // for SafeOutputFile.
  static std::optional<ManifestWriter> Open(const std::string& folder, bool force,
                                            const std::vector<std::string>& protect, std::string* reason);

  // A copy's digests under its path relative to the copy folder, in the order the lines take.
  void Add(const std::string& relative, const DigestedFile& digested);
  // Writes and names the three files; the problems, each naming its file, where that failed.
  std::vector<std::string> Commit();

 private:
  explicit ManifestWriter(std::vector<SafeOutputFile> files) : files_(std::move(files)) {}

  std::vector<SafeOutputFile> files_;  // whole files, audio, the formats
  std::vector<std::string> texts_{3};
  std::vector<std::string> problems_;
};

// The names of the three files, in the order of ManifestWriter's.
extern const char* const kManifestNames[3];

}  // namespace velmaris::cli
