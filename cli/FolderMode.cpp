#include "FolderMode.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "JsonReport.h"
#include "ReportText.h"
#include "WavFolder.h"

namespace velmaris::cli {

namespace fs = std::filesystem;

namespace {

// Letter case folded for ASCII letters only; other bytes of a UTF-8 name stay as they are.
std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The names of the WAV files of a folder, by the rule the file dialog uses too.
std::optional<std::vector<std::string>> WavNames(const std::string& dir, std::string* error) {
  const WavFolderListing listing = ListWavFolder(dir);
  if (listing.error) {
    *error = dir + ": " + listing.error.message();
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const auto& name : listing.wavFiles) names.push_back(name.string());
  return names;
}

std::string Join(const std::string& dir, const std::string& name) { return (fs::path(dir) / name).string(); }

}  // namespace

std::vector<FolderEntry> PairFolders(const std::string& masterDir, const std::string& copyDir,
                                     std::string* error) {
  const auto masters = WavNames(masterDir, error);
  if (!masters) return {};
  const auto copies = WavNames(copyDir, error);
  if (!copies) return {};

  std::map<std::string, bool> copyTaken;
  for (const auto& name : *copies) copyTaken[name] = false;
  std::vector<FolderEntry> entries;
  std::vector<std::size_t> open;  // masters without a copy of exactly their name
  for (const auto& name : *masters) {
    FolderEntry entry{name, Join(masterDir, name), "", ""};
    if (auto it = copyTaken.find(name); it != copyTaken.end()) {
      it->second = true;
      entry.copyPath = Join(copyDir, name);
    } else {
      open.push_back(entries.size());
    }
    entries.push_back(entry);
  }

  // A master without an exact partner takes the copy whose name matches in another letter case,
  // where exactly one such copy is left and no other master claims it.
  std::map<std::string, std::vector<std::string>> freeCopiesByFold;
  for (const auto& [name, taken] : copyTaken) {
    if (!taken) freeCopiesByFold[Folded(name)].push_back(name);
  }
  std::map<std::string, int> claims;
  for (std::size_t i : open) ++claims[Folded(entries[i].name)];
  for (std::size_t i : open) {
    FolderEntry& entry = entries[i];
    const std::string fold = Folded(entry.name);
    const auto found = freeCopiesByFold.find(fold);
    if (found == freeCopiesByFold.end()) {
      entry.problem = entry.masterPath + ": no file of that name in " + copyDir;
    } else if (found->second.size() != 1 || claims[fold] != 1) {
      entry.problem = entry.masterPath + ": more than one file in " + copyDir +
                      " matches the name in another letter case";
    } else {
      entry.copyPath = Join(copyDir, found->second.front());
      copyTaken[found->second.front()] = true;
    }
  }
  for (const auto& [name, taken] : copyTaken) {
    if (!taken) entries.push_back({name, "", Join(copyDir, name), Join(copyDir, name) + ": no file of that name in " + masterDir});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

int RunFolders(const std::string& masterDir, const std::string& copyDir, const FolderSettings& settings) {
  std::string error;
  const std::vector<FolderEntry> entries = PairFolders(masterDir, copyDir, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "velmaris-cli: %s\n", error.c_str());
    return 2;
  }

  // Pairs finish in any order; their lines go out in name order as soon as all before them are out.
  std::vector<PairOutcome> outcomes(entries.size());
  std::vector<bool> finished(entries.size(), false);
  std::size_t printed = 0;
  std::size_t done = 0;
  bool progressShown = false;
  int worst = 0;
  int counts[3] = {0, 0, 0};
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  std::mutex outputLock;

  const auto emit = [&](std::size_t i) {
    PairOutcome& outcome = outcomes[i];
    for (const auto& line : outcome.messages) std::fprintf(stderr, "%s\n", line.c_str());
    for (const auto& line : outcome.problems) std::fprintf(stderr, "velmaris-cli: %s\n", line.c_str());
    const int status = ExitStatus(outcome.verdict);
    worst = std::max(worst, status);
    ++counts[status];
    if (settings.json) {
      array.push_back(PairJson(outcome));
    } else {
      const auto& c = outcome.result.comparison;
      std::string line = entries[i].name + "\t" + VerdictText(outcome.verdict) + "\t";
      line += c ? IntToText(c->mismatches) : "-";
      line += "\t";
      line += c && c->mismatchRatio ? FormatValue(*c->mismatchRatio, Pattern::Percent, settings.run.decimalSeparator)
                                    : "-";
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    outcome = PairOutcome{};  // a large folder need not keep every record
  };

  std::atomic<std::size_t> next{0};
  RunSettings pairSettings = settings.run;
  pairSettings.progress = false;  // one percentage for the whole folder instead
  auto work = [&] {
    for (std::size_t i = next++; i < entries.size(); i = next++) {
      const FolderEntry& entry = entries[i];
      PairOutcome outcome;
      if (entry.problem.empty()) {
        outcome = RunPair(entry.masterPath, entry.copyPath, pairSettings, nullptr, nullptr, entry.name + ": ");
      } else {
        outcome.result.files(1).path = entry.masterPath;
        outcome.result.files(2).path = entry.copyPath;
        outcome.problems = {entry.problem};
      }
      std::lock_guard lock(outputLock);
      outcomes[i] = std::move(outcome);
      finished[i] = true;
      ++done;
      if (progressShown && printed < entries.size() && finished[printed]) {
        std::fputs("\r       \r", stderr);
        progressShown = false;
      }
      while (printed < entries.size() && finished[printed]) emit(printed++);
      if (settings.run.progress && done < entries.size()) {
        std::fprintf(stderr, "\r%zu %%", done * 100 / entries.size());
        std::fflush(stderr);
        progressShown = true;
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    const unsigned count = std::max(1u, std::min<unsigned>(settings.jobs, static_cast<unsigned>(entries.size())));
    for (unsigned w = 0; w < count; ++w) workers.emplace_back(work);
  }
  if (progressShown) std::fputs("\r       \r", stderr);

  if (settings.json) {
    std::printf("%s\n", JsonText(array).c_str());
  } else {
    std::printf("%d identical, %d different, %d not compared\n", counts[0], counts[1], counts[2]);
  }
  std::fflush(stdout);
  return worst;
}

}  // namespace velmaris::cli
