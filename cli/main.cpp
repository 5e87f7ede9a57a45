// velmaris-cli: the window program's analysis for shells, scripts and folders.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>

#include "Explain.h"
#include "FolderMode.h"
#include "JsonReport.h"
#include "PairRun.h"
#include "UserLocale.h"
#include "report/DayClock.h"
#include "report/RunText.h"

namespace {

using namespace velmaris::cli;

constexpr const char* kUsage =
    "Usage: velmaris-cli [OPTIONS] MASTER COPY\n"
    "       velmaris-cli [OPTIONS] [-r] MASTER_DIR COPY_DIR\n"
    "       velmaris-cli [OPTIONS] --manifest FILE\n"
    "Run 'velmaris-cli --help' for more.\n";

constexpr const char* kFooter =
    "\nWith two files, prints the report of the pair. With two folders, compares every WAV file\n"
    "of MASTER_DIR (a name ending in .wav in any letter case, not starting with \".\") with the\n"
    "file of the same path in COPY_DIR and prints one line per pair in name order, then a count;\n"
    "-r takes the whole trees. --manifest takes the pairs from FILE, one master<TAB>copy line each,\n"
    "paths relative to FILE's folder. Names show bytes outside UTF-8, control characters and the\n"
    "backslash as \\xHH, and a manifest is read the same way.\n"
    "\nBy default, where more than half of the compared samples differ, the copy is also searched\n"
    "for an offset at which the whole overlap equals the master; a line on standard error gives\n"
    "it (copy frame = master frame + offset), and JSON suggested_offset_frames. With --align none\n"
    "or search, sound in front of a file's start frame is unmatched lead-in: the pair differs.\n"
    "\n--explain (and JSON diagnosis) lists the changes that together explain at least 99% of the\n"
    "samples that make a pair different, each with its share: the part left unexplained without it.\n"
    "A diagnosis never changes the verdict.\n"
    "\nExit status: 0 identical, 1 different, 2 not compared (or trouble).\n"
    "With SOURCE_DATE_EPOCH set, the clock stands still at that time, so that the report\n"
    "comes out the same on every run.";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "velmaris-cli: %s\n%s", what.c_str(), kUsage);
  return 2;
}

// SOURCE_DATE_EPOCH asks for output that does not depend on when the program runs.
std::optional<float> FixedClock() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!epoch || !*epoch) return std::nullopt;
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<float>(
      velmaris::LocalSecondsOfDay(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds))));
}

