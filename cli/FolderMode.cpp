#include "FolderMode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "AudioNames.h"
#include "FolderPairing.h"
#include "FolderProgress.h"
#include "FolderWalk.h"
#include "JsonReport.h"
#include "ManifestWriter.h"
#include "NameText.h"
#include "OpenFileBudget.h"
#include "OpenedFileCheck.h"
#include "OrderedPrinter.h"
#include "StatusLine.h"
#include "WorkerPool.h"
#include "input/forms/LosslessReaders.h"
#include "report/ReportText.h"

namespace velmaris::cli {

namespace {

// Finished pairs the printer holds at most while it waits for an earlier one: enough that a
// long file does not stall the workers behind it at once, few enough that memory stays small.
constexpr std::size_t kHeldPairs = 256;

// The pair line's word for its metadata; "not compared" where a file's metadata was not read.
const char* MetadataWord(const metadata::MetadataComparison& comparison) {
  if (!comparison.compared) return "\tmetadata not compared";
  return comparison.Same() ? "\tmetadata kept" : "\tmetadata differs";
}

std::string Indented(const std::string& text) {
  std::string out = "  ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

class FolderComparison {
 public:
  FolderComparison(PairList list, const FolderSettings& settings) : list_(std::move(list)), settings_(settings) {
    pairSettings_ = settings_.pairSettings;
    pairSettings_.terminal.progress = false;  // one line for the whole list instead
    for (const FolderEntry& entry : list_.entries) totalBytes_ += entry.bytes;
  }

  int CompareAll() {
    OrderedPrinter printer(kHeldPairs, settings_.jsonLines,
                           {[this](std::size_t, const FinishedPair& pair) { Write(pair); },
                            [this](const FinishedPair& pair) { Finished(pair); }, [this] { ShowProgress(); }});
    start_ = std::chrono::steady_clock::now();
    BoundByOpenFiles();
    if (settings_.json) std::fputs("[", stdout);
    if (settings_.writeManifest.empty()) {
      RunWorkers(settings_.jobs, list_.entries.size(), [&](std::size_t i) { printer.HandIn(i, Compare(i)); });
    } else {
      copyDigests_.resize(list_.entries.size());
      RunWorkers(settings_.jobs, list_.entries.size(), [&](std::size_t i) {
        DigestCopy(i);
        printer.HandIn(i, Compare(i));
      });
    }
    status_.Clear();
    if (settings_.json) {
      std::fputs(written_ == 0 ? "]\n" : "\n]\n", stdout);
    } else if (!settings_.jsonLines) {
      if (settings_.pairSettings.tolerance.Any()) {
        std::printf("%zu identical, %zu within tolerance, %zu different, %zu not compared\n", counts_[0],
                    withinTolerance_, counts_[1], counts_[2]);
      } else {
        std::printf("%zu identical, %zu different, %zu not compared\n", counts_[0], counts_[1], counts_[2]);
      }
      if (settings_.pairSettings.metadata) {
        std::printf("%zu %s whose metadata differs\n", metadataDiffers_, metadataDiffers_ == 1 ? "pair" : "pairs");
      }
    }
    std::fflush(stdout);
    return worst_;
  }

  // Each copy's digests in name order, into `writer`.
  void AddCopies(ManifestWriter& writer) const {
    for (std::size_t i = 0; i < copyDigests_.size(); ++i) {
      if (copyDigests_[i]) writer.Add(list_.entries[i].copy, *copyDigests_[i]);
    }
  }

 private:
  // The copy read alone for the manifests, beside its pair's comparison.
  void DigestCopy(std::size_t i) {
    const FolderEntry& entry = list_.entries[i];
    if (entry.copy.empty() || !entry.copyProblem.empty()) return;
    static const forms::LosslessReaders kReaders;
    copyDigests_[i] = DigestFile(CopyPath(list_, entry), {DigestAlgorithm::Sha256}, &kReaders, {}, false);
  }

  std::size_t Descriptors(const FolderEntry& entry) const {
    return PairDescriptors(MasterPath(list_, entry), CopyPath(list_, entry), pairSettings_.diagnosis);
  }

  // Where the limit of open files leaves room for fewer pairs than there are workers for, the
  // pairs wait for their descriptors; where not even one fits, they are compared one by one.
  void BoundByOpenFiles() {
    std::size_t comparable = 0;
    std::size_t most = 0;
    for (const FolderEntry& entry : list_.entries) {
      if (!entry.Comparable()) continue;
      ++comparable;
      most = std::max(most, Descriptors(entry));
    }
    const std::size_t wanted = std::min<std::size_t>(settings_.jobs, comparable);
    if (wanted < 2) return;
    const std::optional<DescriptorRoom> room = RoomForDescriptors();
    if (!room || room->spare >= wanted * most) return;
    budget_.emplace(std::max(room->spare, most));
    const std::size_t atOnce = room->spare / most;
    if (atOnce == 0) return;
    std::fprintf(stderr, "velmaris-cli: the limit of open files (%llu) lets %zu %s be open at once, not %zu\n",
                 static_cast<unsigned long long>(room->limit), atOnce, atOnce == 1 ? "pair" : "pairs", wanted);
  }

  FinishedPair Compare(std::size_t i) {
    const FolderEntry& entry = list_.entries[i];
    const std::string name = EscapedName(entry.Name());
    PairOutcome outcome;
    try {
      const BudgetShare share(budget_ && entry.Comparable() ? &*budget_ : nullptr,
                              entry.Comparable() ? Descriptors(entry) : 0);
      outcome = Outcome(entry, name);
    } catch (const std::exception& error) {
      outcome = PairOutcome{};
      outcome.problems = {name + ": " + error.what() + ", not compared"};
    }
    FinishedPair pair;
    pair.status = PairExitStatus(outcome, pairSettings_);
    pair.metadataDiffers = outcome.MetadataDiffers();
    pair.verdictStatus = ExitStatus(outcome.verdict);
    pair.withinTolerance = outcome.verdict == Verdict::WithinTolerance;
    pair.bytes = entry.bytes;
    pair.errorLines = std::move(outcome.messages);
    for (const auto& line : outcome.problems) pair.errorLines.push_back("velmaris-cli: " + line);
    if (settings_.json || settings_.jsonLines) {
      nlohmann::ordered_json json = PairJson(outcome);
      json["relative_path"] = name;
      pair.line = settings_.json ? Indented(JsonText(json)) : JsonLineText(json);
    } else {
      const auto& c = outcome.result.comparison;
      pair.line = name + "\t" + VerdictText(outcome.verdict) + "\t";
      pair.line += c ? IntToText(c->mismatches) : "-";
      pair.line += "\t";
      pair.line += c && c->mismatchRatio ? FormatValue(*c->mismatchRatio, Pattern::Percent,
                                                       settings_.pairSettings.terminal.decimalSeparator)
                                         : "-";
      if (outcome.metadata) pair.line += MetadataWord(*outcome.metadata);
    }
    return pair;
  }

  // `name` is the entry's name as it is shown.
  PairOutcome Outcome(const FolderEntry& entry, const std::string& name) const {
    if (!entry.Comparable()) {
      PairOutcome outcome;
      if (!entry.master.empty()) outcome.result.files(1).path = MasterPath(list_, entry);
      if (!entry.copy.empty()) outcome.result.files(2).path = CopyPath(list_, entry);
      outcome.problems = EntryProblems(list_, entry);
      return outcome;
    }
    PairSettings settings = pairSettings_;
    const OpenedFileCheck check(entry.masterIdentity, entry.copyIdentity, entry.masterCorrection,
                                entry.copyCorrection);
    if (list_.identitiesKnown) settings.read = check.Read();
    const std::string master = MasterPath(list_, entry);
    const std::string copy = CopyPath(list_, entry);
    PairOutcome outcome = RunPair(master, copy, settings, nullptr, nullptr, name + ": ");
    // A verdict that rests on reading both files must have read the two the walk found.
    const bool claims = outcome.verdict != Verdict::NotCompared;
    if (list_.identitiesKnown && (check.Refused() || (claims && !check.ReadBoth()))) {
      outcome.verdict = Verdict::NotCompared;
      outcome.problems.push_back(EscapedName(master) + " and " + EscapedName(copy) +
                                 ": not the files the walk found (replaced since), not compared");
    }
    return outcome;
  }

  void Finished(const FinishedPair& pair) {
    ++done_;
    doneBytes_ += pair.bytes;
  }

  void Write(const FinishedPair& pair) {
    status_.Clear();
    for (const auto& line : pair.errorLines) std::fprintf(stderr, "%s\n", line.c_str());
    worst_ = std::max(worst_, pair.status);
    if (pair.metadataDiffers) ++metadataDiffers_;
    if (pair.withinTolerance) {
      ++withinTolerance_;
    } else {
      ++counts_[std::clamp(pair.verdictStatus, 0, 2)];
    }
    if (settings_.json) std::fputs(written_ == 0 ? "\n" : ",\n", stdout);
    std::fputs(pair.line.c_str(), stdout);
    if (!settings_.json) std::fputc('\n', stdout);
    std::fflush(stdout);
    ++written_;
  }

  void ShowProgress() {
    if (!settings_.pairSettings.terminal.progress || done_ >= list_.entries.size()) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string line = ProgressLine(done_, list_.entries.size(), doneBytes_, totalBytes_, seconds,
                                          settings_.pairSettings.terminal.decimalSeparator);
    status_.Show(line);
  }

  const PairList list_;
  const FolderSettings& settings_;
  PairSettings pairSettings_;
  std::uint64_t totalBytes_ = 0;
  std::optional<OpenFileBudget> budget_;  // where the limit of open files binds
  std::chrono::steady_clock::time_point start_;
  // Below here, only under the printer's lock.
  std::size_t done_ = 0;
  std::uint64_t doneBytes_ = 0;
  StatusLine status_;  // the progress line on the terminal
  std::size_t written_ = 0;
  std::size_t counts_[3] = {0, 0, 0};  // by the verdict's exit status, those within tolerance apart
  std::size_t withinTolerance_ = 0;
  std::size_t metadataDiffers_ = 0;
  int worst_ = 0;
  std::vector<std::optional<DigestedFile>> copyDigests_;  // each written by its pair's worker only
};

// Each pair's run takes two 128 KiB read buffers (a little more, for their alignment) and gives
// them back. glibc serves blocks that large with a fresh mmap, or trims them off the heap once
// freed, so every pair would fault its buffers in anew while the workers queue on the process's
// one memory-map lock. With these thresholds the blocks stay in each worker's heap, and the next
// pair uses them again.
void KeepReadBuffersInTheHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

int RunList(PairList list, const FolderSettings& settings) {
  KeepReadBuffersInTheHeap();
  if (settings.shard) {
    std::erase_if(list.entries, [&](const FolderEntry& entry) { return !settings.shard->Holds(entry.Name()); });
  }
  if (settings.writeManifest.empty()) return FolderComparison(std::move(list), settings).CompareAll();
  // Refused before any pair is compared: an existing manifest, a folder that cannot be written.
  std::string reason;
  std::optional<ManifestWriter> writer = ManifestWriter::Open(settings.writeManifest, settings.force, {}, &reason);
  if (!writer) {
    std::fprintf(stderr, "velmaris-cli: %s\n", reason.c_str());
    return 2;
  }
  FolderComparison comparison(std::move(list), settings);
  int status = comparison.CompareAll();
  comparison.AddCopies(*writer);
  for (const std::string& problem : writer->Commit()) {
    std::fprintf(stderr, "velmaris-cli: %s\n", problem.c_str());
    status = 2;
  }
  return status;
}

}  // namespace

int RunFolders(const std::string& masterDir, const std::string& copyDir, const FolderSettings& settings) {
  const WalkOptions masterWalk{settings.recursive, {}, IsAudioFileName};
  WalkOptions copyWalk = masterWalk;
  if (!settings.copyExtension.empty()) {
    copyWalk.takesName = [&settings](std::string_view name) {
      return IsAudioFileName(name) && ExtensionOf(name) == settings.copyExtension;
    };
  }
  WalkResult masters = WalkTree(masterDir, masterWalk);
  WalkResult copies = masters.error.empty() ? WalkTree(copyDir, copyWalk) : WalkResult{};
  for (const std::string* error : {&masters.error, &copies.error}) {
    if (!error->empty()) {
      std::fprintf(stderr, "velmaris-cli: %s\n", error->c_str());
      return 2;
    }
  }
  return RunList(PairWalks(masterDir, copyDir, std::move(masters.files), std::move(copies.files)), settings);
}

int RunManifest(const std::string& manifest, const FolderSettings& settings) {
  std::string error;
  std::optional<PairList> list = ReadManifest(manifest, &error);
  if (!list) {
    std::fprintf(stderr, "velmaris-cli: %s\n", error.c_str());
    return 2;
  }
  return RunList(std::move(*list), settings);
}

}  // namespace velmaris::cli
