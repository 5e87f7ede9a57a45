// The chunk walk's reading of the tags that writers append behind the RIFF form: ID3v1 and an
// APEv2 tag at the very end, ID3v2 tags in front of them.

#include <array>
#include <cstring>

#include "core/LittleEndian.h"
#include "input/riff/ChunkParts.h"

namespace velmaris::chunk_walk {

namespace {

constexpr std::uint64_t kId3v1Bytes = 128;
constexpr std::uint64_t kId3v2HeaderBytes = 10;
constexpr std::uint64_t kApeFooterBytes = 32;
constexpr std::uint32_t kApeHasHeader = 0x80000000u;

bool Starts(const std::uint8_t* bytes, const char* text) {
  return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

}  // namespace

BackTags FindBackTags(FileBytes& source) {
  BackTags tags;
  tags.start = source.Length();
  if (tags.start >= kId3v1Bytes) {
    std::array<std::uint8_t, 3> id{};
    source.ReadAside(tags.start - kId3v1Bytes, id.data(), id.size());
    if (Starts(id.data(), "TAG")) {
      tags.start -= kId3v1Bytes;
      tags.names.insert(tags.names.begin(), "ID3v1");
    }
  }
  if (tags.start >= kApeFooterBytes) {
    std::array<std::uint8_t, kApeFooterBytes> footer{};
    source.ReadAside(tags.start - kApeFooterBytes, footer.data(), footer.size());
    // The size counts the items and the footer; a header in front is counted apart.
    const std::uint64_t size = le::U32(footer.data() + 12);
    const std::uint64_t total = size + ((le::U32(footer.data() + 20) & kApeHasHeader) ? kApeFooterBytes : 0);
    if (Starts(footer.data(), "APETAGEX") && size >= kApeFooterBytes && total <= tags.start) {
      tags.start -= total;
      tags.names.insert(tags.names.begin(), "APEv2");
    }
  }
  return tags;
}

std::uint64_t Id3v2Bytes(FileBytes& source, std::uint64_t at) {
  std::array<std::uint8_t, kId3v2HeaderBytes> header{};
  if (source.Read(at, header.data(), header.size()) < header.size() || !Starts(header.data(), "ID3")) return 0;
  if (header[3] == 0xFF || header[4] == 0xFF) return 0;
  std::uint64_t size = 0;
  for (std::size_t i = 6; i < kId3v2HeaderBytes; ++i) {
    if (header[i] >= 0x80) return 0;  // the size is synch-safe: seven bits a byte
    size = size << 7 | header[i];
  }
  const bool footer = (header[5] & 0x10) != 0;
  return kId3v2HeaderBytes + size + (footer ? kId3v2HeaderBytes : 0);
}

}  // namespace velmaris::chunk_walk
