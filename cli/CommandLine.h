#pragma once

// The command line: its options, made from their records (OptionRecords.h), then checked and
// turned into the settings of a pair's or a folder's run.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Digest.h"
#include "FolderMode.h"
#include "core/AnalysisOptions.h"

namespace velmaris::cli {

struct CommandLine {
  std::string master;
  std::string copy;
  bool json = false;
  bool jsonLines = false;
  bool recursive = false;
  std::string manifest;
  std::vector<std::string> verifyManifest;  // the manifest and the copy folder
  std::string shardText;
  std::optional<Shard> shard;  // parsed from shardText by CheckCommandLine
  bool strict = false;
  bool quiet = false;
  bool runs = false;
  bool explain = false;
  bool md5 = false;
  std::vector<DigestAlgorithm> digests;  // --digest, as given
  bool metadata = false;                 // both files' metadata side by side
  bool metadataStrict = false;           // and a pair whose metadata differs fails
  unsigned jobs = 1;
  LayoutMode layout = LayoutMode::Auto;
  AlignMode align = AlignMode::FirstNonZero;
  double searchSeconds = 10;
  bool residual = false;
  std::optional<double> tolerance;
  std::optional<double> maxPeakDb;
  std::optional<double> maxRmsDb;
  std::string delta;          // the difference file to write
  std::string plot;           // the picture to draw
  std::string writeManifest;  // the folder of the copies' fixity manifests
  bool force = false;         // replace an existing file of --delta, --plot or --write-manifest
  std::string copyExtension;  // as given; AudioExtension() of it once checked

  bool AnyJson() const { return json || jsonLines; }
};

// Adds the operands and every option to `app`, bound to the fields of `line`.
void DefineOptions(CLI::App& app, CommandLine& line);

// What is wrong with the options as given, for a usage error; nothing when they can run.
// `masterIsDir` tells whether MASTER (and so COPY) names folders.
std::optional<std::string> CheckCommandLine(CommandLine& line, bool masterIsDir);

// The settings of one pair's run, and of a folder's.
PairSettings PairSettingsOf(const CommandLine& line);
FolderSettings FolderSettingsOf(const CommandLine& line);

}  // namespace velmaris::cli
