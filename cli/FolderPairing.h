#pragma once

// The pair list of folder mode: masters paired with their copies by path relative to each root,
// or read from a manifest. Only names are kept here; the pairs are opened later, one per worker.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FolderWalk.h"

namespace velmaris::cli {

enum class Partner {
  Found,
  NoCopy,         // the master has no copy
  NoMaster,       // the copy has no master
  Ambiguous,      // several copies match the master's name in another letter case
  SeveralCopies,  // several copies hold the master's name under other extensions
};

struct FolderEntry {
  std::string master;  // path below the master root; empty where there is no master
  std::string copy;    // path below the copy root; empty where there is no copy
  Partner partner = Partner::Found;
  std::string masterProblem;  // why the walk could not use the master, else empty
  std::string copyProblem;
  FileIdentity masterIdentity;  // as the walk saw them
  FileIdentity copyIdentity;
  std::optional<FileIdentity> masterCorrection;  // WavPack correction files beside them
  std::optional<FileIdentity> copyCorrection;
  std::uint64_t bytes = 0;              // both files together, where the pair is compared
  std::vector<std::string> candidates;  // SeveralCopies: their paths below the copy root

  // The pair's name: the master's path, or the copy's where there is no master. It orders the
  // list and picks the shard.
  const std::string& Name() const { return master.empty() ? copy : master; }
  bool Comparable() const { return partner == Partner::Found && masterProblem.empty() && copyProblem.empty(); }
};

struct PairList {
  std::string masterRoot;  // where the relative paths start
  std::string copyRoot;
  bool identitiesKnown = false;      // the entries carry what the walk saw
  std::vector<FolderEntry> entries;  // by name, byte order
};

// Pairs each master with the copy of the same relative path; else with the one copy of the same
// path under another extension (a FLAC copy of a WAV master); else with the one copy whose path
// matches in another ASCII letter case where no other master claims it. Files left without a
// partner, and those the walk could not use, are listed too.
PairList PairWalks(const std::string& masterRoot, const std::string& copyRoot, std::vector<WalkedFile> masters,
                   std::vector<WalkedFile> copies);

// The pairs of a manifest: one `master<TAB>copy` line each, paths relative to the manifest's
// folder and written as EscapedName writes them. CR LF line ends are accepted; lines that are
// empty or hold only blanks and TABs are skipped. A path may not hold a NUL byte, raw or escaped;
// a line may not be longer than 65536 bytes besides its end.
// Nothing, with the line and the reason in `error`, where a line is not such a pair or the file
// cannot be read.
std::optional<PairList> ReadManifest(const std::string& path, std::string* error);

// master root + relative path, as shown and opened.
std::string MasterPath(const PairList& list, const FolderEntry& entry);
std::string CopyPath(const PairList& list, const FolderEntry& entry);

// Why the entry is not compared, one line per reason, naming the file; empty for a pair that
// is compared.
std::vector<std::string> EntryProblems(const PairList& list, const FolderEntry& entry);

}  // namespace velmaris::cli
