/*
 * Holds the strict test for a plain 16-bit stereo PCM header and the conversion of such a header
 * into a layout record. The conversion does not run the test itself, so it has to give a sane
 * record for odd field values too.
 */
#include "input/riff/CanonicalLayout.h"

#include <algorithm>
#include <cstring>

#include "input/riff/HeaderChecks.h"

namespace velmaris {

bool IsCanonical(const WaveHeader& header, std::uint64_t fileLength) {
  // The field spells "WAVEfmt ", so +4 skips "WAVE", which is not tested. The length is compared
  // before it is subtracted from, so a file under 44 bytes cannot wrap.
  return std::memcmp(header.WaveFmtId.data() + 4, "fmt ", 4) == 0 && header.FmtSize == 16 &&
         header.FormatTag == 1 && header.ChannelCount == 2 && header.SampleBits == 16 &&
         std::memcmp(header.DataId.data(), "data", 4) == 0 && fileLength >= kWaveHeaderSize &&
         static_cast<std::uint32_t>(header.DataSize) == fileLength - kWaveHeaderSize;
}

DataLayout CanonicalLayout(const WaveHeader& header, std::uint64_t fileLength) {
  DataLayout layout;
  layout.reading = LayoutReading::Canonical;
  SampleFormat& f = layout.format;
  // Negative fields describe no format; zero keeps the frame size arithmetic harmless.
  f.containerBits = std::max<int>(header.SampleBits, 0);
  f.validBits = f.containerBits;
  f.channels = std::max<int>(header.ChannelCount, 0);
  f.sampleRate = static_cast<std::uint32_t>(std::max(header.SamplesPerSec, 0));
  f.formatTag = static_cast<std::uint16_t>(header.FormatTag);
  f.type = f.containerBits == 8 ? SampleType::UInt8 : SampleType::Int;
  layout.formatUsable = header.ChannelCount == 2 && header.SampleBits == 16;
  layout.dataOffset = kWaveHeaderSize;
  layout.dataBytes = fileLength > kWaveHeaderSize ? fileLength - kWaveHeaderSize : 0;
  layout.declaredDataBytes = static_cast<std::uint32_t>(header.DataSize);
  // Frames follow the declared size, not `dataBytes`: 4000 declared bytes of 16-bit stereo give
  // 4000 / 2 / 2 = 1000, however many the file holds.
  const std::int64_t dataSize = SizeField(header.DataSize, static_cast<std::int64_t>(fileLength));
  layout.frames = FramesOf(dataSize, header.SampleBits, header.ChannelCount);
  return layout;
}

}  // namespace velmaris
