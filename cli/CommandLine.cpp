#include "CommandLine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "AudioNames.h"
#include "NameText.h"
#include "OptionValues.h"
#include "PlotPicture.h"
#include "UserLocale.h"
#include "report/DayClock.h"

namespace velmaris::cli {
namespace {

// Far beyond any residual's level; a limit past it is a slip of the finger.
constexpr double kLargestLimitDb = 1000;

// What an option takes, as its usage error says it.
const std::string kFileNeed = "give a file name";
const std::string kShardNeed = "give K/N with 1 <= K <= N";
const std::string kToleranceNeed = "give N >= 0";
const std::string kLimitNeed = "give -1000 <= X <= 1000";
const std::string kSearchSecondsNeed = "give 0 < S <= 600";
const std::string kPlotNeed = "give a name ending in .png, .svg or .pdf";
const std::string kCopyExtensions = [] {
  std::string list;
  for (const std::string_view extension : kAudioExtensions)
    list += (list.empty() ? "" : ", ") + std::string(extension);
  return list;
}();
const std::string kCopyExtensionNeed = "one of " + kCopyExtensions;

// SOURCE_DATE_EPOCH asks for output that does not depend on when the program runs.
std::optional<float> FixedClock() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch || !*epoch) return std::nullopt;
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<float>(
      LocalSecondsOfDay(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds))));
}

bool StandardErrorIsTerminal() { return isatty(fileno(stderr)) != 0; }

// Whether two output paths name one file: one file where both exist (links followed), else the
// same place once the folders' links are resolved.
bool SameOutput(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  const std::filesystem::path placeA = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
  if (error) return false;
  const std::filesystem::path placeB = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
  return !error && placeA == placeB;
}

// The operands, the output forms and where the pairs come from.
void DefineInputOptions(CLI::App& app, CommandLine& line) {
  app.add_option("MASTER", line.master, "The master file, or the folder of masters");
  app.add_option("COPY", line.copy, "The copy, or the folder of copies");
  app.add_flag("--json", line.json, "Print the figures as JSON instead of the report (folders: one array)");
  app.add_flag("--jsonl", line.jsonLines,
               "Print one JSON object per line; folders: each pair as soon as it is done");
  app.add_flag("-r,--recursive", line.recursive,
               "Folders: walk both trees and pair files by their path below each");
  app.add_option("--manifest", line.manifest, "Take the pairs from FILE, one master<TAB>copy line each")
      ->type_name("FILE")
      ->check(Given(kFileNeed));
  app.add_option("--shard", line.shardText, "Only the K-th of N shares of the pairs (1 <= K <= N)")
      ->type_name("K/N")
      ->check(Given(kShardNeed));
}

// The residual, the limits a pair may pass within, and the files drawn from it.
void DefineResidualOptions(CLI::App& app, CommandLine& line) {
  app.add_flag("--residual", line.residual,
               "After the report, the residual (copy - master as compared) per channel and for all: its peak "
               "and RMS in dBFS and the depth of the null (two files; --json always has it)");
  app.add_option("--tolerance", line.tolerance,
                 "A pair that differs by at most N steps of its sample (for float: N of full scale, e.g. 1e-6) "
                 "passes: within tolerance, exit status 0")
      ->type_name("N")
      ->check(DecimalNumber(kToleranceNeed));
  app.add_option("--max-peak-db", line.maxPeakDb,
                 "A pair whose residual peaks at most X dBFS passes (with the other limits given)")
      ->type_name("X")
      ->check(DecimalNumber(kLimitNeed));
  app.add_option("--max-rms-db", line.maxRmsDb,
                 "A pair whose residual's RMS is at most X dBFS passes (with the other limits given)")
      ->type_name("X")
      ->check(DecimalNumber(kLimitNeed));
  app.add_option("--delta", line.delta,
                 "Write copy - master over the compared part to FILE, as a float WAV at the pair's full scale "
                 "(two files)")
      ->type_name("FILE")
      ->check(Given(kFileNeed));
  app.add_option("--plot", line.plot,
                 "Draw where and how loud the copy differs to FILE: PNG, SVG or PDF by its ending (two files)")
      ->type_name("FILE")
      ->check(Given(kPlotNeed));
  app.add_flag("--force", line.force,
               "Replace an existing regular file of --delta or --plot (never the master, the copy, a link or a "
               "device)");
}

