// velmaris-cli: the window program's analysis for shells, scripts and folders.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "AudioNames.h"
#include "CommandLine.h"
#include "DeltaFile.h"
#include "Explain.h"
#include "FolderMode.h"
#include "JsonReport.h"
#include "MetadataText.h"
#include "NameText.h"
#include "OptionRecords.h"
#include "OptionValues.h"
#include "PlotFile.h"
#include "RunPair.h"
#include "UserLocale.h"
#include "VerifyManifest.h"
#include "report/RunText.h"

namespace {

using namespace velmaris::cli;

// Ends in its own newline, which is why UsageError's format string adds none.
constexpr const char* kUsage =
    "Usage: velmaris-cli [OPTIONS] MASTER COPY\n"
    "       velmaris-cli [OPTIONS] [-r] MASTER_DIR COPY_DIR\n"
    "       velmaris-cli [OPTIONS] --manifest FILE\n"
    "       velmaris-cli [OPTIONS] --verify-manifest FILE COPY_DIR\n"
    "Run 'velmaris-cli --help' for more.\n";

// Around folder mode's extensions, which the table of forms gives.
constexpr const char* kFooterHead =
    "\nWith two files, prints the report of the pair. With two folders, compares every audio file\n"
    "of MASTER_DIR (a name ending in ";
// Goes on in the middle of a sentence: Run puts the extension list between the head and this part,
// so the leading space and the first words must fit after the last extension.
constexpr const char* kFooterTail =
    " in any\n"
    "letter case, not starting with \".\") with the file of the same path in COPY_DIR, of the same\n"
    "extension or else of the one other extension there, and prints one line per pair in name\n"
    "order, then a count;\n"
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

// ".wav, .flac, ... or .caf"
std::string ExtensionsText() {
  // The separator goes in front of each name: nothing before the first, " or " before the last, ",
  // " before the others. Three names a, b, c give ".a, .b or .c".
  std::string text;
  for (std::size_t n = 0; n < std::size(kAudioExtensions); ++n) {
    text += n == 0 ? "" : n + 1 < std::size(kAudioExtensions) ? ", " : " or ";
    text.append(".").append(kAudioExtensions[n]);
  }
  return text;
}

// Returns the status as well as printing, so a caller can report and leave in one statement. 2
// keeps a wrong command line apart from 1, which means that the files differ.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "velmaris-cli: %s\n%s", what.c_str(), kUsage);
  return 2;
}

// The file of --delta or --plot, none of `protect`; nothing, with the reason
// on standard error, where it is refused or cannot be opened.
std::optional<SafeOutputFile> OpenOutput(const std::string& path, bool force,
                                         const std::vector<std::string>& protect) {
  std::string reason;
  std::optional<SafeOutputFile> file = SafeOutputFile::Open(path, force, protect, &reason);
  if (!file) std::fprintf(stderr, "velmaris-cli: %s\n", reason.c_str());
  return file;
}

// Two names of one file or folder are compared as asked, with a word that they are one.
void NoteOneFile(const CommandLine& line, bool masterIsDir) {
  std::error_code error;
  // With the error_code overload a path that cannot be looked up gives false instead of throwing,
  // so a missing file draws no remark here. In manifest mode the pairs come from the manifest, and
  // the two names are not looked at.
  if (!line.manifest.empty() || !std::filesystem::equivalent(line.master, line.copy, error)) return;
  std::fprintf(stderr, "velmaris-cli: %s and %s are the same %s\n", EscapedName(line.master).c_str(),
               EscapedName(line.copy).c_str(), masterIsDir ? "folder" : "file");
}

