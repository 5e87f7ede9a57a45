/*
 * Turns manifest text into accepted entries and refused lines, and writes single lines in the
 * style of sha256sum. ReadManifest cuts and numbers the lines and hands them to a ManifestReader,
 * which splits a line by its form, undoes the name's escapes, checks the digest's length and
 * reduces the name to a plain relative path. A step that fails gives back a reason, and reading
 * goes on with the next line. The reader carries state between lines: the first accepted entry
 * settles the digest length, and a path may stand only once.
 */
#include "Manifest.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace velmaris::cli {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// A line's digest and name as the manifest spells them, or the reason it names nothing.
struct SplitLine {
  std::string digest;
  std::string name;
  // Empty for a line that was split; where it is set, digest and name are empty, so TakeEntry
  // tests it first.
  std::string refusal;
};

std::string LowerHex(std::string_view hex);

SplitLine Refused(std::string reason) { return {.digest = {}, .name = {}, .refusal = std::move(reason)}; }

// Lowers the digest here for both forms, so that it can later be compared as plain text.
SplitLine Named(std::string_view digits, std::string name) {
  return {.digest = LowerHex(digits), .name = std::move(name), .refusal = {}};
}

bool IsHex(char c) { return kHexDigits.find(static_cast<char>(c | 0x20)) != std::string_view::npos; }

std::string LowerHex(std::string_view hex) {
  std::string lower(hex);
  // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves '0' to '9' alone, which carry it
  // already.
  for (char& c : lower) c = static_cast<char>(c | 0x20);
  return lower;
}

std::size_t HexRun(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && IsHex(line[end])) ++end;
  return end;
}

// sha256sum's escapes, taken where the line begins with a backslash: \\, \n and \r.
std::optional<std::string> SumUnescaped(std::string_view name) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      plain += name[i];
      continue;
    }
    // Steps onto the byte behind the backslash; a backslash that ends the name has none, and the
    // name is refused.
    if (++i == name.size()) return std::nullopt;
    if (name[i] == '\\') {
      plain += '\\';
    } else if (name[i] == 'n') {
      plain += '\n';
    } else if (name[i] == 'r') {
      plain += '\r';
    } else {
      return std::nullopt;
    }
  }
  return plain;
}

SplitLine SplitSumLine(std::string_view line) {
  // The marking backslash stands before the digest, so it has to go before the hex digits are
  // counted. Without it a backslash in the name is an ordinary byte.
  const bool escaped = !line.empty() && line[0] == '\\';
  if (escaped) line.remove_prefix(1);
  const std::size_t digits = HexRun(line);
  // "<hex>" then a space, then a space (text) or '*' (binary), then the name.
  if (digits == 0 || line.size() < digits + 3 || line[digits] != ' ' ||
      (line[digits + 1] != ' ' && line[digits + 1] != '*')) {
    return Refused("not a digest line");
  }
  // The size test above leaves at least one byte of name. Spaces past the two separators belong to
  // the name.
  const std::string_view name = line.substr(digits + 2);
  if (!escaped) return Named(line.substr(0, digits), std::string(name));
  std::optional<std::string> plain = SumUnescaped(name);
  if (!plain) return Refused("a backslash that escapes nothing sha256sum escapes");
  return Named(line.substr(0, digits), std::move(*plain));
}

// BagIt encodes only these three: a line feed, a carriage return and the percent sign.
std::optional<std::string> PercentDecoded(std::string_view name) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      plain += name[i];
      continue;
    }
    // Near the end of the name substr gives fewer than two bytes, which match none of the codes,
    // so a cut-off '%' is refused.
    const std::string code = LowerHex(name.substr(i + 1, 2));
    if (code == "0a") {
      plain += '\n';
    } else if (code == "0d") {
      plain += '\r';
    } else if (code == "25") {
      plain += '%';
    } else {
      return std::nullopt;
    }
    // Skips the code's two digits; the loop's own step passes the '%'. A decoded byte is not
    // looked at again, so "%250a" becomes "%0a" and not a line feed.
    i += 2;
  }
  return plain;
}

SplitLine SplitBagItLine(std::string_view line) {
  const std::size_t digits = HexRun(line);
  std::size_t nameStart = digits;
  while (nameStart < line.size() && (line[nameStart] == ' ' || line[nameStart] == '\t')) ++nameStart;
  // nameStart equals digits where no blank follows the digest, and the line's size where no name
  // does.
  if (digits == 0 || nameStart == digits || nameStart == line.size()) return Refused("not a digest line");
  std::optional<std::string> plain = PercentDecoded(line.substr(nameStart));
  if (!plain) return Refused("a percent sign that encodes nothing BagIt encodes");
  return Named(line.substr(0, digits), std::move(*plain));
}

