/*
 * Checks the files of a copy folder against a manifest and sums up the outcome as a status of 0, 1
 * or 2. CheckCopies reads the manifest, opens the folder, settles form and digest kind, and has
 * the entries' files digested by a function the caller supplies. Refused lines are merged in by
 * line number, and a walk of the folder then adds files that no entry names. Where the manifest
 * cannot be read or the folder cannot be opened, trouble is set and the entries stay empty, which
 * is why CheckStatus looks at trouble first.
 */
#include "ManifestCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>

#include "BeneathFolder.h"
#include "FolderWalk.h"

namespace velmaris::cli {

namespace {

// Far beyond a manifest of a million files; a larger one is no manifest.
constexpr std::size_t kLargestManifestBytes = 256u << 20;

// The files a check writes or reads beside the copies, never listed as not in the manifest.
bool IsManifestName(std::string_view relative) {
  // Only names directly in the copy folder count: "sub/bagit.txt" is an ordinary file and can
  // still be listed.
  return relative.find('/') == std::string_view::npos &&
         (relative.rfind("manifest-", 0) == 0 || relative.rfind("tagmanifest-", 0) == 0 ||
          relative == "bagit.txt" || relative == "bag-info.txt");
}

std::optional<std::string> ReadManifestText(const std::string& path, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  ssize_t got = 0;
  // The size is tested after each read, so a file that never ends stops the loop once the text has
  // passed the limit, by less than one buffer.
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kLargestManifestBytes) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // Kept before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (got < 0) *reason = std::strerror(error);
  if (text.size() > kLargestManifestBytes) *reason = "larger than 256 MiB";
  if (got < 0 || text.size() > kLargestManifestBytes) return std::nullopt;
  return text;
}

bool BesideBagItText(const std::string& manifestPath) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
  // A bare file name has an empty parent, which stands for the current folder. With the error code
  // passed in, a failed lookup counts as no bagit.txt and does not throw.
  return std::filesystem::is_regular_file((folder.empty() ? "." : folder) / "bagit.txt", error);
}

CheckedEntry CheckEntry(int folder, const ManifestEntry& entry, std::string_view algorithm,
                        const Digester& digest) {
  CheckedEntry checked;
  checked.path = entry.path;
  checked.line = entry.line;
  checked.expected = entry.digest;
  // The path is opened relative to the folder's descriptor, so the copy folder's own name is not
  // looked up again for each entry.
  const BeneathFile file = OpenBeneath(folder, entry.path);
  if (file.outcome != BeneathOutcome::Opened) {
    checked.state = file.outcome == BeneathOutcome::Missing   ? EntryState::Missing
                    : file.outcome == BeneathOutcome::Refused ? EntryState::Refused
                                                              : EntryState::Unreadable;
    checked.reason = file.reason;
    return checked;
  }
  const std::optional<std::string> actual = digest(file.fd, algorithm, &checked.reason);
  ::close(file.fd);
  // Without a digest the state stays as CheckedEntry sets it at the start, and the reason is
  // whatever the digester wrote.
  if (!actual) return checked;
  checked.actual = *actual;
  // A plain text comparison: the manifest's digest is in lower case, so the digester has to return
  // lower-case hex as well.
  checked.state = *actual == entry.digest ? EntryState::Verified : EntryState::Different;
  return checked;
}