// What the options add after the report of two files.
void PrintAfterReport(const CommandLine& line, const PairOutcome& outcome) {
  if (line.residual) {
    for (const std::string& text : ResidualLines(outcome)) std::printf("%s\n", text.c_str());
  }
  // An identical pair has nothing to measure against the limits, so the tolerance line is kept for
  // pairs that differ, whether or not they passed.
  const bool differs =
      outcome.verdict == velmaris::Verdict::Different || outcome.verdict == velmaris::Verdict::WithinTolerance;
  if (outcome.tolerance && differs) std::printf("%s\n", ToleranceLine(*outcome.tolerance).c_str());
  const auto& comparison = outcome.result.comparison;
  // There are no runs to list where the pair was not compared, so `comparison` is tested before it
  // is dereferenced.
  if (line.runs && comparison) {
    for (const std::string& text :
         velmaris::RunLines(*comparison, velmaris::FormatValuesOf(outcome.result.files(1)).sampleRate)) {
      std::printf("%s\n", text.c_str());
    }
  }
  if (line.explain) {
    for (const auto& text : ExplainLines(outcome)) std::printf("%s\n", text.c_str());
  }
  for (const auto& text : Md5Lines(outcome)) std::printf("%s\n", text.c_str());
  for (const auto& text : DigestLines(outcome)) std::printf("%s\n", text.c_str());
  if (outcome.metadata) {
    for (const auto& text : MetadataLines(*outcome.metadata)) std::printf("%s\n", text.c_str());
  }
}

// Two files: the report, or the JSON, then what the options add after it.
int RunTwoFiles(const CommandLine& line) {
  // Both output files are opened before the comparison, so a refused name ends the run at once
  // with 2 instead of after the files have been read.
  PairSettings settings = PairSettingsOf(line);
  std::optional<DeltaFile> delta;
  if (!line.delta.empty()) {
    std::optional<SafeOutputFile> file = OpenOutput(line.delta, line.force, {line.master, line.copy});
    if (!file) return 2;
    delta.emplace(std::move(*file));
    // The settings hold a plain pointer into `delta`. It must stay in place, neither reassigned
    // nor moved, until RunPair has returned; the same goes for `plot` below.
    settings.extraWatchers.push_back(&*delta);
  }
  std::optional<PlotFile> plot;
  if (!line.plot.empty()) {
    std::optional<SafeOutputFile> file = OpenOutput(line.plot, line.force, {line.master, line.copy});
    if (!file) return 2;
    // The picture kind is dereferenced without a test, so line.plot must by now be a name for
    // which PictureKindOf gives a kind.
    plot.emplace(std::move(*file), *PictureKindOf(line.plot));
    settings.extraWatchers.push_back(plot->Watcher());
  }
  // With JSON asked for, no report stream is passed, which keeps the text report from mixing with
  // the JSON on standard output.
  PairOutcome outcome = RunPair(line.master, line.copy, settings, line.AnyJson() ? nullptr : stdout, stderr);
  int status = PairExitStatus(outcome, settings);
  // The picture and the difference file are completed before anything is printed below, so that
  // the outcome given to PairJson already has their problems and the status is final.
  if (plot) {
    for (std::string& text : plot->Complete(outcome)) {
      // Replaces the comparison's own status: a pair that differs, 1, ends as 2 when its picture
      // has a problem.
      status = 2;
      outcome.problems.push_back(EscapedName(line.plot) + ": " + text);
    }
  }
  if (delta) {
    const auto& comparison = outcome.result.comparison;
    for (std::string& text :
         delta->Complete(comparison ? &*comparison : nullptr, outcome.verdict == velmaris::Verdict::Identical)) {
      // Only a message containing these words makes the run fail; other messages about the
      // difference file are printed but leave the status alone. The wording is thus part of the
      // contract with DeltaFile::Complete.
      if (text.find("not written") != std::string::npos) status = 2;
      outcome.problems.push_back(EscapedName(line.delta) + ": " + text);
    }
  }
  if (line.json) std::printf("%s\n", JsonText(PairJson(outcome)).c_str());
  if (line.jsonLines) std::printf("%s\n", JsonLineText(PairJson(outcome)).c_str());
  if (!line.AnyJson()) PrintAfterReport(line, outcome);
  // Standard output is buffered apart from standard error; without the flush, the problems and
  // notes could appear ahead of the report on a shared terminal or log.
  std::fflush(stdout);
  for (const auto& text : outcome.problems) std::fprintf(stderr, "velmaris-cli: %s\n", text.c_str());
  for (const auto& text : outcome.notes) std::fprintf(stderr, "velmaris-cli: %s\n", text.c_str());
  return status;
}

