/*
 * Holds the command line's options as one table, each record with its names, help text, modes,
 * completion and a function that defines it in CLI11. The helpers Flag, Checked, Choice and their
 * like build those functions from a pointer to a CommandLine field, so the table exists before any
 * App or CommandLine does. A caller walks OptionRecords and calls each record's define with its
 * own App and line, and the parse then fills the fields.
 */
#include "OptionRecords.h"

#include <string_view>
#include <utility>

#include "AudioNames.h"
#include "OptionValues.h"

namespace velmaris::cli {

// These texts say what a value must be and are handed to the checks in the records below.
// kLimitNeed serves both --max-peak-db and --max-rms-db, and kFileNeed both --manifest and
// --delta, so a new wording reaches each of them.
const std::string kFileNeed = "give a file name";
const std::string kFolderNeed = "give a folder";
const std::string kShardNeed = "give K/N with 1 <= K <= N";
const std::string kToleranceNeed = "give N >= 0";
const std::string kLimitNeed = "give -1000 <= X <= 1000";
const std::string kSearchSecondsNeed = "give 0 < S <= 600";
const std::string kPlotNeed = "give a name ending in .png, .svg or .pdf";
const std::string kCopyExtensionNeed = [] {
  std::string need;
  // The first extension brings the words "one of " and later ones a comma, so two words a and b
  // give "one of a, b".
  for (const std::string_view extension : kAudioExtensions)
    need += (need.empty() ? "one of " : ", ") + std::string(extension);
  return need;
}();

namespace {

using Define = std::function<void(CLI::App&, CommandLine&, const OptionRecord&)>;

// A list of pairs and not a map, so the order written in the tables is the order NamesOf hands to
// completion.
template <typename Mode>
using Choices = std::vector<std::pair<std::string, Mode>>;

// The word on the command line and the enumerator need not match: "window" stands for Canonical.
// The words are what users type, so a renamed one breaks their scripts, while an enumerator can be
// renamed freely.
const Choices<LayoutMode> kLayouts = {
    {"window", LayoutMode::Canonical}, {"chunks", LayoutMode::Chunks}, {"auto", LayoutMode::Auto}};
const Choices<DigestAlgorithm> kDigests = {{"sha256", DigestAlgorithm::Sha256},
                                           {"sha512", DigestAlgorithm::Sha512},
                                           {"xxh128", DigestAlgorithm::Xxh128},
                                           {"md5", DigestAlgorithm::Md5}};
const Choices<AlignMode> kAligns = {
    {"first-nonzero", AlignMode::FirstNonZero}, {"none", AlignMode::None}, {"search", AlignMode::Search}};

// Completion takes its words from the same table that OneOf checks against, so a choice added
// there is both offered and accepted. The help texts spell the choices out by hand and need their
// own change.
template <typename Mode>
std::vector<std::string> NamesOf(const Choices<Mode>& choices) {
  std::vector<std::string> names;
  for (const auto& choice : choices) names.push_back(choice.first);
  return names;
}

// Copied into strings of their own, since a record keeps its words as std::string.
std::vector<std::string> AudioExtensionWords() {
  return {std::begin(kAudioExtensions), std::end(kAudioExtensions)};
}

std::string Listed(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : ", ") + word;
  return list;
}

// Only the member pointer is kept; the field is found once a line is passed in. CLI11 then holds a
// reference to that field, so the CommandLine must stay in place until the parse is over. The same
// goes for the helpers below.
Define Flag(bool CommandLine::*field) {
  return [field](CLI::App& app, CommandLine& line, const OptionRecord& record) {
    app.add_flag(record.names, line.*field, record.help);
  };
}

// A value whose text `check` looks at before CLI11 converts it.
template <typename Value>
Define Checked(Value CommandLine::*field, const CLI::Validator& check) {
  // The check is captured by value because callers pass a temporary, while the function lives on
  // in the static table and runs later.
  return [field, check](CLI::App& app, CommandLine& line, const OptionRecord& record) {
    app.add_option(record.names, line.*field, record.help)->type_name(record.value)->check(check);
  };
}

template <typename Mode>
Define Choice(Mode CommandLine::*field, const Choices<Mode>& choices) {
  // The choices are copied for the same reason as the check in Checked. transform, unlike check,
  // may replace the text before CLI11 converts it, which is what lets a word end up as an
  // enumerator.
  return [field, choices](CLI::App& app, CommandLine& line, const OptionRecord& record) {
    app.add_option(record.names, line.*field, record.help)->type_name(record.value)->transform(OneOf(choices));
  };
}

// A choice that may be given again, each time with one value: `--digest sha256 --digest md5`.
template <typename Mode>
Define RepeatedChoice(std::vector<Mode> CommandLine::*field, const Choices<Mode>& choices) {
  return [field, choices](CLI::App& app, CommandLine& line, const OptionRecord& record) {
    // A vector option in CLI11 would otherwise go on taking the arguments after it, so `--digest
    // sha256 a.wav b.wav` would try both file names as digests. One value for each use stops that,
    // and TakeAll gathers the values of repeated uses: `--digest sha256 --digest md5` leaves two
    // entries.
    app.add_option(record.names, line.*field, record.help)
        ->type_name(record.value)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->transform(OneOf(choices));
  };
}

// --help shows CLI11's own name of the value, its type and range ("UINT:UINT in [1 - 1024]").
Define WholeNumberIn(unsigned CommandLine::*field, unsigned low, unsigned high) {
  // Both bounds are allowed values. No type_name is set here, so the record's `value` does not
  // replace the range in --help.
  return [field, low, high](CLI::App& app, CommandLine& line, const OptionRecord& record) {
    app.add_option(record.names, line.*field, record.help)->transform(WholeNumber(low, high));
  };
}

// CLI11's help flag, made anew where the other options are made.
void DefineHelp(CLI::App& app, CommandLine&, const OptionRecord& record) {
  // Setting the help flag replaces the one an App is born with, so -h is not defined twice.
  app.set_help_flag(record.names, record.help);
}

void DefineVersion(CLI::App& app, CommandLine&, const OptionRecord& record) {
  // The two literals are joined at compile time, so VELMARIS_VERSION has to be defined as a quoted
  // string.
  app.set_version_flag(record.names, "velmaris-cli " VELMARIS_VERSION, record.help);
}

// A manifest and the folder of the copies it names.
void DefineVerifyManifest(CLI::App& app, CommandLine& line, const OptionRecord& record) {
  // Exactly two values belong to one use, the manifest first and the folder second; with one the
  // parse fails. option_text shows both names in --help, where a type name would describe a single
  // value.
  app.add_option(record.names, line.verifyManifest, record.help)->option_text(record.value)->expected(2);
}

// The output forms and where the pairs come from.
void AddInputRecords(std::vector<OptionRecord>& records) {
  // Designated initialisers must follow the order in which OptionRecord declares its members:
  // names, value, help, modes, completion, words, define. Members left out take their defaults, so
  // an option without `modes`, like this one, gets the record's own default.
  records.push_back({.names = "-h,--help", .help = "Print this help message and exit", .define = DefineHelp});
  records.push_back(
      {.names = "--version", .help = "Display program version information and exit", .define = DefineVersion});
  records.push_back({.names = "--json",
                     .help = "Print the figures as JSON instead of the report (folders: one array)",
                     .define = Flag(&CommandLine::json)});
  records.push_back({.names = "--jsonl",
                     .help = "Print one JSON object per line; folders: each pair as soon as it is done",
                     .define = Flag(&CommandLine::jsonLines)});
  // For two folders only: a manifest names its pairs itself and leaves no tree to walk.
  records.push_back({.names = "-r,--recursive",
                     .help = "Folders: walk both trees and pair files by their path below each",
                     .modes = OptionModes::TwoFolders,
                     .define = Flag(&CommandLine::recursive)});
  records.push_back({.names = "--manifest",
                     .value = "FILE",
                     .help = "Take the pairs from FILE, one master<TAB>copy line each",
                     .completion = Completion::Files,
                     .define = Checked(&CommandLine::manifest, Given(kFileNeed))});
  // The two words in `value` match the two values DefineVerifyManifest expects; change them
  // together.
  records.push_back({.names = "--verify-manifest",
                     .value = "FILE COPY_DIR",
                     .help = "Check the files of COPY_DIR against the fixity manifest FILE, without a master: "
                             "sha256sum's or md5sum's lines, or a BagIt manifest beside its bagit.txt; a name "
                             "beginning manifest-audio- holds audio digests",
                     .completion = Completion::Files,
                     .define = DefineVerifyManifest});
  // The field receives the text whole, so 2/3 arrives as "2/3" and is still to be split into K and
  // N by whoever uses it.
  records.push_back({.names = "--shard",
                     .value = "K/N",
                     .help = "Only the K-th of N shares of the pairs (1 <= K <= N)",
                     .modes = OptionModes::FoldersOrManifest,
                     .define = Checked(&CommandLine::shardText, Given(kShardNeed))});
}

// The residual, the limits a pair may pass within, and the files drawn from it.
void AddResidualRecords(std::vector<OptionRecord>& records) {
  records.push_back({.names = "--residual",
                     .help =
                         "After the report, the residual (copy - master as compared) per channel and for all: "
                         "its peak and RMS in dBFS and the depth of the null (two files; --json always has it)",
                     .modes = OptionModes::TwoFiles,
                     .define = Flag(&CommandLine::residual)});
  // N counts in the pair's own unit: with N = 1 an integer sample may be one step off, while for
  // float the same 1 would be the whole of full scale. That is why fractions such as 1e-6 have to
  // be accepted.
  records.push_back({.names = "--tolerance",
                     .value = "N",
                     .help = "A pair that differs by at most N steps of its sample (for float: N of full scale, "
                             "e.g. 1e-6) passes: within tolerance, exit status 0",
                     .modes = OptionModes::Comparing,
                     .define = Checked(&CommandLine::tolerance, DecimalNumber(kToleranceNeed))});
  // Each limit fills a field of its own, so a pair can be held to the peak, to the RMS or to both.
  records.push_back({.names = "--max-peak-db",
                     .value = "X",
                     .help = "A pair whose residual peaks at most X dBFS passes (with the other limits given)",
                     .modes = OptionModes::Comparing,
                     .define = Checked(&CommandLine::maxPeakDb, DecimalNumber(kLimitNeed))});
  records.push_back({.names = "--max-rms-db",
                     .value = "X",
                     .help = "A pair whose residual's RMS is at most X dBFS passes (with the other limits given)",
                     .modes = OptionModes::Comparing,
                     .define = Checked(&CommandLine::maxRmsDb, DecimalNumber(kLimitNeed))});
  // One FILE holds the difference of one pair, hence the mode for two files; --plot is bound the
  // same way.
  records.push_back({.names = "--delta",
                     .value = "FILE",
                     .help = "Write copy - master over the compared part to FILE, as a float WAV at the pair's "
                             "full scale (two files)",
                     .modes = OptionModes::TwoFiles,
                     .completion = Completion::Files,
                     .define = Checked(&CommandLine::delta, Given(kFileNeed))});
  records.push_back({.names = "--plot",
                     .value = "FILE",
                     .help = "Draw where and how loud the copy differs to FILE: PNG, SVG or PDF by its ending "
                             "(two files)",
                     .modes = OptionModes::TwoFiles,
                     .completion = Completion::Files,
                     .define = Checked(&CommandLine::plot, Given(kPlotNeed))});
  // The file names in this help repeat kManifestNames by hand, so a renamed manifest must be
  // changed here too.
  records.push_back({.names = "--write-manifest",
                     .value = "DIR",
                     .help =
                         "Folders: write the copies' fixity manifests into DIR: manifest-sha256.txt (whole "
                         "files) and manifest-audio-sha256.txt (their audio) in sha256sum's lines, relative to "
                         "the copy folder, and manifest-audio-sha256.jsonl with each file's format",
                     .modes = OptionModes::FoldersOrManifest,
                     .completion = Completion::Directories,
                     .define = Checked(&CommandLine::writeManifest, Given(kFolderNeed))});
  // It serves options of different modes, --delta and --plot for two files and --write-manifest
  // for folders or a manifest, so it cannot take the mode of any one of them.
  records.push_back({.names = "--force",
                     .help = "Replace an existing regular file of --delta, --plot or --write-manifest (never the "
                             "master, the copy, a link or a device)",
                     .modes = OptionModes::Comparing,
                     .define = Flag(&CommandLine::force)});
}

// Which pairs are compared and what the report adds.
void AddComparisonRecords(std::vector<OptionRecord>& records) {
  // Listed in the help and offered by completion from this one vector. kCopyExtensionNeed walks
  // the same kAudioExtensions, so an extension added there appears in the help, the completion and
  // the message.
  const std::vector<std::string> extensions = AudioExtensionWords();
  records.push_back(
      {.names = "--copy-ext",
       .value = "EXT",
       .help = "Folders: pair each master only with a copy of this extension (" + Listed(extensions) + ")",
       .modes = OptionModes::TwoFolders,
       .completion = Completion::Words,
       .words = extensions,
       .define = Checked(&CommandLine::copyExtension, Given(kCopyExtensionNeed))});
  records.push_back({.names = "--strict",
                     .help =
                         "Do not compare files whose frame counts or sample formats differ (by default files of "
                         "differing bit depths, integer or float, are compared by value)",
                     .modes = OptionModes::Comparing,
                     .define = Flag(&CommandLine::strict)});
  records.push_back({.names = "-q,--quiet",
                     .help = "No progress and no note on differing frame counts",
                     .define = Flag(&CommandLine::quiet)});
  records.push_back({.names = "--runs",
                     .help =
                         "After the report, one line per run of differing frames (two files; --json always has "
                         "the runs)",
                     .modes = OptionModes::TwoFiles,
                     .define = Flag(&CommandLine::runs)});
  // Binds only its own flag, as --runs and --residual do, so the three can be asked for together
  // or singly.
  records.push_back({.names = "--explain",
                     .help = "After the report of a pair that differs, the systematic changes that explain it "
                             "(offset, swapped channels, polarity, gain, DC, reduced bits, byte order, one-step "
                             "noise, a missing end), each with its share (two files; --json always has the "
                             "diagnosis)",
                     .modes = OptionModes::TwoFiles,
                     .define = Flag(&CommandLine::explain)});
  // 1 and 1024 are accepted, 0 and 1025 refused. Without the option the field keeps the value
  // CommandLine gave it, since defining an option does not set it.
  records.push_back({.names = "-j,--jobs",
                     .value = "N",
                     .help = "Pairs compared at once in folder mode (default: cores)",
                     .modes = OptionModes::Comparing,
                     .define = WholeNumberIn(&CommandLine::jobs, 1, 1024)});
}

// How a file is read, the MD5 of its samples, and where its compared part begins.
void AddReadingRecords(std::vector<OptionRecord>& records) {
  // Completion and parse both draw on kLayouts here, and on kDigests and kAligns in the records
  // for --digest and --align. Pairing one table's names with another's choices would offer words
  // that the parse refuses.
  records.push_back({.names = "--layout",
                     .value = "MODE",
                     .help = "How a file is read: window (the 44-byte header, as the window program), chunks (the "
                             "RIFF chunks), auto (window for a canonical 16-bit stereo file, chunks otherwise; "
                             "default)",
                     .modes = OptionModes::Comparing,
                     .completion = Completion::Words,
                     .words = NamesOf(kLayouts),
                     .define = Choice(&CommandLine::layout, kLayouts)});
  records.push_back({.names = "--md5",
                     .help = "Also give the MD5 of each file's sample data, compared or not, and check a BWF MD5 "
                             "chunk against it, and the MD5 that flac keeps of the same samples (integer formats; "
                             "folders: in the JSON only)",
                     .modes = OptionModes::Comparing,
                     .define = Flag(&CommandLine::md5)});
  // Separate from --md5 although md5 is among its words: this fills the list of digests, --md5
  // sets a flag of its own, and neither switches the other on.
  records.push_back({.names = "--digest",
                     .value = "ALG",
                     .help =
                         "Also give each file's digest by ALG (sha256, sha512, xxh128, md5; may be given "
                         "again): of its audio, the samples in the form flac hashes them (floats as stored), "
                         "the same for a WAV and its FLAC, WavPack, AIFF, W64 and CAF copies; and of the whole "
                         "file (folders: in the JSON only)",
                     .completion = Completion::Words,
                     .words = NamesOf(kDigests),
                     .define = RepeatedChoice(&CommandLine::digests, kDigests)});
  records.push_back({.names = "--metadata",
                     .help = "After the report, the metadata of both files side by side: each field (bext, iXML, "
                             "axml, LIST INFO, cue, smpl, fmt, every other chunk by its digest) that is not kept, "
                             "then how many are (JSON: metadata)",
                     .modes = OptionModes::Comparing,
                     .define = Flag(&CommandLine::metadata)});
  // Sets metadataStrict and leaves `metadata` untouched, so code that decides whether to compare
  // metadata has to look at both flags.
  records.push_back({.names = "--metadata-strict",
                     .help = "As --metadata, and a pair whose metadata differs exits with 1; its verdict stays "
                             "that of the samples",
                     .modes = OptionModes::Comparing,
                     .define = Flag(&CommandLine::metadataStrict)});
  records.push_back({.names = "--align",
                     .value = "MODE",
                     .help =
                         "Where each file's compared part begins: first-nonzero (its first frame with sound, as "
                         "the window program; default), none (frame 0), search (where the copy equals the "
                         "master: a window of W = 4096 frames from the master's first sound, doubled while it "
                         "repeats itself, found exactly within --search-seconds)",
                     .modes = OptionModes::Comparing,
                     .completion = Completion::Words,
                     .words = NamesOf(kAligns),
                     .define = Choice(&CommandLine::align, kAligns)});
  // The range leaves out 0 and takes in 600, so 0.5 is a proper value and 0 is not. The number
  // matters to --align search; defining it here does not choose that mode.
  records.push_back(
      {.names = "--search-seconds",
       .value = "S",
       .help = "How far the offset search looks either way, 0 < S <= 600, fractions allowed (default 10)",
       .modes = OptionModes::Comparing,
       .define = Checked(&CommandLine::searchSeconds, DecimalNumber(kSearchSecondsNeed))});
}

}  // namespace

// The table is built at the first call and the reference stays good until the program ends, so
// callers may keep pointers into it. Do not call this while another file's globals are being
// initialised: the need texts and choice tables above are globals too and might not be built yet.
const std::vector<OptionRecord>& OptionRecords() {
  static const std::vector<OptionRecord> kRecords = [] {
    std::vector<OptionRecord> all;
    // Records stand in the order they are added, and whoever walks the table meets them so. A new
    // option belongs in the group it resembles, not simply at the end.
    AddInputRecords(all);
    AddResidualRecords(all);
    AddComparisonRecords(all);
    AddReadingRecords(all);
    return all;
  }();
  return kRecords;
}

}  // namespace velmaris::cli
