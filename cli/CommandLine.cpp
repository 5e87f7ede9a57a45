/*
 * Binds the options to a CommandLine, checks what was parsed and maps it to the settings of a run.
 * DefineOptions comes before parsing and CheckCommandLine after it, since the check also parses
 * the shard text into the line, which FolderSettingsOf then copies. The first rule broken ends the
 * check with its message. The two settings functions validate nothing themselves, and a folder's
 * settings are built on top of a pair's. PairSettingsOf also asks for the decimal separator, the
 * terminal and the environment, so its result depends on more than the line.
 */
#include "CommandLine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "AudioNames.h"
#include "NameText.h"
#include "OptionRecords.h"
#include "PlotPicture.h"
#include "UserLocale.h"
#include "report/DayClock.h"

namespace velmaris::cli {
namespace {

// Far beyond any residual's level; a limit past it is a slip of the finger.
constexpr double kLargestLimitDb = 1000;

// SOURCE_DATE_EPOCH asks for output that does not depend on when the program runs.
std::optional<float> FixedClock() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  // Unset and empty both mean no fixed clock.
  if (!epoch || !*epoch) return std::nullopt;
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  // Text after the number voids the whole value: "1700000000" is taken, "1700000000x" is not.
  if (*end != '\0') return std::nullopt;
  return static_cast<float>(
      LocalSecondsOfDay(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds))));
}

// Asks about standard error, not standard output, so redirecting the report alone leaves progress
// on.
bool StandardErrorIsTerminal() { return isatty(fileno(stderr)) != 0; }

// Whether two output paths name one file: one file where both exist (links followed), else the
// same place once the folders' links are resolved.
bool SameOutput(const std::string& a, const std::string& b) {
  std::error_code error;
  // Catches two spellings or hard links of one existing file. An error here, as when neither file
  // exists yet, only leads on to the comparison of places.
  if (std::filesystem::equivalent(a, b, error)) return true;
  // weakly_canonical resolves the part of the path that exists and normalizes the rest, so
  // "out/../d.wav" and "d.wav" compare equal before either file is created.
  const std::filesystem::path placeA = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
  if (error) return false;
  const std::filesystem::path placeB = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
  return !error && placeA == placeB;
}

}  // namespace

void DefineOptions(CLI::App& app, CommandLine& line) {
  // hardware_concurrency may return 0 where the count is unknown, so at least one job is kept.
  line.jobs = std::max(1u, std::thread::hardware_concurrency());
  app.add_option("MASTER", line.master, "The master file, or the folder of masters");
  app.add_option("COPY", line.copy, "The copy, or the folder of copies");
  // The options keep references to the fields of `line`, which must therefore outlive the parsing
  // by `app`.
  for (const OptionRecord& record : OptionRecords()) record.define(app, line, record);
}

