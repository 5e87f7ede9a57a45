/*
 * Fills a WaveHeader from fixed byte offsets, whatever the tags say; ReadWaveHeader fetches the
 * bytes and DecodeWaveHeader, which needs no file, splits them up.
 */
#include "input/riff/WaveHeader.h"

#include "core/LittleEndian.h"
#include "input/FileLayer.h"

namespace velmaris {

namespace {

template <std::size_t kLength>
std::array<char, kLength> TextAt(const std::array<std::uint8_t, kWaveHeaderSize>& bytes, std::size_t at) {
  std::array<char, kLength> text{};
  for (std::size_t i = 0; i < kLength; ++i) text[i] = static_cast<char>(bytes[at + i]);
  return text;
}

}  // namespace

WaveHeader DecodeWaveHeader(const std::array<std::uint8_t, kWaveHeaderSize>& bytes) {
  WaveHeader h;
  h.RiffId = TextAt<4>(bytes, 0);
  h.RiffSize = le::S32(bytes.data() + 4);
  // Eight bytes span the form type and the first chunk's tag, so a file with another chunk ahead
  // of fmt shows different text here.
  h.WaveFmtId = TextAt<8>(bytes, 8);
  h.FmtSize = le::S32(bytes.data() + 16);
  h.FormatTag = le::S16(bytes.data() + 20);
  h.ChannelCount = le::S16(bytes.data() + 22);
  h.SamplesPerSec = le::S32(bytes.data() + 24);
  h.BytesPerSec = le::S32(bytes.data() + 28);
  h.BlockAlign = le::S16(bytes.data() + 32);
  h.SampleBits = le::S16(bytes.data() + 34);
  h.DataId = TextAt<4>(bytes, 36);
  // A size of 2 GiB or more comes out negative: 0x80000000 reads as -2147483648.
  h.DataSize = le::S32(bytes.data() + 40);
  return h;
}

WaveHeader ReadWaveHeader(WavFile& file) {
  std::array<std::uint8_t, kWaveHeaderSize> bytes{};
  file.ReadRecord(bytes.data(), bytes.size());
  return DecodeWaveHeader(bytes);
}

}  // namespace velmaris
