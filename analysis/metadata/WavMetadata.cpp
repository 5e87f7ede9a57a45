/*
 * Walks the chunk headers of a WAVE file from byte 12 and gathers fields and faults in one
 * FileMetadata. The loop in ReadWavMetadata settles where a chunk starts and ends and clips its
 * size to the file; ChunkReading then either hands the payload to ChunkFields or adds a digest.
 * ds64 must come before data for its 64-bit size to be used. A file of another form gives an empty
 * result without a fault.
 */
#include "metadata/WavMetadata.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <xxhash.h>

#include "core/LittleEndian.h"
#include "input/FileLayer.h"
#include "metadata/ChunkFields.h"
#include "metadata/FieldText.h"

namespace velmaris::metadata {

namespace {

constexpr std::uint32_t kPlaceholder = 0xFFFFFFFF;

// These chunks give no field, so other padding in the copy is no difference; the loop still steps
// over them by their size.
bool Skipped(std::string_view tag) {
  return tag == "data" || tag == "ds64" || tag == "JUNK" || tag == "junk" || tag == "PAD " || tag == "FLLR";
}

// The digest of `size` bytes at `offset`, read in pieces: a chunk of any size costs no memory.
std::string ChunkDigest(WavFile& file, std::uint64_t offset, std::uint64_t size) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  std::vector<std::uint8_t> piece(64 * 1024);
  for (std::uint64_t done = 0; done < size;) {
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - done));
    const std::size_t got = file.ReadAt(offset + done, piece.data(), take);
    XXH3_128bits_update(state, piece.data(), got);
    // A short read has to end the loop: at 0 bytes read, done would stop growing.
    if (got < take) break;
    done += got;
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  XXH128_canonical_t canonical;
  // The canonical form has a fixed byte order, so the hex does not depend on the machine.
  XXH128_canonicalFromHash(&canonical, hash);
  return "xxh128 " + HexText(std::string_view(reinterpret_cast<const char*>(canonical.digest), 16)) + ", " +
         std::to_string(size) + " bytes";
}

struct Chunk {
  std::string tag;
  std::uint64_t payload = 0;  // its offset
  std::uint64_t size = 0;     // what the file holds of it
};

class ChunkReading {
 public:
  ChunkReading(WavFile& file, std::uint64_t length, FileMetadata& out) : file_(file), length_(length), out_(out) {}

  void Read(const Chunk& c, std::uint64_t declared) {
    // Four bytes are enough to tell LIST INFO from other LIST chunks before the whole payload is
    // read.
    std::string head(std::min<std::uint64_t>(c.size, 4), '\0');
    file_.ReadAt(c.payload, head.data(), head.size());
    if (!ReadsFieldByField(c.tag, head)) {
      const std::string name = c.tag == "LIST" ? "LIST " + ByteFieldText(head) : ByteFieldText(c.tag);
      out_.fields.push_back(MetadataField{group::kChunk, name, ChunkDigest(file_, c.payload, c.size), ""});
      return;
    }
    if (c.size > kFieldChunkBytes) {
      out_.faults.push_back(MetadataFault{"chunk_capped", "chunk too large to read",
                                          ByteFieldText(c.tag) + ": " + std::to_string(declared) + " bytes"});
      out_.fields.push_back(
          MetadataField{group::kChunk, ByteFieldText(c.tag), ChunkDigest(file_, c.payload, c.size), ""});
      return;
    }
    std::string payload(static_cast<std::size_t>(c.size), '\0');
    payload.resize(file_.ReadAt(c.payload, payload.data(), payload.size()));
    ChunkFields(c.tag, payload, out_);
  }

  std::uint64_t Length() const { return length_; }

 private:
  WavFile& file_;
  std::uint64_t length_;
  FileMetadata& out_;
};

}  // namespace

FileMetadata ReadWavMetadata(WavFile& file, std::uint64_t fileLength) {
  FileMetadata out;
  std::array<std::uint8_t, 12> form{};
  if (fileLength < 12 || file.ReadAt(0, form.data(), form.size()) < form.size()) return out;
  const std::string_view id(reinterpret_cast<const char*>(form.data()), 4);
  if ((id != "RIFF" && id != "RF64" && id != "BW64") ||
      std::string_view(reinterpret_cast<const char*>(form.data() + 8), 4) != "WAVE") {
    return out;
  }
  ChunkReading reading(file, fileLength, out);
  std::uint64_t dataSize64 = 0;
  std::size_t chunks = 0;
  for (std::uint64_t at = 12; at + 8 <= fileLength;) {
    // An empty chunk takes only 8 bytes, so a limit on sizes alone would not bound the walk; the
    // header of chunk 10001 ends it.
    if (++chunks > kMetadataChunks) {
      out.faults.push_back(
          MetadataFault{"chunks_capped", "chunks not looked at", "more than " + std::to_string(kMetadataChunks)});
      break;
    }
    std::array<std::uint8_t, 8> header{};
    file.ReadAt(at, header.data(), header.size());
    Chunk chunk{std::string(reinterpret_cast<const char*>(header.data()), 4), at + 8, le::U32(header.data() + 4)};
    const std::uint64_t declared = chunk.size;
    if (chunk.tag == "data" && declared == kPlaceholder && dataSize64 != 0) chunk.size = dataSize64;
    // The data size is the second 8-byte value of ds64, so the payload must declare at least 16
    // bytes to hold it.
    if (chunk.tag == "ds64" && chunk.size >= 16) {
      std::array<std::uint8_t, 8> size{};
      file.ReadAt(at + 8 + 8, size.data(), size.size());
      dataSize64 = le::U64(size.data());
    }
    // Taken before the size is clipped: with 5000 bytes declared and 1200 left, 1200 are read, a
    // fault is added, and end lies past the file and stops the loop. The loop condition keeps the
    // payload's offset within fileLength, so the subtraction below cannot wrap.
    const std::uint64_t end = chunk.payload + chunk.size;
    chunk.size = std::min(chunk.size, fileLength - chunk.payload);
    if (chunk.size < declared && chunk.tag != "data") {
      out.faults.push_back(MetadataFault{"chunk_past_end", "chunk runs past the end",
                                         ByteFieldText(chunk.tag) + ": " + std::to_string(declared) + " bytes"});
    }
    if (!Skipped(chunk.tag)) reading.Read(chunk, declared);
    if (end >= fileLength) break;
    // Chunks start on even offsets: a payload of 5 bytes at 20 ends at 25, and the next header is
    // read at 26.
    at = end + (end & 1);
  }
  return out;
}

}  // namespace velmaris::metadata
