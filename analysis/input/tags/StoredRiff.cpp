/*
 * Rebuilds chunks stored inside another form as one WAV file in memory and has the WAV reader
 * parse it. StoredChunks::Add may run several times, appending cleaned-up chunks to one buffer and
 * reporting cut chunks at once. ReadInto then reads the whole buffer, so it belongs after the last
 * Add. The free functions give the metadata readers bounds-checked reads and conversions.
 */
#include "input/tags/StoredRiff.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/LittleEndian.h"
#include "input/ByteSource.h"
#include "input/FileLayer.h"
#include "input/decoded/InputFile.h"
#include "metadata/FieldText.h"
#include "metadata/WavMetadata.h"

namespace velmaris::forms {

namespace {

bool IsFormHeader(const std::uint8_t* tag) {
  return std::memcmp(tag, "RIFF", 4) == 0 || std::memcmp(tag, "RF64", 4) == 0 || std::memcmp(tag, "BW64", 4) == 0;
}

// A WAV file made of the stored chunks, read by the file layer as any other.
class HeldBytes : public ByteSource {
 public:
  // Keeps a reference, not a copy, so the vector must outlive this source and must not change
  // while it is read.
  explicit HeldBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  long Read(std::uint8_t* buffer, std::size_t size) override {
    // The inner min keeps the subtraction from wrapping; at the end, take is 0 and the read
    // returns 0.
    const std::size_t take = std::min(size, bytes_.size() - std::min(at_, bytes_.size()));
    if (take > 0) std::memcpy(buffer, bytes_.data() + at_, take);
    at_ += take;
    return static_cast<long>(take);
  }
  bool Seek(std::uint64_t offset) override {
    at_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
    return true;
  }
  SourceFailure Failure() const override { return {}; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

void StoredChunks::Add(const std::uint8_t* bytes, std::size_t size, metadata::FileMetadata& out) {
  std::size_t at = 0;
  // `at` never passes `size`, so the difference cannot wrap; fewer than 8 bytes left hold no chunk
  // header and are dropped without a fault.
  while (size - at >= 8) {
    const std::uint8_t* header = bytes + at;
    if (IsFormHeader(header)) {
      // A run that ends 8 to 11 bytes into the form header is simply used up.
      at += std::min<std::size_t>(12, size - at);
      continue;
    }
    const std::string tag(reinterpret_cast<const char*>(header), 4);
    at += 8;
    if (tag == "data") continue;
    const std::uint32_t declared = le::U32(header + 4);
    const std::size_t held = std::min<std::size_t>(declared, size - at);
    if (held < declared) AddFault(out, "chunk_past_end", "stored chunk cut short", metadata::ByteFieldText(tag));
    const std::size_t from = chunks_.size();
    // The payload is padded to an even length, and resize has already made the pad byte zero. A
    // chunk that declares 100 bytes but holds 41 takes 8 + 41 + 1 = 50 bytes here.
    chunks_.resize(from + 8 + held + held % 2);
    std::memcpy(&chunks_[from], header, 4);
    // The size written is the one held, not the one declared, so that the next chunk is found
    // where it really starts.
    const auto stored = static_cast<std::uint32_t>(held);
    for (int i = 0; i < 4; ++i)
      chunks_[from + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(stored >> (8 * i));
    if (held > 0) std::memcpy(&chunks_[from + 8], bytes + at, held);
    at += held;
    // The source's pad byte is skipped only if it is there; the last chunk of a run may lack it.
    if (held % 2 == 1 && at < size) ++at;
  }
}

void StoredChunks::ReadInto(metadata::FileMetadata& out) const {
  if (chunks_.empty()) return;
  // Bytes go on by resize and copy: GCC 12 warns, wrongly, where a vector grows by insert.
  std::vector<std::uint8_t> riff(12 + chunks_.size());
  std::memcpy(riff.data(), "RIFF\0\0\0\0WAVE", 12);
  std::memcpy(riff.data() + 12, chunks_.data(), chunks_.size());
  // Declared behind `riff`, so it is destroyed first and never reads from a freed buffer.
  WavFile file;
  file.Open(std::make_unique<HeldBytes>(riff));
  const metadata::FileMetadata stored = metadata::ReadWavMetadata(file, riff.size());
  out.fields.insert(out.fields.end(), stored.fields.begin(), stored.fields.end());
  out.faults.insert(out.faults.end(), stored.faults.begin(), stored.faults.end());
}

bool ReadBytesAt(InputFile& file, std::uint64_t at, std::size_t size, std::vector<std::uint8_t>& out) {
  out.assign(size, 0);
  // Comparing with what is left behind `at` avoids the sum at + size, which could overflow.
  if (at > file.Length() || size > file.Length() - at) return false;
  return file.Seek(at) && file.ReadSome(out.data(), size) == size;
}

std::uint64_t BigEndianAt(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  // Bytes 01 02 give 1 << 8 | 2 = 258; beyond 8 bytes the first ones are shifted out.
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

std::string TextOf(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return {};  // an empty payload's bytes may be no pointer at all
  const auto* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, size));
}

void AddFault(metadata::FileMetadata& out, const std::string& name, const std::string& text,
              const std::string& where) {
  out.faults.push_back(metadata::MetadataFault{name, text, where});
}

}  // namespace velmaris::forms
