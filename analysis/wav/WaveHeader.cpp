#include "WaveHeader.h"

#include "FileLayer.h"

namespace velmaris {

namespace {

// Explicit little-endian assembly: the result does not depend on the machine's byte order or on
// how a compiler would pad a struct.
std::uint32_t Unsigned32At(const std::array<std::uint8_t, kWaveHeaderSize>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Unsigned16At(const std::array<std::uint8_t, kWaveHeaderSize>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Two's complement: the conversion to a signed type of the same width is well defined in C++20.
std::int32_t Signed32At(const std::array<std::uint8_t, kWaveHeaderSize>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(Unsigned32At(bytes, at));
}

std::int16_t Signed16At(const std::array<std::uint8_t, kWaveHeaderSize>& bytes, std::size_t at) {
  return static_cast<std::int16_t>(Unsigned16At(bytes, at));
}

template <std::size_t N>
std::array<char, N> TextAt(const std::array<std::uint8_t, kWaveHeaderSize>& bytes, std::size_t at) {
  std::array<char, N> text{};
  for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<char>(bytes[at + i]);
  return text;
}

}  // namespace

WaveHeader DecodeWaveHeader(const std::array<std::uint8_t, kWaveHeaderSize>& bytes) {
  WaveHeader h;
  h.RiffId = TextAt<4>(bytes, 0);
  h.RiffSize = Signed32At(bytes, 4);
  h.WaveFmtId = TextAt<8>(bytes, 8);
  h.FmtSize = Signed32At(bytes, 16);
  h.FormatTag = Signed16At(bytes, 20);
  h.ChannelCount = Signed16At(bytes, 22);
  h.SamplesPerSec = Signed32At(bytes, 24);
  h.BytesPerSec = Signed32At(bytes, 28);
  h.BlockAlign = Signed16At(bytes, 32);
  h.SampleBits = Signed16At(bytes, 34);
  h.DataId = TextAt<4>(bytes, 36);
  h.DataSize = Signed32At(bytes, 40);
  return h;
}

WaveHeader ReadWaveHeader(WavFile& file) {
  std::array<std::uint8_t, kWaveHeaderSize> bytes{};
  file.ReadRecord(bytes.data(), bytes.size());
  return DecodeWaveHeader(bytes);
}

}  // namespace velmaris
