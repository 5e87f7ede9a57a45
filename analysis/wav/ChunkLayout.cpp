#include "wav/ChunkLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "wav/FileLayer.h"
#include "wav/HeaderChecks.h"

namespace velmaris {

namespace {

constexpr std::uint32_t kPlaceholder32 = 0xFFFFFFFF;
constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kFormHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr std::uint64_t kDs64FixedBytes = 28;
constexpr std::uint64_t kDs64EntryBytes = 12;
constexpr std::uint64_t kFmtPlainBytes = 16;
constexpr std::uint64_t kFmtExtensibleBytes = 40;
// Bounds on what a hostile file can make the walk keep.
constexpr std::size_t kMostListedChunks = 100000;
constexpr std::size_t kMostPadFaults = 100;  // the one fault that can repeat for every chunk
constexpr std::uint64_t kMostDs64Entries = 4096;
constexpr std::uint64_t kMostMd5Bytes = 64;
constexpr int kMostChannels = 64;

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT as stored: the format tag, then a fixed tail.
constexpr std::array<std::uint8_t, 16> kGuidPcm = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::array<std::uint8_t, 16> kGuidFloat = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

using Tag = std::array<char, 4>;

Tag TagAt(const std::uint8_t* bytes) {
  Tag tag{};
  std::memcpy(tag.data(), bytes, tag.size());
  return tag;
}

bool Is(const Tag& tag, const char (&text)[5]) { return std::memcmp(tag.data(), text, 4) == 0; }

bool Printable(const Tag& tag) {
  return std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Tags that writers of WAV files commonly use.
bool WellKnown(const Tag& tag) {
  static constexpr const char* kTags[] = {"fmt ", "data", "fact", "LIST", "JUNK", "junk", "bext", "iXML", "PEAK",
                                          "cue ", "smpl", "inst", "id3 ", "ID3 ", "MD5 ", "axml", "PAD ", "FLLR",
                                          "ds64", "acid", "plst", "labl", "note", "ltxt", "regn", "umid"};
  return std::any_of(std::begin(kTags), std::end(kTags),
                     [&tag](const char* known) { return std::memcmp(tag.data(), known, 4) == 0; });
}

std::uint32_t TagKey(const Tag& tag) { return le::U32(reinterpret_cast<const std::uint8_t*>(tag.data())); }

// Bytes of the file at given offsets, up to its length. The file layer keeps the piece it read
// last, so that the walk may step back a byte (a missing pad byte) without a read.
class ByteSource {
 public:
  ByteSource(WavFile& file, std::uint64_t length) : file_(file), length_(length) {}

  // Up to `size` bytes at `offset`, fewer where the file ends first; the rest of `out` is zero.
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (size == 0) return 0;  // `out` may then be null
    const std::size_t take =
        offset >= length_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - offset));
    std::memset(out + take, 0, size - take);
    if (take > 0) file_.ReadAt(offset, out, take);
    return take;
  }

 private:
  WavFile& file_;
  std::uint64_t length_;
};

// The ds64 table: 64-bit sizes for chunks whose 32-bit size holds the placeholder, taken in
// file order per tag.
class SizeTable {
 public:
  void Add(std::uint32_t key, std::uint64_t size) { sizes_[key].push_back(size); }
  std::optional<std::uint64_t> Peek(std::uint32_t key) const {
    const auto it = sizes_.find(key);
    if (it == sizes_.end()) return std::nullopt;
    const auto used = taken_.find(key);
    const std::size_t next = used == taken_.end() ? 0 : used->second;
    if (next >= it->second.size()) return std::nullopt;
    return it->second[next];
  }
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

enum class Step {
  End,        // the walk reached the end of the file exactly
  Chunk,      // a well-formed chunk header
  Recovered,  // a well-formed chunk header one byte early: the pad byte before it is missing
  PastEnd,    // a printable tag whose size runs past the end of the file
  Garbage,    // no chunk header: an unprintable tag or too few bytes for one
};

struct Next {
  Step step = Step::End;
  ChunkHeader header;
};

struct Ds64 {
  std::uint64_t riffSize = 0;
  std::uint64_t dataSize = 0;
};

class ChunkWalker {
 public:
  ChunkWalker(WavFile& file, std::uint64_t length) : source_(file, length), length_(length) {}