// Which pairs are compared and what the report adds.
void DefineComparisonOptions(CLI::App& app, CommandLine& line) {
  app.add_option("--copy-ext", line.copyExtension,
                 "Folders: pair each master only with a copy of this extension (" + kCopyExtensions + ")")
      ->type_name("EXT")
      ->check(Given(kCopyExtensionNeed));
  app.add_flag("--strict", line.strict,
               "Do not compare files whose frame counts or sample formats differ (by default files of "
               "differing bit depths, integer or float, are compared by value)");
  app.add_flag("-q,--quiet", line.quiet, "No progress and no note on differing frame counts");
  app.add_flag("--runs", line.runs,
               "After the report, one line per run of differing frames (two files; --json always has the runs)");
  app.add_flag("--explain", line.explain,
               "After the report of a pair that differs, the systematic changes that explain it (offset, "
               "swapped channels, polarity, gain, DC, reduced bits, byte order, one-step noise, a missing end), "
               "each with its share (two files; --json always has the diagnosis)");
  app.add_option("-j,--jobs", line.jobs, "Pairs compared at once in folder mode (default: cores)")
      ->transform(WholeNumber(1, 1024));
}

// How a file is read, the MD5 of its samples, and where its compared part begins.
void DefineReadingOptions(CLI::App& app, CommandLine& line) {
  const std::vector<std::pair<std::string, LayoutMode>> layouts = {
      {"window", LayoutMode::Canonical}, {"chunks", LayoutMode::Chunks}, {"auto", LayoutMode::Auto}};
  app.add_option("--layout", line.layout,
                 "How a file is read: window (the 44-byte header, as the window program), chunks (the RIFF "
                 "chunks), auto (window for a canonical 16-bit stereo file, chunks otherwise; default)")
      ->type_name("MODE")
      ->transform(OneOf(layouts));
  app.add_flag("--md5", line.md5,
               "Also give the MD5 of each file's sample data, compared or not, and check a BWF MD5 chunk "
               "against it, and the MD5 that flac keeps of the same samples (integer formats; folders: in the "
               "JSON only)");

  const std::vector<std::pair<std::string, AlignMode>> aligns = {
      {"first-nonzero", AlignMode::FirstNonZero}, {"none", AlignMode::None}, {"search", AlignMode::Search}};
  app.add_option("--align", line.align,
                 "Where each file's compared part begins: first-nonzero (its first frame with sound, as the "
                 "window program; default), none (frame 0), search (where the copy equals the master: a window "
                 "of W = 4096 frames from the master's first sound, doubled while it repeats itself, found "
                 "exactly within --search-seconds)")
      ->type_name("MODE")
      ->transform(OneOf(aligns));
  app.add_option("--search-seconds", line.searchSeconds,
                 "How far the offset search looks either way, 0 < S <= 600, fractions allowed (default 10)")
      ->type_name("S")
      ->check(DecimalNumber(kSearchSecondsNeed));
}

}  // namespace

void DefineOptions(CLI::App& app, CommandLine& line) {
  line.jobs = std::max(1u, std::thread::hardware_concurrency());
  // --help lists the options in the order they are added.
  DefineInputOptions(app, line);
  DefineResidualOptions(app, line);
  DefineComparisonOptions(app, line);
  DefineReadingOptions(app, line);
}

