#pragma once

// The fixity manifests a copy folder is checked against: sha256sum's and md5sum's own lines
// ("<hex>  <name>", "<hex> *<name>", a leading backslash where the name is escaped) and BagIt's
// ("<hex> data/<name>", the name percent-encoded). Every line that cannot name a file beneath the
// copy folder is refused on its own, with its reason; the others stand.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmaris::cli {

enum class ManifestForm {
  Sum,    // sha256sum, md5sum and their kin
  BagIt,  // a bag's manifest-<alg>.txt, beside its bagit.txt
};

struct ManifestEntry {
  std::string digest;  // lower-case hex
  std::string path;    // relative, its parts joined by '/', none of them "." or ".."
  std::size_t line = 0;
};

struct ManifestRefusal {
  std::size_t line = 0;
  std::string reason;
};

struct ManifestContents {
  std::vector<ManifestEntry> entries;  // in the manifest's order
  std::vector<ManifestRefusal> refused;
  std::size_t digestDigits = 0;  // of every entry; 0 where none stands
};

// No line of a manifest is longer: a path holds at most 4,096 bytes, and its escapes double it.
constexpr std::size_t kLongestManifestLine = 16384;

ManifestContents ReadManifest(std::string_view text, ManifestForm form);

// One line of sha256sum's own output for `path`, ending in a newline: a name holding a backslash,
// a newline or a carriage return escaped as sha256sum escapes it, so that `sha256sum -c` takes it.
std::string SumLine(std::string_view hex, std::string_view path);

// The algorithm a digest of this many hex digits comes from ("md5", "sha256", "sha512"); empty
// where none of them gives it.
std::string_view AlgorithmOfDigits(std::size_t digits);

}  // namespace velmaris::cli