  DataLayout Walk() {
    layout_.reading = LayoutReading::Chunks;
    layout_.dataOffset = 0;
    ReadForm();
    if (!rf64Form_) CheckRiffSize();
    WalkChunks();
    if (!riffChecked_) CheckRiffSize();
    if (rf64Form_ && !firstChunkSeen_) Fault(layout_fault::kDs64Missing, "ds64 missing", "-", true);
    if (!fmtFound_) {
      layout_.format = SampleFormat{SampleType::Int, 0, 0, 0, 0, 0, 0};
      Fault(layout_fault::kFmtMissing, "fmt missing", "-", true);
    }
    if (!dataFound_) Fault(layout_fault::kDataMissing, "data missing", "-", true);
    layout_.formatUsable = std::none_of(layout_.faults.begin(), layout_.faults.end(),
                                        [](const LayoutFault& f) { return f.blocksComparison; });
    return layout_;
  }

 private:
  void Fault(const char* name, const char* text, std::string value, bool blocks) {
    layout_.faults.push_back({name, text, std::move(value), blocks});
  }

  void PadMissing(const std::string& tag) {
    if (padFaults_ == kMostPadFaults) {
      ++layout_.faultsNotListed;
      return;
    }
    ++padFaults_;
    Fault(layout_fault::kPadMissing, "pad byte missing", tag, false);
  }

  void ReadForm() {
    std::array<std::uint8_t, kFormHeaderBytes> form{};
    source_.Read(0, form.data(), form.size());
    const Tag id = TagAt(form.data());
    riff32_ = le::U32(form.data() + 4);
    const Tag type = TagAt(form.data() + 8);
    rf64Form_ = Is(id, "RF64") || Is(id, "BW64");
    riffFound_ = rf64Form_ || Is(id, "RIFF");
    if (!riffFound_) Fault(layout_fault::kRiffMissing, "RIFF missing", HeaderFieldText(id), true);
    if (!Is(type, "WAVE")) Fault(layout_fault::kWaveMissing, "WAVE missing", HeaderFieldText(type), true);
  }

  // Against the file's length; placeholder sizes stand for "unknown" and are no fault. They also
  // decide what a data size of 0 means.
  void CheckRiffSize() {
    riffChecked_ = true;
    std::uint64_t size = riff32_;
    riffPlaceholder_ = riff32_ == 0 || riff32_ == kPlaceholder32;
    if (ds64_ && riff32_ == kPlaceholder32) {
      size = ds64_->riffSize;
      riffPlaceholder_ = size == 0 || size == UINT64_MAX;
    }
    if (!riffFound_ || riffPlaceholder_) return;
    if (size > UINT64_MAX - 8 || size + 8 != length_) {
      Fault(layout_fault::kRiffSize, "file length", std::to_string(size), false);
    }
  }

  void WalkChunks() {
    std::uint64_t at = std::min(kFormHeaderBytes, length_);
    bool afterOdd = false;
    std::string oddTag;
    for (;;) {
      Next next = NextHeader(at, afterOdd, dataFound_, table_);
      if (next.step == Step::End) return;
      if (next.step == Step::Recovered) PadMissing(oddTag);
      if (next.step == Step::Garbage) {
        if (dataFound_) Tail(at);
        return;
      }
      const ChunkHeader& h = next.header;
      if (h.sizeFromTable) table_.Take(TagKey(h.tag));
      const std::string tag(h.tag.begin(), h.tag.end());
      List(tag);
      if (!firstChunkSeen_) {
        firstChunkSeen_ = true;
        if (rf64Form_) {
          if (Is(h.tag, "ds64") && h.fits) ReadDs64(h);
          layout_.rf64 = ds64_.has_value();
          if (!ds64_) Fault(layout_fault::kDs64Missing, "ds64 missing", "-", true);
          CheckRiffSize();
        }
      }
      if (next.step == Step::PastEnd) {
        if (dataFound_) {
          Fault(layout_fault::kChunkPastEnd, "chunk past end", tag, false);
          Tail(h.offset);
        }
        return;
      }
      if (Is(h.tag, "data") && !dataFound_) {
        if (!TakeData(h)) return;
      } else if (Is(h.tag, "fmt ") && !fmtFound_) {
        ReadFmt(h);
      } else if (Is(h.tag, "MD5 ") && !layout_.hasMd5Chunk) {
        ReadMd5(h);
      }
      const std::uint64_t end = h.PayloadEnd();
      afterOdd = h.size % 2 == 1;
      if (afterOdd && end == length_) {
        PadMissing(tag);
        return;
      }
      at = afterOdd ? end + 1 : end;
      oddTag = tag;
    }
  }