std::optional<std::string> CheckCommandLine(CommandLine& line, bool masterIsDir) {
  if (line.json && line.jsonLines) return "give --json or --jsonl, not both";
  if (!(line.searchSeconds > 0 && line.searchSeconds <= 600)) return "--search-seconds: " + kSearchSecondsNeed;
  if (!line.shardText.empty() && !(line.shard = ParseShard(line.shardText))) {
    return "--shard " + EscapedName(line.shardText) + ": " + kShardNeed;
  }
  const bool manifest = !line.manifest.empty();
  if (manifest && (!line.master.empty() || !line.copy.empty() || line.recursive)) {
    return "--manifest takes no MASTER, COPY or -r";
  }
  if (!manifest && line.master.empty()) return "MASTER is required";
  if (!manifest && line.copy.empty()) return "COPY is required";

  std::error_code ignored;
  const bool copyIsDir = std::filesystem::is_directory(line.copy, ignored);
  if (masterIsDir != copyIsDir) {
    return EscapedName(masterIsDir ? line.master : line.copy) + " is a folder and " +
           EscapedName(masterIsDir ? line.copy : line.master) + " is not: give two files or two folders";
  }
  const bool folders = masterIsDir || manifest;
  if (!line.copyExtension.empty()) {
    if (AudioExtension(line.copyExtension).empty()) {
      return "--copy-ext: " + kCopyExtensionNeed;
    }
    if (!masterIsDir) return "--copy-ext takes two folders";
  }
  if (line.runs && folders) return "--runs takes two files";
  if (line.residual && folders) return "--residual takes two files";
  if (!line.delta.empty() && folders) return "--delta takes two files";
  if (!line.plot.empty() && folders) return "--plot takes two files";
  if (!line.plot.empty() && !PictureKindOf(line.plot))
    return "--plot " + EscapedName(line.plot) + ": " + kPlotNeed;
  if (!line.plot.empty() && !line.delta.empty() && SameOutput(line.delta, line.plot)) {
    return "--delta " + EscapedName(line.delta) + " and --plot " + EscapedName(line.plot) + " name the same file";
  }
  if (line.tolerance && !(*line.tolerance >= 0)) return "--tolerance: " + kToleranceNeed;
  const std::pair<const char*, const std::optional<double>*> limits[] = {{"--max-peak-db", &line.maxPeakDb},
                                                                         {"--max-rms-db", &line.maxRmsDb}};
  for (const auto& [name, limit] : limits) {
    if (*limit && !(std::fabs(**limit) <= kLargestLimitDb)) return std::string(name) + ": " + kLimitNeed;
  }
  if (line.explain && folders) return "--explain takes two files";
  if (!folders && (line.recursive || line.shard)) {
    return std::string(line.recursive ? "-r" : "--shard") + " takes two folders or --manifest";
  }
  return std::nullopt;
}

PairSettings PairSettingsOf(const CommandLine& line) {
  PairSettings settings;
  settings.terminal.decimalSeparator = UserDecimalSeparator();
  settings.terminal.strict = line.strict;
  settings.terminal.quiet = line.quiet;
  settings.terminal.progress = !line.quiet && StandardErrorIsTerminal();
  settings.terminal.fixedClock = FixedClock();
  settings.options.layout = line.layout;
  settings.options.runs = line.runs || line.AnyJson();
  settings.options.byValue = !line.strict;
  // The picture's title names the findings, and its lanes mark the runs.
  settings.diagnosis = line.explain || line.AnyJson() || !line.plot.empty();
  settings.options.runs = settings.options.runs || !line.plot.empty();
  settings.options.align = line.align;
  settings.options.searchSeconds = line.searchSeconds;
  settings.md5 = line.md5;
  settings.tolerance = {line.tolerance, line.maxPeakDb, line.maxRmsDb};
  return settings;
}

FolderSettings FolderSettingsOf(const CommandLine& line) {
  FolderSettings folder;
  folder.pairSettings = PairSettingsOf(line);
  folder.pairSettings.md5OnThreads = false;  // the pairs run side by side already
  folder.json = line.json;
  folder.jsonLines = line.jsonLines;
  folder.recursive = line.recursive;
  folder.jobs = line.jobs;
  folder.shard = line.shard;
  folder.copyExtension = AudioExtension(line.copyExtension);
  return folder;
}

}  // namespace velmaris::cli
