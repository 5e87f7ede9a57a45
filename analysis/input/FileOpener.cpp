#include "input/FileOpener.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "input/ContainerReader.h"
#include "input/Forms.h"
#include "input/riff/ChunkLayout.h"
#include "input/riff/SwappedSamples.h"

namespace velmaris {

namespace {

constexpr std::size_t kHeadBytes = 64;

struct Head {
  std::array<std::uint8_t, kHeadBytes> bytes{};
  std::size_t size = 0;  // fewer than kHeadBytes for a short file

  bool IsRiffForm() const {
    std::array<char, 4> id{};
    std::copy_n(bytes.begin(), id.size(), id.begin());
    return RiffFormOf(id) != Container::Unknown;
  }
};

// The file's first bytes, from the piece the header was read from.
Head HeadOf(WavFile& file) {
  Head head;
  head.size = file.ReadAt(0, head.bytes.data(), head.bytes.size());
  return head;
}

ContainerOpening Refused(const std::string& kind, const std::string& reason) {
  ContainerOpening opening;
  opening.refusalKind = kind;
  opening.refusal = reason;
  return opening;
}

// The reader's answer for the open `file`, which it takes where it knows the form. Where it
// knows none, `file` is open again on the same bytes, at no position known.
std::optional<ContainerOpening> Offer(const ContainerReader& containers, const std::string& path,
                                      const ReadFunction& read, const Head& head, WavFile& file) {
  std::string reason;
  const std::optional<std::int64_t> length = QueryFileLength(path, &reason);
  if (!length) return Refused("cannot open", reason);
  OfferedFile offered{path, read, head.bytes.data(), head.size, static_cast<std::uint64_t>(*length), nullptr};
  offered.source = file.TakeSource();
  std::optional<ContainerOpening> opening = containers.Open(offered);
  if (!opening && offered.source) file.Open(std::move(offered.source));
  return opening;
}

// The layout of a decoded file: its frames from byte 0, or, where it holds no samples to
// compare, the reason as a fault that blocks the comparison. A cut file is truncated as a WAV
// file is: its present frames are compared.
DataLayout DecodedLayout(const ContainerOpening& opening) {
  DataLayout layout;
  layout.reading = LayoutReading::Decoded;
  layout.format = opening.layout.format;
  layout.container = opening.layout.container;
  layout.codec = opening.layout.codec;
  layout.dataOffset = 0;
  layout.frames = opening.samples ? static_cast<std::int64_t>(opening.layout.frames) : 0;
  layout.dataBytes = opening.samples ? opening.layout.frames * layout.format.FrameBytes() : 0;
  layout.declaredDataBytes = layout.dataBytes;
  if (opening.layout.embeddedMd5) {
    layout.streamMd5.assign(opening.layout.embeddedMd5->begin(), opening.layout.embeddedMd5->end());
    layout.streamMd5Form = opening.layout.embeddedMd5Form;
  }
  if (const auto& cut = opening.layout.cut; cut && opening.samples) {
    layout.declaredDataBytes = cut->declaredBytes;
    layout.dataTruncated = true;
    layout.faults.push_back(
        {layout_fault::kDataTruncated, "data truncated",
         std::to_string(cut->declaredBytes) + " bytes declared, " + std::to_string(cut->presentBytes) + " present",
         false});
  }
  layout.unparsedTailOffset = opening.layout.strayOffset;
  layout.unparsedTailBytes = opening.layout.strayBytes;
  layout.formatUsable = opening.samples != nullptr;
  if (!opening.samples) {
    std::string name = opening.refusalKind;
    std::replace(name.begin(), name.end(), ' ', '_');
    layout.faults.push_back({name, opening.refusalKind, opening.refusal, true});
  }
  return layout;
}

}  // namespace

std::optional<DataLayout> FileOpener::OpenDecoded(const std::string& path, WavFile& file) const {
  if (!containers_) return std::nullopt;
  const std::uint64_t headerEnd = file.Position();  // the canonical reading goes on from there
  const Head head = HeadOf(file);
  std::optional<ContainerOpening> opening =
      head.IsRiffForm() ? std::nullopt : Offer(*containers_, path, read_, head, file);
  if (!opening) {
    file.Seek(headerEnd);
    return std::nullopt;
  }
  DataLayout layout = DecodedLayout(*opening);
  if (opening->samples) file.Open(std::move(opening->samples));
  return layout;
}

bool FileOpener::OpenAgain(const std::string& path, const DataLayout& layout, WavFile& file) const {
  if (!file.Open(path, nullptr)) return false;
  ServeLittleEndian(layout, file);
  if (layout.reading != LayoutReading::Decoded) return true;
  if (!containers_) return false;
  const Head head = HeadOf(file);
  std::optional<ContainerOpening> opening = Offer(*containers_, path, read_, head, file);
  if (!opening || !opening->samples) return false;
  file.Open(std::move(opening->samples));
  return true;
}

}  // namespace velmaris