int Run(int argc, char** argv) {
  CLI::App app{"Compares a master WAV file with its copy sample by sample.", "velmaris-cli"};
  app.set_version_flag("--version", "velmaris-cli " VELMARIS_VERSION);
  app.footer(kFooter);
  std::string master;
  std::string copy;
  bool json = false;
  bool jsonLines = false;
  bool recursive = false;
  std::string manifest;
  std::string shardText;
  bool strict = false;
  bool quiet = false;
  bool runs = false;
  bool explain = false;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  app.add_option("MASTER", master, "The master file, or the folder of masters");
  app.add_option("COPY", copy, "The copy, or the folder of copies");
  app.add_flag("--json", json, "Print the figures as JSON instead of the report (folders: one array)");
  app.add_flag("--jsonl", jsonLines, "Print one JSON object per line; folders: each pair as soon as it is done");
  app.add_flag("-r,--recursive", recursive, "Folders: walk both trees and pair files by their path below each");
  app.add_option("--manifest", manifest, "Take the pairs from FILE, one master<TAB>copy line each")
      ->type_name("FILE");
  app.add_option("--shard", shardText, "Only the K-th of N shares of the pairs (1 <= K <= N)")->type_name("K/N");
  app.add_flag("--strict", strict, "Do not compare files whose frame counts differ");
  app.add_flag("-q,--quiet", quiet, "No progress and no note on differing frame counts");
  app.add_flag("--runs", runs,
               "After the report, one line per run of differing frames (two files; --json always has the runs)");
  app.add_flag("--explain", explain,
               "After the report of a pair that differs, the systematic changes that explain it (offset, "
               "swapped channels, polarity, gain, DC, reduced bits, byte order, one-step noise, a missing end), "
               "each with its share (two files; --json always has the diagnosis)");
  app.add_option("-j,--jobs", jobs, "Pairs compared at once in folder mode (default: cores)")
      ->check(CLI::Range(1u, 1024u));
  velmaris::LayoutMode layout = velmaris::LayoutMode::Auto;
  const std::map<std::string, velmaris::LayoutMode> layouts = {{"auto", velmaris::LayoutMode::Auto},
                                                               {"window", velmaris::LayoutMode::Canonical},
                                                               {"chunks", velmaris::LayoutMode::Chunks}};
  app.add_option("--layout", layout,
                 "How a file is read: window (the 44-byte header, as the window program), chunks (the RIFF "
                 "chunks), auto (window for a canonical 16-bit stereo file, chunks otherwise; default)")
      ->type_name("MODE")
      ->transform(CLI::CheckedTransformer(layouts, CLI::ignore_case).description(""));
  bool md5 = false;
  app.add_flag("--md5", md5,
               "Also give the MD5 of each file's sample data, compared or not, and check a BWF MD5 chunk "
               "against it (folders: in the JSON only)");

  velmaris::AlignMode align = velmaris::AlignMode::FirstNonZero;
  const std::map<std::string, velmaris::AlignMode> aligns = {{"first-nonzero", velmaris::AlignMode::FirstNonZero},
                                                             {"none", velmaris::AlignMode::None},
                                                             {"search", velmaris::AlignMode::Search}};
  app.add_option("--align", align,
                 "Where each file's compared part begins: first-nonzero (its first frame with sound, as the "
                 "window program; default), none (frame 0), search (where the copy equals the master: a window "
                 "of W = 4096 frames from the master's first sound, doubled while it repeats itself, found "
                 "exactly within --search-seconds)")
      ->type_name("MODE")
      ->transform(CLI::CheckedTransformer(aligns, CLI::ignore_case).description(""));
  double searchSeconds = 10;
  app.add_option("--search-seconds", searchSeconds,
                 "How far the offset search looks either way, 0 < S <= 600, fractions allowed (default 10)")
      ->type_name("S");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << std::flush;
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << std::endl;
    return 0;
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }

  if (json && jsonLines) return UsageError("give --json or --jsonl, not both");
  if (!(searchSeconds > 0 && searchSeconds <= 600)) return UsageError("--search-seconds: give 0 < S <= 600");
  std::optional<Shard> shard;
  if (!shardText.empty() && !(shard = ParseShard(shardText))) {
    return UsageError("--shard " + shardText + ": give K/N with 1 <= K <= N");
  }
  if (!manifest.empty() && (!master.empty() || !copy.empty() || recursive)) {
    return UsageError("--manifest takes no MASTER, COPY or -r");
  }
  if (manifest.empty() && master.empty()) return UsageError("MASTER is required");
  if (manifest.empty() && copy.empty()) return UsageError("COPY is required");

  PairSettings settings;
  settings.decimalSeparator = UserDecimalSeparator();
  settings.strict = strict;
  settings.quiet = quiet;
  settings.progress = !quiet && isatty(fileno(stderr));
  settings.fixedClock = FixedClock();
  settings.options.layout = layout;
  settings.options.runs = runs || json || jsonLines;
  settings.options.diagnosis = explain || json || jsonLines;
  settings.options.align = align;
  settings.options.searchSeconds = searchSeconds;
  settings.md5 = md5;

  std::error_code ignored;
  const bool masterIsDir = std::filesystem::is_directory(master, ignored);
  const bool copyIsDir = std::filesystem::is_directory(copy, ignored);
  if (masterIsDir != copyIsDir) {
    return UsageError((masterIsDir ? master : copy) + " is a folder and " + (masterIsDir ? copy : master) +
                      " is not: give two files or two folders");
  }
  FolderSettings folder;
  folder.run = settings;
  folder.run.md5OnThreads = false;  // the pairs run side by side already
  folder.json = json;
  folder.jsonLines = jsonLines;
  folder.recursive = recursive;
  folder.jobs = jobs;
  folder.shard = shard;
  if (runs && (masterIsDir || !manifest.empty())) return UsageError("--runs takes two files");
  if (explain && (masterIsDir || !manifest.empty())) return UsageError("--explain takes two files");
  if (!manifest.empty()) return RunManifest(manifest, folder);
  if (masterIsDir) return RunFolders(master, copy, folder);
  if (recursive || shard) {
    return UsageError(std::string(recursive ? "-r" : "--shard") + " takes two folders or --manifest");
  }

  const PairOutcome outcome = RunPair(master, copy, settings, json || jsonLines ? nullptr : stdout, stderr);
  if (json) std::printf("%s\n", JsonText(PairJson(outcome)).c_str());
  if (jsonLines) std::printf("%s\n", JsonLineText(PairJson(outcome)).c_str());
  const auto& comparison = outcome.result.comparison;
  if (runs && !json && !jsonLines && comparison) {
    for (const std::string& line : velmaris::RunLines(*comparison, outcome.result.files(1).sampleRate)) {
      std::printf("%s\n", line.c_str());
    }
  }
  if (explain && !json && !jsonLines) {
    for (const auto& line : ExplainLines(outcome.result)) std::printf("%s\n", line.c_str());
  }
  if (!json && !jsonLines) {
    for (const auto& line : Md5Lines(outcome)) std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
  for (const auto& line : outcome.problems) std::fprintf(stderr, "velmaris-cli: %s\n", line.c_str());
  for (const auto& line : outcome.notes) std::fprintf(stderr, "velmaris-cli: %s\n", line.c_str());
  return ExitStatus(outcome.verdict);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareOutputStreams();
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmaris-cli: %s\n", error.what());
    return 2;
  }
}
