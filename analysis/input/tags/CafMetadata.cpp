/*
 * Gathers a CAF file's text, markers and regions into metadata fields by its own walk over the
 * chunks. ReadCafMetadata first collects the bytes of four chunk kinds, then parses them in a
 * fixed order: info, strg, mark, regn. The strings of strg are parsed before the markers, since
 * markers name them by id and the chunk may stand behind them in the file. Parsers that meet a
 * count too large for their chunk add a fault and keep the fields found so far.
 */
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "input/decoded/InputFile.h"
#include "input/tags/FormMetadata.h"
#include "input/tags/StoredRiff.h"
#include "metadata/FieldText.h"

namespace velmaris::forms {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::map<std::uint64_t, std::string>;

// The size comes from the file, so this caps what one chunk can make the reader allocate: 16 MiB.
// A larger chunk is stepped over, and the walk goes on.
constexpr std::uint64_t kLargestRead = 16 << 20;
// Of a marker's 28 bytes MarkerText reads the first 16: type (4), frame position (8), string id
// (4).
constexpr std::size_t kMarkerBytes = 28;

// The info chunk's keys as TagLib's property map names their meaning.
const char* InfoMeaning(const std::string& key) {
  static const std::map<std::string, const char*> kMeanings = {{"title", "TITLE"},
                                                               {"artist", "ARTIST"},
                                                               {"album", "ALBUM"},
                                                               {"year", "DATE"},
                                                               {"comments", "COMMENT"},
                                                               {"copyright", "COPYRIGHT"},
                                                               {"genre", "GENRE"},
                                                               {"track number", "TRACKNUMBER"},
                                                               {"composer", "COMPOSER"},
                                                               {"lyricist", "LYRICIST"},
                                                               {"encoding application", "ENCODEDBY"},
                                                               {"tempo", "BPM"},
                                                               {"key signature", "INITIALKEY"}};
  // The match is exact and by case: "Title" finds nothing and yields an empty meaning, though its
  // field is still listed.
  const auto found = kMeanings.find(key);
  return found == kMeanings.end() ? "" : found->second;
}

// Strings one after the other, each ended by a NUL; the last may lack it.
std::vector<std::string> SplitStrings(const Bytes& chunk, std::size_t from) {
  std::vector<std::string> strings;
  for (std::size_t at = from; at < chunk.size();) {
    strings.push_back(TextOf(&chunk[at], chunk.size() - at));
    // One more than the string's length passes its NUL. An empty string thus still moves on by a
    // byte, and the loop ends.
    at += strings.back().size() + 1;
  }
  return strings;
}

// The strings alternate key and value behind a 4-byte count, which is not used: the pairs run as
// far as the strings do. A last key without a value is dropped.
void AddInfo(const Bytes& chunk, metadata::FileMetadata& out) {
  const std::vector<std::string> strings = SplitStrings(chunk, 4);
  for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
    const std::string name = strings[i].empty() ? "(no key)" : metadata::Utf8FieldText(strings[i]);
    out.fields.push_back({"CAF info", name, metadata::Utf8FieldText(strings[i + 1]), InfoMeaning(strings[i])});
  }
}

// strg: strings by their ids, as markers and regions name them.
Strings ReadStrings(const Bytes& chunk, metadata::FileMetadata& out) {
  Strings strings;
  if (chunk.size() < 4) return strings;
  const std::uint64_t count = BigEndianAt(chunk.data(), 4);
  // Dividing keeps a huge count from overflowing a product. A chunk of 40 bytes has room for (40 -
  // 4) / 12 = 3 entries; a count of 4 is a fault. Past this check `text` is at most the chunk's
  // size, so the subtractions below cannot wrap.
  if (count > (chunk.size() - 4) / 12) {
    AddFault(out, "chunk_cut", "chunk cut short", "strg");
    return strings;
  }
  const std::size_t text = 4 + static_cast<std::size_t>(count) * 12;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &chunk[4 + 12 * i];
    const std::uint64_t offset = BigEndianAt(entry + 4, 8);
    // Offsets count from the first byte behind the entries. One that points past the text loses
    // only its own string.
    if (offset >= chunk.size() - text) continue;
    // An id that repeats keeps its last string.
    strings[BigEndianAt(entry, 4)] =
        metadata::Utf8FieldText(TextOf(&chunk[text + offset], chunk.size() - text - offset));
  }
  for (const auto& [id, value] : strings) out.fields.push_back({"CAF strg", std::to_string(id), value, ""});
  return strings;
}