  // The chunk header at `at`. After a chunk of odd size the header may also stand one byte
  // earlier, where a writer left out the pad byte. The header at `at` is preferred, unless only
  // the early one carries a well-known tag: then the bytes at `at` merely happen to look like a
  // header.
  Next NextHeader(std::uint64_t at, bool afterOdd, bool behindData, const SizeTable& table) {
    if (at >= length_) return {};
    std::array<std::uint8_t, kChunkHeaderBytes + 1> bytes{};
    const std::uint64_t from = afterOdd ? at - 1 : at;
    // Exactly up to the end of the header at `at`, so that the next read carries straight on.
    const std::size_t got = source_.Read(from, bytes.data(), afterOdd ? bytes.size() : kChunkHeaderBytes);
    const std::size_t gotHere = afterOdd ? got - 1 : got;
    std::optional<ChunkHeader> header;
    if (gotHere >= kChunkHeaderBytes)
      header = Decode(at, afterOdd ? bytes.data() + 1 : bytes.data(), behindData, table);
    const auto wellFormed = [behindData](const ChunkHeader& h) {
      return Printable(h.tag) && (h.fits || (Is(h.tag, "data") && !behindData));
    };
    const bool here = header && wellFormed(*header);
    if (afterOdd && got >= kChunkHeaderBytes) {
      const ChunkHeader early = Decode(at - 1, bytes.data(), behindData, table);
      if (wellFormed(early) && (!here || (WellKnown(early.tag) && !WellKnown(header->tag)))) {
        return {Step::Recovered, early};
      }
    }
    if (here) return {Step::Chunk, *header};
    if (header && Printable(header->tag)) return {Step::PastEnd, *header};
    return {Step::Garbage, {}};
  }

  ChunkHeader Decode(std::uint64_t at, const std::uint8_t* bytes, bool behindData, const SizeTable& table) const {
    ChunkHeader h;
    h.offset = at;
    h.tag = TagAt(bytes);
    h.size32 = le::U32(bytes + 4);
    h.size = h.size32;
    if (ds64_ && h.size32 == kPlaceholder32) {
      if (Is(h.tag, "data") && !behindData) {
        h.size = ds64_->dataSize;
        h.sizeFromDs64 = true;
      } else if (const auto size = table.Peek(TagKey(h.tag))) {
        h.size = *size;
        h.sizeFromTable = true;
      }
    }
    // The header lies whole in the file, so the subtraction cannot wrap.
    h.fits = h.size <= length_ - h.PayloadOffset();
    return h;
  }

  // Takes the first data chunk as the sample data. False where the data run to the end of the
  // file, so that nothing behind them is left to walk.
  bool TakeData(const ChunkHeader& h) {
    dataFound_ = true;
    layout_.dataOffset = h.PayloadOffset();
    layout_.declaredDataBytes = h.size;
    const std::uint64_t present = length_ - layout_.dataOffset;
    bool toEnd = false;
    if (h.size32 == kPlaceholder32 && !h.sizeFromDs64) {
      toEnd = true;
    } else if (h.size == 0) {
      // A streaming writer leaves 0 where it cannot go back; a real empty data chunk is followed
      // by chunks only.
      toEnd = riffPlaceholder_ || !RestParsesAsChunks(layout_.dataOffset);
    }
    if (toEnd) {
      layout_.dataBytes = present;
      layout_.dataSizeInferred = true;
      return false;
    }
    if (!h.fits) {
      layout_.dataBytes = present;
      layout_.dataTruncated = true;
      Fault(layout_fault::kDataTruncated, "data truncated",
            std::to_string(h.size) + " bytes declared, " + std::to_string(present) + " present", false);
      return false;
    }
    layout_.dataBytes = h.size;
    return true;
  }

  bool RestParsesAsChunks(std::uint64_t at) {
    SizeTable table = table_;
    bool afterOdd = false;
    for (;;) {
      const Next next = NextHeader(at, afterOdd, true, table);
      if (next.step == Step::End) return true;
      if (next.step == Step::PastEnd || next.step == Step::Garbage) return false;
      if (next.header.sizeFromTable) table.Take(TagKey(next.header.tag));
      const std::uint64_t end = next.header.PayloadEnd();
      afterOdd = next.header.size % 2 == 1;
      if (afterOdd && end == length_) return true;
      at = afterOdd ? end + 1 : end;
    }
  }

  void ReadDs64(const ChunkHeader& h) {
    if (h.size < kDs64FixedBytes) return;
    std::array<std::uint8_t, kDs64FixedBytes> fixed{};
    source_.Read(h.PayloadOffset(), fixed.data(), fixed.size());
    ds64_ = Ds64{le::U64(fixed.data()), le::U64(fixed.data() + 8)};
    const std::uint64_t entries = std::min({std::uint64_t{le::U32(fixed.data() + 24)},
                                            (h.size - kDs64FixedBytes) / kDs64EntryBytes, kMostDs64Entries});
    std::vector<std::uint8_t> table(static_cast<std::size_t>(entries * kDs64EntryBytes));
    source_.Read(h.PayloadOffset() + kDs64FixedBytes, table.data(), table.size());
    for (std::size_t i = 0; i < table.size(); i += kDs64EntryBytes) {
      table_.Add(le::U32(table.data() + i), le::U64(table.data() + i + 4));
    }
  }