std::optional<std::string> CheckCommandLine(CommandLine& line, bool masterIsDir) {
  if (line.json && line.jsonLines) return "give --json or --jsonl, not both";
  // Written as a negated range so that NaN, which fails every comparison, is refused too; 600
  // itself passes.
  if (!(line.searchSeconds > 0 && line.searchSeconds <= 600)) return "--search-seconds: " + kSearchSecondsNeed;
  // The assignment inside the condition is what fills line.shard; later checks and
  // FolderSettingsOf read that, not the text.
  if (!line.shardText.empty() && !(line.shard = ParseShard(line.shardText))) {
    return "--shard " + EscapedName(line.shardText) + ": " + kShardNeed;
  }
  // Verifying stands alone: it returns before the checks of the operands and of the remaining
  // options, none of which apply to their values here.
  if (!line.verifyManifest.empty()) {
    if (!line.master.empty() || !line.copy.empty() || !line.manifest.empty()) {
      return "--verify-manifest takes no MASTER, COPY or --manifest";
    }
    return std::nullopt;
  }
  const bool manifest = !line.manifest.empty();
  if (manifest && (!line.master.empty() || !line.copy.empty() || line.recursive)) {
    return "--manifest takes no MASTER, COPY or -r";
  }
  if (!manifest && line.master.empty()) return "MASTER is required";
  if (!manifest && line.copy.empty()) return "COPY is required";

  std::error_code ignored;
  // With the error code ignored, a copy that is missing or cannot be examined counts as not a
  // folder.
  const bool copyIsDir = std::filesystem::is_directory(line.copy, ignored);
  if (masterIsDir != copyIsDir) {
    return EscapedName(masterIsDir ? line.master : line.copy) + " is a folder and " +
           EscapedName(masterIsDir ? line.copy : line.master) + " is not: give two files or two folders";
  }
  // A manifest counts as folder mode although MASTER and COPY are empty, so the options for two
  // files are refused with it.
  const bool folders = masterIsDir || manifest;
  if (!line.copyExtension.empty()) {
    if (AudioExtension(line.copyExtension).empty()) {
      return "--copy-ext: " + kCopyExtensionNeed;
    }
    // Tests masterIsDir rather than `folders`, so a manifest run is refused here as well.
    if (!masterIsDir) return "--copy-ext takes two folders";
  }
  if (line.runs && folders) return "--runs takes two files";
  if (line.residual && folders) return "--residual takes two files";
  if (!line.delta.empty() && folders) return "--delta takes two files";
  if (!line.plot.empty() && folders) return "--plot takes two files";
  if (!line.plot.empty() && !PictureKindOf(line.plot))
    return "--plot " + EscapedName(line.plot) + ": " + kPlotNeed;
  // Two outputs in one place would have one replace the other, so they are compared as files and
  // not as strings.
  if (!line.plot.empty() && !line.delta.empty() && SameOutput(line.delta, line.plot)) {
    return "--delta " + EscapedName(line.delta) + " and --plot " + EscapedName(line.plot) + " name the same file";
  }
  // An absent tolerance passes, 0 passes, and NaN is refused by the negated comparison.
  if (line.tolerance && !(*line.tolerance >= 0)) return "--tolerance: " + kToleranceNeed;
  const std::pair<const char*, const std::optional<double>*> limits[] = {{"--max-peak-db", &line.maxPeakDb},
                                                                         {"--max-rms-db", &line.maxRmsDb}};
  for (const auto& [name, limit] : limits) {
    // The sign is free: -96 and 1000 pass, while 1000.5, infinity and NaN are refused.
    if (*limit && !(std::fabs(**limit) <= kLargestLimitDb)) return std::string(name) + ": " + kLimitNeed;
  }
  if (line.explain && folders) return "--explain takes two files";
  if (!line.writeManifest.empty() && !folders) return "--write-manifest takes two folders or --manifest";
  if (!folders && (line.recursive || line.shard)) {
    // Where both were given, the message names -r only.
    return std::string(line.recursive ? "-r" : "--shard") + " takes two folders or --manifest";
  }
  return std::nullopt;
}

PairSettings PairSettingsOf(const CommandLine& line) {
  PairSettings settings;
  settings.terminal.decimalSeparator = UserDecimalSeparator();
  settings.terminal.strict = line.strict;
  settings.terminal.quiet = line.quiet;
  // Needs both a terminal and no --quiet, so redirected error output gets no progress.
  settings.terminal.progress = !line.quiet && StandardErrorIsTerminal();
  settings.terminal.fixedClock = FixedClock();
  settings.options.layout = line.layout;
  // JSON output turns on the runs, the diagnosis and the residual without their own options.
  settings.options.runs = line.runs || line.AnyJson();
  settings.options.byValue = !line.strict;
  // The picture's title names the findings, and its lanes mark the runs.
  settings.diagnosis = line.explain || line.AnyJson() || !line.plot.empty();
  settings.options.runs = settings.options.runs || !line.plot.empty();
  settings.options.align = line.align;
  settings.options.searchSeconds = line.searchSeconds;
  settings.md5 = line.md5;
  settings.digests = DigestsInOrder(line.digests);
  // The strict form implies the plain one, so --metadata need not be given beside it.
  settings.metadata = line.metadata || line.metadataStrict;
  settings.metadataStrict = line.metadataStrict;
  settings.tolerance = {line.tolerance, line.maxPeakDb, line.maxRmsDb};
  // Must follow the line that sets settings.tolerance, since Any() reads it: a single limit is
  // enough to have the residual measured.
  settings.residual = line.residual || line.AnyJson() || settings.tolerance.Any();
  return settings;
}

FolderSettings FolderSettingsOf(const CommandLine& line) {
  FolderSettings folder;
  folder.pairSettings = PairSettingsOf(line);
  // Digest threads per pair would multiply with the jobs.
  folder.pairSettings.md5OnThreads = false;  // the pairs run side by side already
  folder.pairSettings.digestsOnThreads = false;
  folder.json = line.json;
  folder.jsonLines = line.jsonLines;
  folder.recursive = line.recursive;
  folder.jobs = line.jobs;
  folder.shard = line.shard;
  // Brings ".WAV" to "wav"; an option not given stays empty.
  folder.copyExtension = AudioExtension(line.copyExtension);
  folder.writeManifest = line.writeManifest;
  folder.force = line.force;
  return folder;
}

}  // namespace velmaris::cli
