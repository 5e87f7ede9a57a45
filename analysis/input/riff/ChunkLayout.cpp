#include "input/riff/ChunkLayout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/LittleEndian.h"
#include "input/Forms.h"
#include "input/riff/ChunkParts.h"
#include "input/riff/HeaderChecks.h"

namespace velmaris {

namespace {

using namespace chunk_walk;

// Bounds on what a hostile file can make the walk keep.
constexpr std::size_t kMostListedChunks = 100000;
constexpr std::uint64_t kMostMd5Bytes = 64;

// The walk in the order of its steps: the RIFF form, the chunks one after the other (the ds64
// chunk first where the form is RF64), the faults of what was missing, the tail behind the data.
class ChunkWalker {
 public:
  ChunkWalker(WavFile& file, std::uint64_t length)
      : bytes_(file, length), length_(length), headers_(bytes_, ds64_), faults_(layout_) {}

  DataLayout Walk() {
    layout_.reading = LayoutReading::Chunks;
    layout_.dataOffset = 0;
    ReadForm();
    if (!rf64Form_) CheckRiffSize();
    WalkChunks();
    if (!riffChecked_) CheckRiffSize();
    if (rf64Form_ && !firstChunkSeen_) faults_.Add(layout_fault::kDs64Missing, "ds64 missing", "-", true);
    if (!fmtFound_) {
      layout_.format = SampleFormat{SampleType::Int, 0, 0, 0, 0, 0, 0};
      faults_.Add(layout_fault::kFmtMissing, "fmt missing", "-", true);
    }
    if (!dataFound_) faults_.Add(layout_fault::kDataMissing, "data missing", "-", true);
    layout_.formatUsable = std::none_of(layout_.faults.begin(), layout_.faults.end(),
                                        [](const LayoutFault& f) { return f.blocksComparison; });
    const std::size_t frameBytes = layout_.format.FrameBytes();
    layout_.frames = frameBytes == 0 ? 0 : static_cast<std::int64_t>(layout_.dataBytes / frameBytes);
    layout_.codec = layout_.format.type == SampleType::Float ? Codec::Float : Codec::Pcm;
    return layout_;
  }

 private:
  void ReadForm() {
    std::array<std::uint8_t, kFormHeaderBytes> form{};
    bytes_.Read(0, form.data(), form.size());
    const Tag id = TagAt(form.data());
    layout_.container = RiffFormOf(id);
    bytes_.bigEndian = layout_.container == Container::Rifx;
    riff32_ = bytes_.U32(form.data() + 4);
    const Tag type = TagAt(form.data() + 8);
    rf64Form_ = layout_.container == Container::Rf64 || layout_.container == Container::Bw64;
    riffFound_ = layout_.container != Container::Unknown;
    if (!riffFound_) faults_.Add(layout_fault::kRiffMissing, "RIFF missing", HeaderFieldText(id), true);
    if (!Is(type, "WAVE")) faults_.Add(layout_fault::kWaveMissing, "WAVE missing", HeaderFieldText(type), true);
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
      riffFault_ = layout_.faults.size();
      riffEnd_ = size <= UINT64_MAX - 8 ? size + 8 : 0;
      faults_.Add(layout_fault::kRiffSize, "file length", std::to_string(size), false);
    }
  }

  void WalkChunks() {
    std::uint64_t at = std::min(kFormHeaderBytes, length_);
    bool afterOdd = false;
    std::string oddTag;  // of the chunk of odd size in front of `at`
    for (;;) {
      if (dataFound_ && TagsFrom(at, afterOdd, oddTag)) return;
      const NextChunk next = headers_.Next(at, afterOdd, dataFound_, table_);
      if (next.found == Found::End) return;
      if (next.found == Found::Recovered) faults_.PadMissing(oddTag);
      if (next.found == Found::Garbage) {
        if (dataFound_) Tail(at);
        return;
      }
      const ChunkHeader& h = next.header;
      const std::string tag = TakeHeader(h);
      if (next.found == Found::PastEnd) return PastEnd(h, tag);
      if (!TakePayload(h)) return;
      const std::uint64_t end = h.PayloadEnd();
      afterOdd = h.size % 2 == 1;
      if (afterOdd && end == length_) return faults_.PadMissing(tag);
      at = afterOdd ? end + 1 : end;
      oddTag = tag;
    }
  }

  // Counts the chunk `h` as walked: its size from the ds64 table used up, its tag listed, and
  // where it is the first chunk, the RF64 form's sizes read. Returns its tag.
  std::string TakeHeader(const ChunkHeader& h) {
    if (h.sizeFromTable) table_.Take(TagKey(h.tag));
    std::string tag = TagText(h.tag);
    List(tag);
    if (!firstChunkSeen_) FirstChunk(h);
    return tag;
  }

