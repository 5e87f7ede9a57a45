/*
 * Renders the result of a manifest check as text or JSON and supplies the digest functions that
 * the check calls back. RunVerifyManifest passes those functions to CheckCopies, which gives one
 * ManifestCheck; each output form is then built from that object alone and the settings. The
 * callbacks work on a descriptor that is already open, and a failure comes back as a reason
 * instead of a digest. The text and JSON forms take their counts from one function, so their
 * figures agree.
 */
#include "VerifyManifest.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "Digest.h"
#include "FileDigests.h"
#include "JsonReport.h"
#include "NameText.h"
#include "input/forms/LosslessReaders.h"

namespace velmaris::cli {

namespace {

using Json = nlohmann::ordered_json;

// Sets both which states are counted in the output and their order, in JSON and text alike; a
// state left out here would be tallied but not shown.
constexpr EntryState kStates[] = {EntryState::Verified,      EntryState::Different, EntryState::Missing,
                                  EntryState::NotInManifest, EntryState::Refused,   EntryState::Unreadable};

std::string KeyOf(EntryState state) {
  std::string key(EntryStateName(state));
  for (char& c : key) c = c == ' ' ? '_' : c;
  return key;
}

Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json Counts(const ManifestCheck& check) {
  std::map<EntryState, int> counted;
  for (const CheckedEntry& entry : check.entries) ++counted[entry.state];
  Json counts = Json::object();
  // The map's operator[] yields 0 for a state that no entry has, so a check without entries still
  // gives a key for each state listed.
  for (const EntryState state : kStates) counts[KeyOf(state)] = counted[state];
  return counts;
}

Json EntryJson(const CheckedEntry& entry) {
  Json json;
  json["path"] = entry.path.empty() ? Json(nullptr) : Json(EscapedName(entry.path));
  json["line"] = entry.line == 0 ? Json(nullptr) : Json(entry.line);
  json["state"] = EntryStateName(entry.state);
  json["expected"] = OrNull(entry.expected);
  json["actual"] = OrNull(entry.actual);
  json["reason"] = OrNull(entry.reason);
  return json;
}

// What every line of a check says: when it ran, by which version, against what.
Json CheckHead(const ManifestCheck& check, const VerifySettings& settings) {
  Json json;
  json["checked_at"] = settings.checkedAt;
  json["version"] = VELMARIS_VERSION;
  json["manifest"] = EscapedName(settings.manifest);
  json["copy_dir"] = EscapedName(settings.copyDir);
  json["form"] = check.form == ManifestForm::BagIt ? "bagit" : "sha256sum";
  json["kind"] = check.kind == DigestKind::Audio ? "audio" : "file";
  json["algorithm"] = OrNull(check.algorithm);
  return json;
}

std::string EntryText(const CheckedEntry& entry) {
  const std::string name = entry.path.empty() ? "line " + std::to_string(entry.line) : EscapedName(entry.path);
  std::string text = name + ": " + std::string(EntryStateName(entry.state));
  if (!entry.reason.empty()) text += " (" + EscapedName(entry.reason) + ")";
  return text;
}

std::string CountsText(const ManifestCheck& check) {
  // The lookups below use a const object, where the key must exist; Counts has written one for
  // each state in kStates.
  const Json counts = Counts(check);
  std::string text;
  for (const EntryState state : kStates) {
    text += (text.empty() ? "" : ", ") + std::to_string(counts[KeyOf(state)].get<int>()) + " " +
            std::string(EntryStateName(state));
  }
  return text;
}

// The file the check opened beneath the copy folder, by its descriptor: the digests read that
// file, never one found again by its name.
std::string PathOfDescriptor(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Only the one algorithm asked for is computed, then looked up among the audio or the file
// digests. `reason` is written only when nothing is returned.
std::optional<std::string> DigestOf(int fd, std::string_view name, bool audio, std::string* reason) {
  const std::optional<DigestAlgorithm> algorithm = DigestNamed(name);
  if (!algorithm) {
    *reason = "no digest " + std::string(name);
    return std::nullopt;
  }
  static const forms::LosslessReaders kReaders;
  const DigestedFile digested = DigestFile(PathOfDescriptor(fd), {*algorithm}, audio ? &kReaders : nullptr);
  const auto& digests = audio ? digested.digests.audio : digested.digests.file;
  const auto found = digests.find(*algorithm);
  // The reader's problem matters only once the digest is absent; the fixed texts serve where no
  // problem was given.
  if (found != digests.end()) return found->second;
  *reason = !digested.problem.empty() ? digested.problem
            : audio                   ? "no audio digest of its samples"
                                      : "not read to its end";
  return std::nullopt;
}

std::optional<std::string> FileDigestOf(int fd, std::string_view name, std::string* reason) {
  return DigestOf(fd, name, false, reason);
}

std::optional<std::string> AudioDigestOf(int fd, std::string_view name, std::string* reason) {
  return DigestOf(fd, name, true, reason);
}

}  // namespace

std::string CheckTime() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // Taken only if the whole value is a decimal number: "86400" gives 1970-01-02T00:00:00Z, while
  // "86400x" stops the parse at the x and the clock's time stays.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0') now = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Json CheckJson(const ManifestCheck& check, const VerifySettings& settings) {
  Json json = CheckHead(check, settings);
  json["problem"] = OrNull(check.trouble);
  json["files"] = Json::array();
  for (const CheckedEntry& entry : check.entries) json["files"].push_back(EntryJson(entry));
  json["counts"] = Counts(check);
  json["status"] = CheckStatus(check);
  return json;
}

std::vector<Json> CheckJsonLines(const ManifestCheck& check, const VerifySettings& settings) {
  std::vector<Json> lines;
  for (const CheckedEntry& entry : check.entries) {
    Json line = CheckHead(check, settings);
    // The head and the entry have no key in common, so the merge overwrites nothing.
    line.update(EntryJson(entry));
    lines.push_back(std::move(line));
  }
  // The closing line keeps the problem, counts and status. Three entries give four lines, and a
  // check with no entries gives this one alone.
  Json last = CheckJson(check, settings);
  last.erase("files");
  lines.push_back(std::move(last));
  return lines;
}

int RunVerifyManifest(const VerifySettings& settings) {
  const ManifestCheck check = CheckCopies(settings.manifest, settings.copyDir, FileDigestOf, AudioDigestOf);
  // Both JSON forms are printed even when the check had trouble, since they carry it as "problem";
  // the text form then prints nothing here.
  if (settings.json) {
    std::printf("%s\n", JsonText(CheckJson(check, settings)).c_str());
  } else if (settings.jsonLines) {
    for (const Json& line : CheckJsonLines(check, settings)) std::printf("%s\n", JsonLineText(line).c_str());
  } else if (check.trouble.empty()) {
    for (const CheckedEntry& entry : check.entries) std::printf("%s\n", EntryText(entry).c_str());
    std::printf("%s\n", CountsText(check).c_str());
  }
  // Flushed first so that the trouble on standard error follows the report where both streams go
  // to one place.
  std::fflush(stdout);
  if (!check.trouble.empty()) {
    std::fprintf(stderr, "velmaris-cli: %s: %s\n", EscapedName(settings.manifest).c_str(), check.trouble.c_str());
  }
  return CheckStatus(check);
}

}  // namespace velmaris::cli