// --verify-manifest: only the options of every mode go with it.
int RunCheck(const CLI::App& app, CommandLine& line) {
  for (const OptionRecord& record : OptionRecords()) {
    // Takes the last of the comma-separated names: "-x,--example" gives "--example". Without a
    // comma, rfind gives npos, and adding 1 wraps to 0, so the whole string is kept.
    const std::string name = record.names.substr(record.names.rfind(',') + 1);
    if (record.modes != OptionModes::Any && app.count(name) > 0) {
      return UsageError(name + " does not go with --verify-manifest");
    }
  }
  // There is no master folder in this mode, hence the fixed false.
  if (const std::optional<std::string> wrong = CheckCommandLine(line, false)) return UsageError(*wrong);
  // The time is read once, before the check starts, so all JSON lines of one check bear the same
  // time however long the digests take. at() throws if either value is absent, and main turns that
  // into status 2.
  const VerifySettings settings{.manifest = line.verifyManifest.at(0),
                                .copyDir = line.verifyManifest.at(1),
                                .json = line.json,
                                .jsonLines = line.jsonLines,
                                .checkedAt = CheckTime()};
  return RunVerifyManifest(settings);
}

int Run(int argc, char** argv) {
  CLI::App app{"Compares a master WAV file with its copy sample by sample.", "velmaris-cli"};
  app.footer(kFooterHead + ExtensionsText() + kFooterTail);
  CommandLine line;
  DefineOptions(app, line);
  // The library reports help and version requests as exceptions derived from ParseError. Their
  // handlers must stay ahead of the ParseError one, or --help would end as a usage error with
  // status 2.
  try {
    std::vector<std::string> words = WithEmptyValuesSpelt(argc, argv);
    std::vector<char*> spelt;
    // `spelt` points into the strings of `words`, so `words` must not change or go out of scope
    // before the parse is done.
    for (std::string& word : words) spelt.push_back(word.data());
    app.parse(static_cast<int>(spelt.size()), spelt.data());
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << std::flush;
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << std::endl;
    return 0;
  } catch (const CLI::ParseError& error) {
    return UsageError(EscapedName(error.what()));  // it quotes the command line as given
  }

  // Handled before the master and copy names are looked at, since this mode takes both of its
  // paths from its own option.
  if (!line.verifyManifest.empty()) return RunCheck(app, line);
  std::error_code ignored;
  // A master that is missing or cannot be read counts as "not a folder" and does not throw, so it
  // goes on as a file name.
  const bool masterIsDir = std::filesystem::is_directory(line.master, ignored);
  // Comes before the remark about one file, so that a wrong command line prints the usage error
  // alone.
  if (const std::optional<std::string> wrong = CheckCommandLine(line, masterIsDir)) return UsageError(*wrong);
  NoteOneFile(line, masterIsDir);
  if (!line.manifest.empty()) return RunManifest(line.manifest, FolderSettingsOf(line));
  if (masterIsDir) return RunFolders(line.master, line.copy, FolderSettingsOf(line));
  return RunTwoFiles(line);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the first output, help and error messages included.
  PrepareOutputStreams();
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    // An exception that escaped would end the process abnormally, outside the documented statuses;
    // here it becomes 2, trouble, and is not mistaken for a pair that differs.
    std::fprintf(stderr, "velmaris-cli: %s\n", error.what());
    return 2;
  }
}
