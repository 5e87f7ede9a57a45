/*
 * Lets a plugged-in container reader take over a file that is no RIFF form. OpenContainer needs
 * the header already read: it shows the reader the file's first bytes, stores the answer as a
 * layout in analysis.decoded, and swaps the file's source for the decoded samples. OpenAgain later
 * repeats this on a second file object, relying on that stored layout.
 */
#include "run/ContainerStep.h"

#include <algorithm>
#include <array>
#include <string>

#include "input/ContainerReader.h"
#include "input/Forms.h"
#include "input/riff/ChunkLayout.h"

namespace velmaris {

namespace {

constexpr std::size_t kHeadBytes = 64;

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
  // Sizes count decoded bytes, not those on disk: 1000 frames of 4 bytes give 4000. A refused file
  // gets 0 frames and 0 bytes.
  layout.dataBytes = opening.samples ? opening.layout.frames * layout.format.FrameBytes() : 0;
  layout.declaredDataBytes = layout.dataBytes;
  if (opening.layout.embeddedMd5) {
    layout.streamMd5.assign(opening.layout.embeddedMd5->begin(), opening.layout.embeddedMd5->end());
    layout.streamMd5Form = opening.layout.embeddedMd5Form;
  }
  if (const auto& cut = opening.layout.cut; cut && opening.samples) {
    // Replaces the declared size set above, so that declared and present bytes differ only for a
    // cut file. The fault's last field is false here and true for a refusal, which is what blocks
    // the comparison.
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
    // The fault's name is its kind with underscores for spaces: "not supported" becomes
    // "not_supported".
    std::replace(name.begin(), name.end(), ' ', '_');
    layout.faults.push_back({name, opening.refusalKind, opening.refusal, true});
  }
  return layout;
}

// `file` open at byte 0 of file n: the container reader's answer for it.
std::optional<ContainerOpening> AskReader(AnalysisRun& analysis, int n, WavFile& file) {
  std::array<std::uint8_t, kHeadBytes> head{};
  file.Seek(0);
  file.ReadRecord(head.data(), head.size());
  // The position after the read is the number of bytes obtained, so a 20-byte file passes 20, not
  // 64.
  return analysis.plugIns.containers->Open(analysis.pair.FileNames(n), analysis.read, head.data(),
                                           static_cast<std::size_t>(file.Position()));
}

}  // namespace

void OpenContainer(AnalysisRun& analysis, int n) {
  if (!analysis.plugIns.containers || RiffFormOf(analysis.result.files(n).header.RiffId) != Container::Unknown)
    return;
  WavFile& file = analysis.File(n);
  // Taken before AskReader, which moves the file to byte 0; a file the reader does not recognise
  // is put back here.
  const std::uint64_t headerEnd = file.Position();  // the window's reading goes on from there
  std::optional<ContainerOpening> opening = AskReader(analysis, n, file);
  if (!opening) {
    file.Seek(headerEnd);
    return;
  }
  // Stored for a refusal too, where the file keeps its own bytes and the layout carries the
  // reason.
  analysis.decoded(n) = DecodedLayout(*opening);
  if (opening->samples) file.Open(std::move(opening->samples));
}

void ServeLittleEndian(const DataLayout& layout, WavFile& file) {
  // One-byte samples have no byte order, so they are left alone.
  if (layout.container != Container::Rifx || layout.format.SampleBytes() < 2) return;
  file.SwapSampleBytes(layout.dataOffset, layout.dataOffset + layout.dataBytes, layout.format.SampleBytes());
}

bool OpenAgain(AnalysisRun& analysis, int n, WavFile& file) {
  if (!file.Open(analysis.pair.FileNames(n), nullptr)) return false;
  ServeLittleEndian(analysis.result.files(n).layout, file);
  if (!analysis.decoded(n)) return true;
  std::optional<ContainerOpening> opening = AskReader(analysis, n, file);
  // A reader that now declines or refuses makes this fail, rather than serve undecoded bytes as
  // samples.
  if (!opening || !opening->samples) return false;
  file.Open(std::move(opening->samples));
  return true;
}

}  // namespace velmaris
