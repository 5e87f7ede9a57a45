#pragma once

// Each option of velmaris-cli, defined once: its names, its value, its help text, the modes it is
// taken in and what the shell completes its value to. --help is made from the records, in their
// order; tests hold the completion, the manual and CheckCommandLine's refusals to them.

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "CommandLine.h"

namespace velmaris::cli {

// The modes an option is taken in; in any other it is bad usage. The check of --verify-manifest
// takes only the options of every mode.
enum class OptionModes {
  Any,
  TwoFiles,           // two files only
  TwoFolders,         // two folders only: not the pairs of a manifest
  FoldersOrManifest,  // two folders or the pairs of --manifest
  Comparing,          // every mode that compares pairs: not the check of --verify-manifest
};

// What the shell offers for the option's value.
enum class Completion { Nothing, Files, Directories, Words };

struct OptionRecord {
  std::string names;  // as CLI11 takes them, the short one first: "-j,--jobs"
  // The value's name in the manual and in --help (where CLI11 names a whole number by its type
  // and range instead); empty for a flag.
  std::string value{};
  std::string help;
  OptionModes modes = OptionModes::Any;
  Completion completion = Completion::Nothing;
  std::vector<std::string> words{};  // what Completion::Words offers
  // Adds the option to `app`, bound to its field of `line`.
  std::function<void(CLI::App& app, CommandLine& line, const OptionRecord& record)> define;
};

// Every option, in the order --help lists them.
const std::vector<OptionRecord>& OptionRecords();

// What an option takes, as its usage error says it.
extern const std::string kFileNeed;
extern const std::string kFolderNeed;
extern const std::string kShardNeed;
extern const std::string kToleranceNeed;
extern const std::string kLimitNeed;
extern const std::string kSearchSecondsNeed;
extern const std::string kPlotNeed;
extern const std::string kCopyExtensionNeed;

}  // namespace velmaris::cli
