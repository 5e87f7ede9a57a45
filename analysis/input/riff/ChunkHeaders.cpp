// The chunk walk's reading of tags, chunk headers and the ds64 table, and its record of faults.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/LittleEndian.h"
#include "input/FileLayer.h"
#include "input/riff/ChunkLayout.h"
#include "input/riff/ChunkParts.h"

namespace velmaris::chunk_walk {

namespace {

// The 64-bit sizes read at 0 and 8, eight bytes passed over at 16, and the 32-bit entry count at
// 24.
constexpr std::uint64_t kDs64FixedBytes = 28;
constexpr std::uint64_t kDs64EntryBytes = 12;
// Bounds on what a hostile file can make the walk keep.
constexpr std::uint64_t kMostDs64Entries = 4096;
constexpr std::size_t kMostPadFaults = 100;  // the one fault that can repeat for every chunk

}  // namespace

// An unlisted tag still makes a valid chunk; Next uses the list to choose between two possible
// headers.
bool WellKnown(const Tag& tag) {
  static constexpr const char* kTags[] = {"fmt ", "data", "fact", "LIST", "JUNK", "junk", "bext", "iXML", "PEAK",
                                          "cue ", "smpl", "inst", "id3 ", "ID3 ", "MD5 ", "axml", "PAD ", "FLLR",
                                          "ds64", "acid", "plst", "labl", "note", "ltxt", "regn", "umid"};
  return std::any_of(std::begin(kTags), std::end(kTags),
                     [&tag](const char* known) { return std::memcmp(tag.data(), known, 4) == 0; });
}

// Looks without using the entry up, since Next may decode a header and then reject it; Take
// follows once a header is accepted. With sizes 10 and 20 stored for a tag, Peek gives 10, after
// one Take 20, after two nothing.
std::optional<std::uint64_t> SizeTable::Peek(std::uint32_t key) const {
  const auto it = sizes_.find(key);
  if (it == sizes_.end()) return std::nullopt;
  const auto used = taken_.find(key);
  const std::size_t next = used == taken_.end() ? 0 : used->second;
  if (next >= it->second.size()) return std::nullopt;
  return it->second[next];
}

// The header at `at` is preferred, unless only the early one carries a well-known tag: then the
// bytes at `at` merely happen to look like a header.
NextChunk HeaderReader::Next(std::uint64_t at, bool afterOdd, bool behindData, const SizeTable& table) const {
  if (at >= bytes_.Length()) return {};
  std::array<std::uint8_t, kChunkHeaderBytes + 1> bytes{};
  // Nine bytes from `at - 1` cover both candidates: the early header in bytes 0 to 7, the regular
  // one in 1 to 8.
  const std::uint64_t from = afterOdd ? at - 1 : at;
  // Exactly up to the end of the header at `at`, so that the next read carries straight on.
  const std::size_t got = bytes_.Read(from, bytes.data(), afterOdd ? bytes.size() : kChunkHeaderBytes);
  const std::size_t gotHere = afterOdd ? got - 1 : got;
  std::optional<ChunkHeader> header;
  if (gotHere >= kChunkHeaderBytes)
    header = Decode(at, afterOdd ? bytes.data() + 1 : bytes.data(), behindData, table);
  // The first data chunk may run past the end and still count, because a truncated or placeholder
  // size is settled when its payload is taken.
  const auto wellFormed = [behindData](const ChunkHeader& h) {
    return Printable(h.tag) && (h.fits || (Is(h.tag, "data") && !behindData));
  };
  const bool here = header && wellFormed(*header);
  if (afterOdd && got >= kChunkHeaderBytes) {
    const ChunkHeader early = Decode(at - 1, bytes.data(), behindData, table);
    // Without its pad byte, a little-endian LIST chunk of size 64 reads one byte late as the
    // printable tag "IST@". If its payload starts with a zero byte, that false header has size 0
    // and fits, so the known tag must decide.
    if (wellFormed(early) && (!here || (WellKnown(early.tag) && !WellKnown(header->tag)))) {
      return {Found::Recovered, early};
    }
  }
  if (here) return {Found::Chunk, *header};
  if (header && Printable(header->tag)) return {Found::PastEnd, *header};
  return {Found::Garbage, {}};
}

ChunkHeader HeaderReader::Decode(std::uint64_t at, const std::uint8_t* bytes, bool behindData,
                                 const SizeTable& table) const {
  ChunkHeader h;
  h.offset = at;
  h.tag = TagAt(bytes);
  h.size32 = bytes_.U32(bytes + 4);
  h.size = h.size32;
  if (ds64_ && h.size32 == kPlaceholder32) {
    // The ds64 data size belongs to the first data chunk; a later one looks in the table like
    // other tags. Without a ds64 chunk the placeholder stays as the size.
    if (Is(h.tag, "data") && !behindData) {
      h.size = ds64_->dataSize;
      h.sizeFromDs64 = true;
    } else if (const auto size = table.Peek(TagKey(h.tag))) {
      h.size = *size;
      h.sizeFromTable = true;
    }
  }
  // The header lies whole in the file, so the subtraction cannot wrap.
  h.fits = h.size <= bytes_.Length() - h.PayloadOffset();
  return h;
}

// Tells an empty data chunk from one whose size was never filled in. The table comes by value, so
// sizes taken on this trial remain available to the real walk.
bool HeaderReader::RestParsesAsChunks(std::uint64_t at, SizeTable table) const {
  bool afterOdd = false;
  for (;;) {
    const NextChunk next = Next(at, afterOdd, true, table);
    if (next.found == Found::End) return true;
    if (next.found == Found::PastEnd || next.found == Found::Garbage) return false;
    if (next.header.sizeFromTable) table.Take(TagKey(next.header.tag));
    const std::uint64_t end = next.header.PayloadEnd();
    afterOdd = next.header.size % 2 == 1;
    if (afterOdd && end == bytes_.Length()) return true;
    // Chunks start on even distances: a payload of 5 bytes ending at 113 puts the next header at
    // 114, and Next also tries 113.
    at = afterOdd ? end + 1 : end;
  }
}

std::optional<Ds64> ReadDs64(FileBytes& bytes, const ChunkHeader& h, SizeTable& table) {
  if (h.size < kDs64FixedBytes) return std::nullopt;
  std::array<std::uint8_t, kDs64FixedBytes> fixed{};
  bytes.Read(h.PayloadOffset(), fixed.data(), fixed.size());
  const Ds64 sizes{le::U64(fixed.data()), le::U64(fixed.data() + 8)};
  // The declared count is held to what the chunk has room for and to the fixed bound: a chunk of
  // 52 bytes holds (52 - 28) / 12 = 2 entries, even if it declares 1000.
  const std::uint64_t entries = std::min(
      {std::uint64_t{le::U32(fixed.data() + 24)}, (h.size - kDs64FixedBytes) / kDs64EntryBytes, kMostDs64Entries});
  std::vector<std::uint8_t> entryBytes(static_cast<std::size_t>(entries * kDs64EntryBytes));
  bytes.Read(h.PayloadOffset() + kDs64FixedBytes, entryBytes.data(), entryBytes.size());
  for (std::size_t i = 0; i < entryBytes.size(); i += kDs64EntryBytes) {
    // The tag is read little-endian just as TagKey reads it; otherwise Peek would not find the
    // entry.
    table.Add(le::U32(entryBytes.data() + i), le::U64(entryBytes.data() + i + 4));
  }
  return sizes;
}

// A fault with `blocks` set makes the walk's final format unusable; the others are only reported.
void LayoutFaults::Add(const char* name, const char* text, std::string value, bool blocks) {
  layout_.faults.push_back({name, text, std::move(value), blocks});
}

void LayoutFaults::PadMissing(const std::string& tag) {
  // From the 101st missing pad byte on, faults are counted but not stored, so the list stays small
  // while the total is still known.
  if (padFaults_ == kMostPadFaults) {
    ++layout_.faultsNotListed;
    return;
  }
  ++padFaults_;
  Add(layout_fault::kPadMissing, "pad byte missing", tag, false);
}

// Blocks, unlike a missing pad byte: the walk can step over the latter, but samples cannot be read
// by a format that contradicts itself.
void LayoutFaults::FmtInconsistent(const char* field, std::uint64_t value) {
  Add(layout_fault::kFmtInconsistent, "fmt inconsistent", std::string(field) + " " + std::to_string(value), true);
}

void LayoutFaults::FormatUnknown(const std::string& what) {
  Add(layout_fault::kFormatUnknown, "format unknown", what, true);
}

}  // namespace velmaris::chunk_walk
