/*
 * Feeds arbitrary text to the manifest reader and checks what comes back. FuzzManifest takes the
 * form from the first byte, has the rest read and hands text and result to CheckManifest. That
 * looks at each entry's digest and path, then at the line numbers shared by entries and refusals,
 * and last writes the entries out and reads them again. Every check returns the first fault as
 * text, or an empty text. ManifestSeeds builds starting inputs in the same layout, form byte
 * first.
 */
#include "ManifestTarget.h"

#include <algorithm>
#include <set>

namespace velmaris::fuzz {

namespace {

// 64 lower hex digits. The seeds also cut it to 32 and 40 digits or double it to 128, to get
// digests of other lengths.
const std::string kSha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string PathFault(const cli::ManifestEntry& entry, cli::ManifestForm form) {
  const std::string& path = entry.path;
  if (path.empty() || path.front() == '/' || path.back() == '/') return "a path not relative: " + path;
  if (path.find('\0') != std::string::npos) return "a NUL in a path";
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix.
  if (form == cli::ManifestForm::BagIt && path.rfind("data/", 0) != 0) return "a bag's path outside data/";
  // Goes through the parts between slashes. For "x/../y" the first part runs from 0 to 1, the next
  // from 2 to 4 and is "..", which is refused. Behind the last part `start` becomes the size plus
  // one, which ends the loop.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = std::string_view(path).substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return "a path with a part '" + std::string(part) + "'";
    start = end + 1;
  }
  return "";
}

std::string EntryFault(const cli::ManifestEntry& entry, cli::ManifestForm form, std::size_t digits) {
  // `digits` is the one length the reader reported for the whole manifest, so entries of mixed
  // lengths cannot pass. The length must also belong to a known algorithm.
  if (entry.digest.size() != digits || cli::AlgorithmOfDigits(digits).empty()) return "a digest of another length";
  if (entry.digest.find_first_not_of("0123456789abcdef") != std::string::npos) return "a digest not lower hex";
  return PathFault(entry, form);
}

// Written as sha256sum lines and read back, the entries come back alike, path and digest.
std::string RoundTripFault(const cli::ManifestContents& contents) {
  std::string written;
  for (const cli::ManifestEntry& entry : contents.entries) written += cli::SumLine(entry.digest, entry.path);
  // Reads with the Sum form even when the entries came from a bag, because SumLine has written
  // them as sum lines.
  const cli::ManifestContents back = cli::ReadManifest(written, cli::ManifestForm::Sum);
  if (!back.refused.empty()) return "a written line refused: " + back.refused.front().reason;
  // Has to come before the loop, which uses one index for both lists.
  if (back.entries.size() != contents.entries.size()) return "written lines read back as other entries";
  for (std::size_t i = 0; i < back.entries.size(); ++i) {
    // Line numbers are left out on purpose of the comparison: the written text holds the entries
    // alone, so they may move up where the first text had refusals, notes or empty lines.
    if (back.entries[i].path != contents.entries[i].path || back.entries[i].digest != contents.entries[i].digest) {
      return "a written line read back as another entry";
    }
  }
  return "";
}

}  // namespace

std::string CheckManifest(std::string_view text, cli::ManifestForm form, const cli::ManifestContents& contents) {
  // One more than the newlines, so a last line without a newline is counted. Text that ends in a
  // newline gets one number to spare.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  // Shared by both loops below, which is how a line that gave both an entry and a refusal is
  // caught.
  std::set<std::size_t> numbers;
  std::set<std::string> paths;
  for (const cli::ManifestEntry& entry : contents.entries) {
    const std::string fault = EntryFault(entry, form, contents.digestDigits);
    if (!fault.empty()) return fault;
    if (!paths.insert(entry.path).second) return "a path named twice: " + entry.path;
    // Numbers start at 1. The insertion comes last, so only a number in range is recorded, and it
    // fails when the number was seen before.
    if (entry.line == 0 || entry.line > lines || !numbers.insert(entry.line).second)
      return "an entry's line number";
  }
  for (const cli::ManifestRefusal& refusal : contents.refused) {
    if (refusal.reason.empty()) return "a refusal without its reason";
    if (refusal.line == 0 || refusal.line > lines || !numbers.insert(refusal.line).second) {
      return "a refusal's line number";
    }
  }
  // The digest length comes from the entries, so it must be zero exactly when there are none.
  if (contents.entries.empty() != (contents.digestDigits == 0)) return "digest digits without entries";
  return RoundTripFault(contents);
}

std::string FuzzManifest(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return "";
  const cli::ManifestForm form = data[0] % 2 == 0 ? cli::ManifestForm::Sum : cli::ManifestForm::BagIt;
  // A view with an explicit length, so NUL bytes in the input reach the reader instead of ending
  // the text.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  return CheckManifest(text, form, cli::ReadManifest(text, form));
}

std::vector<Seed> ManifestSeeds() {
  const auto seed = [](std::string name, char form, const std::string& text) {
    // Fills the whole input with the form byte and then copies the text over all but the first,
    // which leaves the form in front.
    std::vector<std::uint8_t> input(text.size() + 1, static_cast<std::uint8_t>(form));
    std::copy(text.begin(), text.end(), input.begin() + 1);
    return Seed{std::move(name), std::move(input)};
  };
  const std::string md5 = kSha.substr(0, 32);
  // The form is 0 for sum lines and 1 for a bag, matching the parity test in FuzzManifest. The
  // hostile seeds mix paths that must not become entries with odd spellings of harmless ones, and
  // sum-lengths puts digests of 64, 32, 128 and 40 digits into one manifest. The NUL is added as a
  // string of its own because a literal would stop there.
  return {
      seed("sum-text.txt", 0, kSha + "  a b.wav\n" + kSha + "  dir/c.flac\n"),
      seed("sum-binary.txt", 0, md5 + " *a.wav\r\n" + md5 + " *b.wav"),
      seed("sum-escaped.txt", 0, "\\" + kSha + "  n\\nr\\rb\\\\s\n# note\n\n" + kSha + "  back\\slash\n"),
      seed("sum-hostile.txt", 0,
           kSha + "  /etc/passwd\n" + kSha + "  ../x\n" + kSha + "  a/./../b\n" + kSha + " x\n\\" + kSha +
               "  a\\t\n" + kSha + "  a\n" + kSha + "  ./a\n"),
      seed("sum-nul.txt", 0, kSha + "  a" + std::string(1, '\0') + "b\n" + kSha + "  c\n"),
      seed("sum-long.txt", 0, kSha + "  " + std::string(16400, 'x') + "\n" + kSha + "  y\n"),
      seed("sum-lengths.txt", 0,
           kSha + "  a\n" + md5 + "  b\n" + kSha + kSha + "  c\n" + kSha.substr(0, 40) + "  d\n"),
      seed("bagit.txt", 1, kSha + " data/a%0Ab%0Dc%25d.wav\n" + kSha + "\tdata/sub/e.flac\r\n"),
      seed("bagit-hostile.txt", 1,
           kSha + " bagit.txt\n" + kSha + " /data/x\n" + kSha + " data/../x\n" + kSha + " data/%2e%2e/x\n" + kSha +
               " data/100%\n" + kSha + " data/a\\nb\n"),
  };
}

}  // namespace velmaris::fuzz
