#pragma once

// The check of a copy folder against a fixity manifest, without a master: each file the manifest
// names opened beneath the folder and its digest compared; the files it does not name listed.
// A manifest beside a bagit.txt is read as BagIt's, any other as sha256sum's; one whose name
// begins with "manifest-audio-" holds the digests of the audio, any other those of whole files.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Manifest.h"

namespace velmaris::cli {

enum class EntryState { Verified, Different, Missing, NotInManifest, Refused, Unreadable };

// "verified", "different", "missing", "not in manifest", "refused", "unreadable".
std::string_view EntryStateName(EntryState state);

struct CheckedEntry {
  EntryState state = EntryState::Unreadable;
  std::string path;      // relative to the copy folder; empty for a refused line
  std::size_t line = 0;  // of the manifest; 0 for a file it does not name
  std::string expected;  // the manifest's digest
  std::string actual;    // the file's, where it was read
  std::string reason;    // why it was refused or could not be read
};

enum class DigestKind { File, Audio };

struct ManifestCheck {
  std::string trouble;  // the manifest or the folder could not be read: nothing was checked
  ManifestForm form = ManifestForm::Sum;
  DigestKind kind = DigestKind::File;
  std::string algorithm;              // "sha256", ...; empty where no entry stands
  std::vector<CheckedEntry> entries;  // in the manifest's order, refused lines among them, then the others
};

// A digest of the open file `fd` as lower-case hex, or nothing with the reason.
using Digester =
    std::function<std::optional<std::string>(int fd, std::string_view algorithm, std::string* reason)>;

DigestKind DigestKindOf(const std::string& manifestPath);

ManifestCheck CheckCopies(const std::string& manifestPath, const std::string& copyDir, const Digester& fileDigest,
                          const Digester& audioDigest);

// The exit status: 0 where every named file verified, 1 where one differs or is missing, 2 on
// trouble (the manifest unread, a line refused, a file that cannot be read).
int CheckStatus(const ManifestCheck& check);

}  // namespace velmaris::cli
