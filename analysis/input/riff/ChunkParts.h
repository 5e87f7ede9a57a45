#pragma once

// The parts the chunk walk is made of, shared by its units (ChunkLayout, ChunkHeaders, FmtChunk, TagsBehind)
// and by nothing else: tags, the bytes of the file by offset, chunk headers and the ds64 sizes,
// and the record of the layout's faults.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

namespace chunk_walk {

inline constexpr std::uint32_t kPlaceholder32 = 0xFFFFFFFF;
inline constexpr std::uint64_t kChunkHeaderBytes = 8;
inline constexpr std::uint64_t kFormHeaderBytes = 12;  // "RIFF", size, "WAVE"

using Tag = std::array<char, 4>;

// Small and called for every chunk, so inline: a file of a million tiny chunks shows each call.
inline Tag TagAt(const std::uint8_t* bytes) {
  Tag tag{};
  std::memcpy(tag.data(), bytes, tag.size());
  return tag;
}
inline bool Is(const Tag& tag, const char (&text)[5]) { return std::memcmp(tag.data(), text, 4) == 0; }
inline bool Printable(const Tag& tag) {
  return std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}
inline std::uint32_t TagKey(const Tag& tag) { return le::U32(reinterpret_cast<const std::uint8_t*>(tag.data())); }
inline std::string TagText(const Tag& tag) { return std::string(tag.begin(), tag.end()); }
// Tags that writers of WAV files commonly use.
bool WellKnown(const Tag& tag);

// Bytes of the file at given offsets, up to its length. The file layer keeps the piece it read
// last, so that the walk may step back a byte (a missing pad byte) without a read.
class FileBytes {
 public:
  FileBytes(WavFile& file, std::uint64_t length) : file_(file), length_(length) {}

  std::uint64_t Length() const { return length_; }
  // Up to `size` bytes at `offset`, fewer where the file ends first; the rest of `out` is zero.
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (size == 0) return 0;  // `out` may then be null
    const std::size_t take =
        offset >= length_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - offset));
    std::memset(out + take, 0, size - take);
    if (take > 0) file_.ReadAt(offset, out, take);
    return take;
  }
  // The same, leaving the file layer's piece and read position as they were: a look at the file's
  // end does not cost the piece the walk and the data go on from.
  std::size_t ReadAside(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t take =
        offset >= length_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - offset));
    std::memset(out + take, 0, size - take);
    if (take > 0) file_.ReadAside(offset, out, take);
    return take;
  }
  // A 32-bit number in the form's byte order: little-endian, big-endian in a RIFX form.
  std::uint32_t U32(const std::uint8_t* bytes) const {
    const std::uint32_t value = le::U32(bytes);
    if (!bigEndian) return value;
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
  }

  bool bigEndian = false;  // a RIFX form

 private:
  WavFile& file_;
  std::uint64_t length_;
};

struct Ds64 {
  std::uint64_t riffSize = 0;
  std::uint64_t dataSize = 0;
};

// The ds64 table: 64-bit sizes for chunks whose 32-bit size holds the placeholder, taken in
// file order per tag.
class SizeTable {
 public:
  void Add(std::uint32_t key, std::uint64_t size) { sizes_[key].push_back(size); }
  std::optional<std::uint64_t> Peek(std::uint32_t key) const;
  void Take(std::uint32_t key) { ++taken_[key]; }

 private:
  std::map<std::uint32_t, std::vector<std::uint64_t>> sizes_;
  std::map<std::uint32_t, std::size_t> taken_;
};

struct ChunkHeader {
  std::uint64_t offset = 0;  // of the tag
  Tag tag{};
  std::uint32_t size32 = 0;  // as stored
  std::uint64_t size = 0;    // after ds64
  bool sizeFromDs64 = false;
  bool sizeFromTable = false;
  bool fits = false;  // the payload ends inside the file

  std::uint64_t PayloadOffset() const { return offset + kChunkHeaderBytes; }
  std::uint64_t PayloadEnd() const { return PayloadOffset() + size; }  // only where it fits
};

// What stands at an offset where a chunk header is looked for.
enum class Found {
  End,        // the walk reached the end of the file exactly
  Chunk,      // a well-formed chunk header
  Recovered,  // a well-formed chunk header one byte early: the pad byte before it is missing
  PastEnd,    // a printable tag whose size runs past the end of the file
  Garbage,    // no chunk header: an unprintable tag or too few bytes for one
};

struct NextChunk {
  Found found = Found::End;
  ChunkHeader header;
};

// Chunk headers read from the file, their sizes taken from the ds64 chunk where it has been read.
class HeaderReader {
 public:
  HeaderReader(FileBytes& bytes, const std::optional<Ds64>& ds64) : bytes_(bytes), ds64_(ds64) {}

  // The chunk header at `at`. After a chunk of odd size (`afterOdd`) the header may also stand
  // one byte earlier, where a writer left out the pad byte. `behindData`: the data chunk is
  // behind, so a data chunk's size is no longer taken to run to the end.
  NextChunk Next(std::uint64_t at, bool afterOdd, bool behindData, const SizeTable& table) const;
  // Whether the bytes from `at` to the end of the file are chunks and nothing else.
  bool RestParsesAsChunks(std::uint64_t at, SizeTable table) const;

 private:
  ChunkHeader Decode(std::uint64_t at, const std::uint8_t* bytes, bool behindData, const SizeTable& table) const;

  FileBytes& bytes_;
  const std::optional<Ds64>& ds64_;
};

// Reads the ds64 chunk `h`: the 64-bit sizes of the form and the data, and the table's entries
// into `table`. Nothing where the chunk is too short to hold them.
std::optional<Ds64> ReadDs64(FileBytes& bytes, const ChunkHeader& h, SizeTable& table);

// The faults of the layout as the walk meets them, each fault that can repeat for every chunk
// kept to a bound.
class LayoutFaults {
 public:
  explicit LayoutFaults(DataLayout& layout) : layout_(layout) {}

  void Add(const char* name, const char* text, std::string value, bool blocks);
  void PadMissing(const std::string& tag);
  void FmtInconsistent(const char* field, std::uint64_t value);
  void FormatUnknown(const std::string& what);

 private:
  DataLayout& layout_;
  std::size_t padFaults_ = 0;
};

// The tags at the end of the file: an ID3v1 tag in its last 128 bytes, an APEv2 tag (its footer
// last) in front of that. `start` is where the first of them begins, the file's length for none.
struct BackTags {
  std::uint64_t start = 0;
  std::vector<std::string> names;  // in file order
};
BackTags FindBackTags(FileBytes& source);

// The bytes of the ID3v2 tag that begins at `at` (its header, frames and footer); 0 for none.
std::uint64_t Id3v2Bytes(FileBytes& source, std::uint64_t at);

// Reads the fmt chunk `h` into `format`, every fault it holds into `faults`.
void ReadFmt(FileBytes& bytes, const ChunkHeader& h, SampleFormat& format, LayoutFaults& faults);

}  // namespace chunk_walk
}  // namespace velmaris
