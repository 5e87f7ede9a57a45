#pragma once

#include <string>
#include <vector>

#include "PairRun.h"

namespace velmaris::cli {

// One line of folder mode: a master with its copy, or a file that has no partner.
struct FolderEntry {
  std::string name;        // the master's name, or the copy's where there is no master
  std::string masterPath;  // empty where the master folder has no such file
  std::string copyPath;    // empty where no copy was found
  std::string problem;     // why the entry has no partner
};

// Pairs every "*.wav" file (any letter case) of `masterDir` with the file of the same name in
// `copyDir`, else with the one name there that matches in another letter case; files left
// without a partner on either side are listed too. Sorted by name.
std::vector<FolderEntry> PairFolders(const std::string& masterDir, const std::string& copyDir,
                                     std::string* error);

struct FolderSettings {
  RunSettings run;
  bool json = false;
  unsigned jobs = 1;
};

// Compares all entries on `jobs` workers, prints one line per entry in name order and a closing
// count (or a JSON array), and returns the worst exit status.
int RunFolders(const std::string& masterDir, const std::string& copyDir, const FolderSettings& settings);

}  // namespace velmaris::cli