  void FirstChunk(const ChunkHeader& h) {
    firstChunkSeen_ = true;
    if (!rf64Form_) return;
    if (Is(h.tag, "ds64") && h.fits) ds64_ = ReadDs64(bytes_, h, table_);
    layout_.rf64 = ds64_.has_value();
    if (!ds64_) faults_.Add(layout_fault::kDs64Missing, "ds64 missing", "-", true);
    CheckRiffSize();
  }

  // A chunk whose size runs past the end of the file ends the walk; behind the data it is a
  // fault, and what it holds is the tail.
  void PastEnd(const ChunkHeader& h, const std::string& tag) {
    if (!dataFound_) return;
    faults_.Add(layout_fault::kChunkPastEnd, "chunk past end", tag, false);
    Tail(h.offset);
  }

  // Reads what the layout needs of the payload: the first data, fmt and MD5 chunk's. False
  // where nothing behind the chunk is left to walk.
  bool TakePayload(const ChunkHeader& h) {
    if (Is(h.tag, "data") && !dataFound_) return TakeData(h);
    if (Is(h.tag, "fmt ") && !fmtFound_) {
      fmtFound_ = true;
      ReadFmt(bytes_, h, layout_.format, faults_);
    } else if (Is(h.tag, "MD5 ") && !layout_.hasMd5Chunk) {
      ReadMd5(h);
    }
    return true;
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
      toEnd = riffPlaceholder_ || !headers_.RestParsesAsChunks(layout_.dataOffset, table_);
    }
    if (toEnd) {
      layout_.dataBytes = present;
      layout_.dataSizeInferred = true;
      return false;
    }
    if (!h.fits) {
      layout_.dataBytes = present;
      layout_.dataTruncated = true;
      faults_.Add(layout_fault::kDataTruncated, "data truncated",
                  std::to_string(h.size) + " bytes declared, " + std::to_string(present) + " present", false);
      return false;
    }
    layout_.dataBytes = h.size;
    return true;
  }

  // Behind the data: whether the bytes from `at` (or, behind a chunk of odd size, one byte
  // earlier, its pad byte missing) to the end are tags and nothing else. Lists them where they are.
  bool TagsFrom(std::uint64_t at, bool afterOdd, const std::string& oddTag) {
    if (!backTags_) backTags_ = FindBackTags(bytes_);
    if (Tags(at)) return true;
    if (!afterOdd || !Tags(at - 1)) return false;
    faults_.PadMissing(oddTag);
    return true;
  }

  bool Tags(std::uint64_t at) {
    std::vector<std::string> names;
    std::uint64_t end = at;
    while (end < backTags_->start) {
      const std::uint64_t bytes = Id3v2Bytes(bytes_, end);
      if (bytes == 0 || bytes > backTags_->start - end) break;
      end += bytes;
      names.emplace_back("ID3v2");
    }
    if (end != backTags_->start || (names.empty() && backTags_->names.empty())) return false;
    names.insert(names.end(), backTags_->names.begin(), backTags_->names.end());
    for (const std::string& name : names) List(name);
    // A RIFF size that ends the form where the tags begin is right.
    if (riffFault_ && riffEnd_ == at)
      layout_.faults.erase(layout_.faults.begin() + static_cast<std::ptrdiff_t>(*riffFault_));
    return true;
  }

  void ReadMd5(const ChunkHeader& h) {
    layout_.hasMd5Chunk = true;
    // A payload longer than kept is still longer than a digest, so it never passes as one.
    layout_.md5Chunk.resize(static_cast<std::size_t>(std::min(h.size, kMostMd5Bytes)));
    bytes_.Read(h.PayloadOffset(), layout_.md5Chunk.data(), layout_.md5Chunk.size());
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

  FileBytes bytes_;
  std::uint64_t length_;
  std::optional<Ds64> ds64_;
  HeaderReader headers_;
  DataLayout layout_;
  LayoutFaults faults_;
  std::uint32_t riff32_ = 0;
  bool riffFound_ = false;
  bool rf64Form_ = false;
  bool riffChecked_ = false;
  bool riffPlaceholder_ = false;
  bool firstChunkSeen_ = false;
  bool fmtFound_ = false;
  bool dataFound_ = false;
  SizeTable table_;
  std::optional<BackTags> backTags_;      // found once the walk is behind the data
  std::optional<std::size_t> riffFault_;  // where the RIFF size's fault stands in the list
  std::uint64_t riffEnd_ = 0;             // where that size ends the form
};

}  // namespace

DataLayout ReadChunkLayout(WavFile& file, std::uint64_t fileLength) {
  return ChunkWalker(file, fileLength).Walk();
}

}  // namespace velmaris
