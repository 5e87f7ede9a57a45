/*
 * Reads a WavPack file's metadata in two passes over one open file. TagLib first gives the APEv2
 * and ID3v1 tags; a walk over the blocks then collects the stored RIFF header and trailer into one
 * StoredChunks. That is read out once the walk has ended, even where a fault ended it early, so
 * RIFF fields follow the tag fields.
 */
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/wavpackfile.h>

#include <cstring>
#include <vector>

#include "core/LittleEndian.h"
#include "input/decoded/InputFile.h"
#include "input/tags/FormMetadata.h"
#include "input/tags/StoredRiff.h"
#include "input/tags/TagFields.h"
#include "input/tags/TagStream.h"

namespace velmaris::forms {

namespace {

constexpr std::size_t kBlockHeader = 32;
// Parts of a sub-block's id byte: the low six bits are its function, the upper two describe its
// size. 0x61 is 0x40 | 0x21, a RIFF header of odd length.
constexpr std::uint8_t kUniqueId = 0x3F, kLargeSize = 0x80, kOddSize = 0x40;
constexpr std::uint8_t kRiffHeader = 0x21, kRiffTrailer = 0x22;

void AddTags(InputFile& file, metadata::FileMetadata& out) {
  TagStream stream(file);
  // TagLib does not own a stream passed by pointer, so `stream` is declared first and outlives it;
  // false leaves the audio properties unread.
  TagLib::WavPack::File wavpack(&stream, false);
  if (!wavpack.isValid()) return;
  if (wavpack.hasAPETag()) AddTagFields(wavpack.APETag()->properties(), "APEv2", out.fields);
  if (wavpack.hasID3v1Tag()) AddTagFields(wavpack.ID3v1Tag()->properties(), "ID3v1", out.fields);
}

// The sub-blocks of the block from `at` to `end` that hold the stored RIFF header or trailer,
// handed on as chunks; the others, the samples' among them, are passed over unread.
void ReadSubBlocks(InputFile& file, std::uint64_t at, std::uint64_t end, StoredChunks& stored,
                   metadata::FileMetadata& out) {
  std::vector<std::uint8_t> head, bytes;
  while (end - at >= 2 && ReadBytesAt(file, at, 2, head)) {
    const std::uint8_t id = head[0];
    // Sizes count 16-bit words: a stored 5 means 10 bytes.
    std::uint64_t size = 2 * std::uint64_t{head[1]};
    if ((id & kLargeSize) != 0) {
      if (end - at < 4 || !ReadBytesAt(file, at, 4, head)) return;
      // A large size has three bytes, lowest first: 10 01 00 is 0x110 = 272 words, or 544 bytes.
      size = 2 * (std::uint64_t{head[1]} | std::uint64_t{head[2]} << 8 | std::uint64_t{head[3]} << 16);
      at += 2;
    }
    at += 2;
    // This also keeps `at` from passing `end`, on which the unsigned differences above rely.
    if (size > end - at) return AddFault(out, "chunk_cut", "chunk cut short", "sub-block");
    const std::uint8_t function = id & kUniqueId;
    if (function == kRiffHeader || function == kRiffTrailer) {
      // The last byte of an odd-sized payload is padding: 10 bytes hold 9 of content, while `at`
      // still moves on by 10.
      const std::uint64_t held = (id & kOddSize) != 0 && size > 0 ? size - 1 : size;
      if (!ReadBytesAt(file, at, static_cast<std::size_t>(held), bytes)) return;
      stored.Add(bytes.data(), bytes.size(), out);
    }
    at += size;
  }
}

// Every block's sub-blocks: the header is stored in the first, the trailer in the last.
void WalkBlocks(InputFile& file, StoredChunks& stored, metadata::FileMetadata& out) {
  std::vector<std::uint8_t> header;
  std::uint64_t at = 0;
  // Anything but a block header ends the walk without a fault, as tags behind the last block do.
  while (ReadBytesAt(file, at, 8, header) && std::memcmp(header.data(), "wvpk", 4) == 0) {
    // The stored size leaves out the block's first 8 bytes, so the least valid value is 24, for a
    // bare 32-byte header.
    const std::uint64_t size = std::uint64_t{le::U32(&header[4])} + 8;
    // A smaller block would put the start of its sub-blocks behind its end, and the unsigned
    // difference there would wrap.
    if (size < kBlockHeader) return AddFault(out, "block_short", "block too short", "WavPack");
    if (size > file.Length() - at) return AddFault(out, "block_past_end", "block runs past the end", "WavPack");
    ReadSubBlocks(file, at + kBlockHeader, at + size, stored, out);
    at += size;
  }
}

}  // namespace

metadata::FileMetadata ReadWavPackMetadata(InputFile& file) {
  metadata::FileMetadata out;
  AddTags(file, out);
  StoredChunks stored;
  WalkBlocks(file, stored, out);
  stored.ReadInto(out);
  return out;
}

}  // namespace velmaris::forms