CheckedEntry RefusedLine(const ManifestRefusal& refusal) {
  CheckedEntry refused;
  refused.state = EntryState::Refused;
  refused.line = refusal.line;
  refused.reason = refusal.reason;
  return refused;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status {};
  // stat follows links, so a manifest given through a link is known by the file it leads to.
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The regular files beneath the copy folder (beneath data/ in a bag) that no entry names; the
// manifest itself, kept there under any name, is none of them.
void AddUnnamed(const std::string& copyDir, const std::string& manifestPath, ManifestCheck& check,
                const std::set<std::string>& named) {
  const std::optional<FileIdentity> manifest = IdentityOf(manifestPath);
  WalkOptions options;
  options.recursive = true;
  // Replaces the walk's default, which takes WAV names only; a manifest may name files of other
  // kinds.
  options.takesName = [](std::string_view) { return true; };
  const WalkResult walk = WalkTree(copyDir, options);
  for (const WalkedFile& file : walk.files) {
    // Files the walk could not use are left out here. The manifest is recognised by device and
    // inode, not by name; where its identity is unknown, the empty optional equals no file's.
    if (named.count(file.relative) || !file.problem.empty() || file.identity == manifest) continue;
    // In a bag everything outside data/ is passed over; in the other form only the manifest names
    // at the top are.
    if (check.form == ManifestForm::BagIt ? file.relative.rfind("data/", 0) != 0 : IsManifestName(file.relative)) {
      continue;
    }
    CheckedEntry unnamed;
    unnamed.state = EntryState::NotInManifest;
    unnamed.path = file.relative;
    check.entries.push_back(std::move(unnamed));
  }
}

}  // namespace

std::string_view EntryStateName(EntryState state) {
  switch (state) {
    case EntryState::Verified: return "verified";
    case EntryState::Different: return "different";
    case EntryState::Missing: return "missing";
    case EntryState::NotInManifest: return "not in manifest";
    case EntryState::Refused: return "refused";
    case EntryState::Unreadable: return "unreadable";
  }
  return "unreadable";
}

DigestKind DigestKindOf(const std::string& manifestPath) {
  // Only the file name decides: "manifest-audio-sha256.txt" means digests of the audio, while a
  // folder of such a name changes nothing.
  const std::string name = std::filesystem::path(manifestPath).filename().string();
  return name.rfind("manifest-audio-", 0) == 0 ? DigestKind::Audio : DigestKind::File;
}

ManifestCheck CheckCopies(const std::string& manifestPath, const std::string& copyDir, const Digester& fileDigest,
                          const Digester& audioDigest) {
  ManifestCheck check;
  std::string reason;
  const std::optional<std::string> text = ReadManifestText(manifestPath, &reason);
  if (!text) {
    check.trouble = "the manifest cannot be read: " + reason;
    return check;
  }
  const int folder = ::open(copyDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    check.trouble = "the copy folder cannot be opened: " + std::string(std::strerror(errno));
    return check;
  }
  check.form = BesideBagItText(manifestPath) ? ManifestForm::BagIt : ManifestForm::Sum;
  check.kind = DigestKindOf(manifestPath);
  const ManifestContents contents = ReadManifest(*text, check.form);
  // The reader lets through one digest length only, so a single algorithm serves every entry.
  check.algorithm = AlgorithmOfDigits(contents.digestDigits);
  const Digester& digest = check.kind == DigestKind::Audio ? audioDigest : fileDigest;
  std::set<std::string> named;
  auto refused = contents.refused.begin();
  for (const ManifestEntry& entry : contents.entries) {
    for (; refused != contents.refused.end() && refused->line < entry.line; ++refused) {
      check.entries.push_back(RefusedLine(*refused));
    }
    // Named whatever the check finds, so a file that differs or cannot be read is not listed a
    // second time as not in the manifest.
    named.insert(entry.path);
    check.entries.push_back(CheckEntry(folder, entry, check.algorithm, digest));
  }
  for (; refused != contents.refused.end(); ++refused) {
    check.entries.push_back(RefusedLine(*refused));
  }
  ::close(folder);
  AddUnnamed(copyDir, manifestPath, check, named);
  return check;
}

// Gives 2 for trouble or for an entry refused or unreadable, 1 for one different or missing, else
// 0. The 2 returns at once because it outranks a 1 already found; files not in the manifest leave
// the status unchanged.
int CheckStatus(const ManifestCheck& check) {
  if (!check.trouble.empty()) return 2;
  int status = 0;
  for (const CheckedEntry& entry : check.entries) {
    if (entry.state == EntryState::Refused || entry.state == EntryState::Unreadable) return 2;
    if (entry.state == EntryState::Different || entry.state == EntryState::Missing) status = 1;
  }
  return status;
}

}  // namespace velmaris::cli