std::string MarkerText(const std::uint8_t* marker, const Strings& strings) {
  const double frame = std::bit_cast<double>(BigEndianAt(marker + 4, 8));
  const auto named = strings.find(BigEndianAt(marker + 12, 4));
  // The position is stored as a double, and llround has no defined result for NaN or infinity:
  // those show as "?".
  std::string text = "type " + std::to_string(BigEndianAt(marker, 4)) + " at frame " +
                     (std::isfinite(frame) ? std::to_string(std::llround(frame)) : std::string("?"));
  if (named != strings.end()) text += " '" + named->second + "'";
  return text;
}

// mark: the markers; regn: the regions, each with its markers. Both behind a SMPTE time type.
void AddMarkers(const std::string& tag, const Bytes& chunk, const Strings& strings, metadata::FileMetadata& out) {
  if (chunk.size() < 8) return;
  const bool regions = tag == "regn";
  std::size_t at = 8;
  for (std::uint64_t n = 1, count = BigEndianAt(&chunk[4], 4); n <= count; ++n) {
    const std::size_t head = regions ? 12 : 0;
    if (chunk.size() - at < head) return AddFault(out, "chunk_cut", "chunk cut short", tag);
    // A mark entry is treated as a region of one marker without a head, so both chunks share the
    // loop. A region's head holds its id, 4 bytes passed over, and its marker count.
    const std::uint64_t markers = regions ? BigEndianAt(&chunk[at + 8], 4) : 1;
    const std::string name =
        regions ? "region " + std::to_string(BigEndianAt(&chunk[at], 4)) : "marker " + std::to_string(n);
    at += head;
    // With 60 bytes left, two markers fit (60 / 28 = 2). The check covers the whole inner loop,
    // which reads without further tests.
    if (markers > (chunk.size() - at) / kMarkerBytes) return AddFault(out, "chunk_cut", "chunk cut short", tag);
    std::string value;
    for (std::uint64_t m = 0; m < markers; ++m, at += kMarkerBytes)
      value += (value.empty() ? "" : "; ") + MarkerText(&chunk[at], strings);
    out.fields.push_back({"CAF " + tag, name, value, ""});
  }
}

}  // namespace

metadata::FileMetadata ReadCafMetadata(InputFile& file) {
  metadata::FileMetadata out;
  std::map<std::string, Bytes> wanted;  // the first of each tag
  Bytes header;
  // Chunks follow the 8-byte file header, each behind a 4-byte tag and an 8-byte size, with no
  // padding between them.
  for (std::uint64_t at = 8; file.Length() - at >= 12;) {
    if (!ReadBytesAt(file, at, 12, header)) break;
    const std::string tag(header.begin(), header.begin() + 4);
    const std::uint64_t size = BigEndianAt(&header[4], 8);
    at += 12;
    if (size > file.Length() - at) break;  // the data chunk's -1 runs to the end of the file
    const bool read = tag == "info" || tag == "strg" || tag == "mark" || tag == "regn";
    // An oversized chunk does not take its tag's place: a later, smaller one of the same tag is
    // still read.
    if (read && size <= kLargestRead && !wanted.count(tag))
      ReadBytesAt(file, at, static_cast<std::size_t>(size), wanted[tag]);
    at += size;
  }
  if (wanted.count("info")) AddInfo(wanted["info"], out);
  const Strings strings = wanted.count("strg") ? ReadStrings(wanted["strg"], out) : Strings{};
  for (const char* tag : {"mark", "regn"})
    if (wanted.count(tag)) AddMarkers(tag, wanted[tag], strings, out);
  return out;
}

}  // namespace velmaris::forms