  void ReadFmt(const ChunkHeader& h) {
    fmtFound_ = true;
    SampleFormat& f = layout_.format;
    if (h.size < kFmtPlainBytes) {
      f = SampleFormat{SampleType::Int, 0, 0, 0, 0, 0, 0};
      Inconsistent("size", h.size);
      return;
    }
    std::array<std::uint8_t, kFmtExtensibleBytes> b{};
    source_.Read(h.PayloadOffset(), b.data(), static_cast<std::size_t>(std::min(h.size, kFmtExtensibleBytes)));
    const std::uint16_t tag = le::U16(b.data());
    const std::uint16_t blockAlign = le::U16(b.data() + 12);
    f.formatTag = tag;
    f.channels = le::U16(b.data() + 2);
    f.sampleRate = le::U32(b.data() + 4);
    f.containerBits = le::U16(b.data() + 14);
    f.validBits = f.containerBits;
    f.channelMask = 0;
    bool isFloat = tag == kTagFloat;
    if (tag == kTagExtensible) {
      if (h.size < kFmtExtensibleBytes) {
        Inconsistent("size", h.size);
        return;
      }
      const std::uint16_t valid = le::U16(b.data() + 18);
      if (valid != 0) f.validBits = valid;
      f.channelMask = le::U32(b.data() + 20);
      const std::uint8_t* guid = b.data() + 24;
      isFloat = std::equal(kGuidFloat.begin(), kGuidFloat.end(), guid);
      if (!isFloat && !std::equal(kGuidPcm.begin(), kGuidPcm.end(), guid)) {
        Fault(layout_fault::kFormatUnknown, "format unknown", std::to_string(tag), true);
        return;
      }
    } else if (tag != kTagPcm && tag != kTagFloat) {
      Fault(layout_fault::kFormatUnknown, "format unknown", std::to_string(tag), true);
      return;
    }
    f.type = isFloat ? SampleType::Float : f.containerBits == 8 ? SampleType::UInt8 : SampleType::Int;

    const bool channelsFit = f.channels >= 1 && f.channels <= kMostChannels;
    const int c = f.containerBits;
    const bool containerFits = isFloat ? (c == 32 || c == 64) : (c == 8 || c == 16 || c == 24 || c == 32);
    if (!channelsFit) Inconsistent("channels", static_cast<std::uint64_t>(f.channels));
    if (f.sampleRate == 0) Inconsistent("sample rate", 0);
    if (!containerFits) Inconsistent("container", static_cast<std::uint64_t>(c));
    if (f.validBits > c) Inconsistent("valid bits", static_cast<std::uint64_t>(f.validBits));
    if (channelsFit && containerFits && blockAlign != f.FrameBytes()) Inconsistent("block alignment", blockAlign);
  }

  void Inconsistent(const char* field, std::uint64_t value) {
    Fault(layout_fault::kFmtInconsistent, "fmt inconsistent", std::string(field) + " " + std::to_string(value),
          true);
  }

  void ReadMd5(const ChunkHeader& h) {
    layout_.hasMd5Chunk = true;
    // A payload longer than kept is still longer than a digest, so it never passes as one.
    layout_.md5Chunk.resize(static_cast<std::size_t>(std::min(h.size, kMostMd5Bytes)));
    source_.Read(h.PayloadOffset(), layout_.md5Chunk.data(), layout_.md5Chunk.size());
  }

  void List(const std::string& tag) {
    if (layout_.chunks.size() < kMostListedChunks) {
      layout_.chunks.push_back(tag);
    } else {
      ++layout_.chunksNotListed;
    }
  }

  void Tail(std::uint64_t from) {
    layout_.unparsedTailOffset = from;
    layout_.unparsedTailBytes = length_ - from;
  }

  ByteSource source_;
  std::uint64_t length_;
  DataLayout layout_;
  std::uint32_t riff32_ = 0;
  bool riffFound_ = false;
  bool rf64Form_ = false;
  bool riffChecked_ = false;
  bool riffPlaceholder_ = false;
  bool firstChunkSeen_ = false;
  bool fmtFound_ = false;
  bool dataFound_ = false;
  std::size_t padFaults_ = 0;
  std::optional<Ds64> ds64_;
  SizeTable table_;
};

}  // namespace

DataLayout ReadChunkLayout(WavFile& file, std::uint64_t fileLength) {
  return ChunkWalker(file, fileLength).Walk();
}

}  // namespace velmaris