// The name's parts joined by '/', or the reason it does not name a file beneath the folder.
std::pair<std::string, std::string> RelativePath(std::string_view name) {
  if (name.empty()) return {"", "names no file"};
  if (name.front() == '/') return {"", "an absolute path"};
  std::string path;
  std::size_t start = 0;
  // Empty parts and "." drop out, so "data//./a.wav" becomes "data/a.wav" and two such spellings
  // of one file count as the same path. A ".." is refused wherever it stands, even in "a/../b",
  // and never resolved.
  while (start <= name.size()) {
    // For the last part find gives npos, which min turns into the name's size; start then lands
    // one past it and the loop ends.
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return {"", "a path through '..'"};
    if (!part.empty() && part != ".") {
      if (!path.empty()) path += '/';
      path += part;
    }
    start = end + 1;
  }
  if (path.empty()) return {"", "names no file"};
  return {path, ""};
}

std::string LineRefusal(std::string_view line) {
  if (line.size() > kLongestManifestLine) return "longer than " + std::to_string(kLongestManifestLine) + " bytes";
  if (line.find('\0') != std::string_view::npos) return "holds a NUL byte";
  return "";
}

class ManifestReader {
 public:
  explicit ManifestReader(ManifestForm form) : form_(form) {}

  void Take(std::string_view line, std::size_t number) {
    // Taken off before the test for an empty line, so a blank line ending in CR LF is skipped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || (form_ == ManifestForm::Sum && line.front() == '#')) return;
    std::string refusal = LineRefusal(line);
    if (refusal.empty()) refusal = TakeEntry(line, number);
    if (!refusal.empty()) contents_.refused.push_back({number, std::move(refusal)});
  }

  ManifestContents Contents() && { return std::move(contents_); }

 private:
  std::string TakeEntry(std::string_view line, std::size_t number) {
    SplitLine split = form_ == ManifestForm::Sum ? SplitSumLine(line) : SplitBagItLine(line);
    if (!split.refusal.empty()) return split.refusal;
    if (AlgorithmOfDigits(split.digest.size()).empty()) {
      return "a digest of " + std::to_string(split.digest.size()) + " hex digits, of no algorithm read";
    }
    // One manifest holds digests of one length: after a first entry of 64 digits, a line with 32
    // is refused, though that length alone would be accepted.
    if (contents_.digestDigits != 0 && split.digest.size() != contents_.digestDigits) {
      return "a digest of " + std::to_string(split.digest.size()) + " hex digits where the others have " +
             std::to_string(contents_.digestDigits);
    }
    auto [path, refusal] = RelativePath(split.name);
    if (!refusal.empty()) return refusal;
    // Checked once "." and empty parts are gone: "data/." names the folder, not a file in it.
    if (form_ == ManifestForm::BagIt && path.rfind("data/", 0) != 0) return "not under data/";
    // Recorded only after the checks above, so a line they refuse does not claim its path. emplace
    // keeps the earlier line's number for the reason, and a second line is refused even where its
    // digest is the same.
    const auto [first, fresh] = lines_.emplace(path, number);
    if (!fresh) return "names a file that line " + std::to_string(first->second) + " names";
    contents_.digestDigits = split.digest.size();
    contents_.entries.push_back({std::move(split.digest), std::move(path), number});
    return "";
  }

  ManifestForm form_;
  ManifestContents contents_;
  std::map<std::string, std::size_t> lines_;  // the line that named each path first
};

}  // namespace

ManifestContents ReadManifest(std::string_view text, ManifestForm form) {
  ManifestReader reader(form);
  std::size_t number = 1;
  // Skipped lines are counted too, so numbers match the text. After a final newline start equals
  // the size and no extra line arises; a last line without a newline is still taken.
  for (std::size_t start = 0; start < text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    reader.Take(text.substr(start, end - start), number);
    start = end + 1;
  }
  return std::move(reader).Contents();
}

std::string SumLine(std::string_view hex, std::string_view path) {
  // One such byte marks the whole line: the path a\b with the hex "ab" gives "\ab  a\\b", which
  // SplitSumLine turns back into the same path.
  const bool escaped = path.find_first_of("\\\n\r") != std::string_view::npos;
  std::string line = escaped ? "\\" : "";
  line += hex;
  line += "  ";
  for (const char c : path) {
    if (!escaped) {
      line += c;
    } else if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line + '\n';
}

// Two hex digits stand for a byte, so 32 digits are the 16 bytes of an MD5. A manifest without
// entries passes 0 and gets the empty name.
std::string_view AlgorithmOfDigits(std::size_t digits) {
  if (digits == 32) return "md5";
  if (digits == 64) return "sha256";
  if (digits == 128) return "sha512";
  return "";
}

}  // namespace velmaris::cli
