#pragma once

#include <optional>
#include <string>

#include "RunPair.h"
#include "Shard.h"

namespace velmaris::cli {

struct FolderSettings {
  PairSettings pairSettings;  // for each pair of the list
  bool json = false;          // one JSON array, in name order
  bool jsonLines = false;     // one JSON object per line, as the pairs finish
  bool recursive = false;     // walk the whole trees, not only the two folders
  unsigned jobs = 1;
  std::optional<Shard> shard;  // only this share of the pairs
  std::string copyExtension;   // take only copies of this extension (lower case, no dot)
  std::string writeManifest;   // the folder of the copies' fixity manifests; empty for none
  bool force = false;          // replace the manifests there
};

// Folder mode: pairs the WAV files of the two folders (or trees) by their path below each,
// compares the pairs on `jobs` workers and prints one line per pair in name order, then a
// closing count (or the JSON). Returns the worst exit status.
int RunFolders(const std::string& masterDir, const std::string& copyDir, const FolderSettings& settings);

// The same for the pairs a manifest names.
int RunManifest(const std::string& manifest, const FolderSettings& settings);

}  // namespace velmaris::cli
