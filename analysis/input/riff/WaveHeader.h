#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmaris {

class WavFile;

inline constexpr std::size_t kWaveHeaderSize = 44;

// The canonical 44-byte RIFF/WAVE header, every integer signed as stored.
struct WaveHeader {
  std::array<char, 4> RiffId{};
  std::int32_t RiffSize = 0;
  std::array<char, 8> WaveFmtId{};
  std::int32_t FmtSize = 0;
  std::int16_t FormatTag = 0;
  std::int16_t ChannelCount = 0;
  std::int32_t SamplesPerSec = 0;
  std::int32_t BytesPerSec = 0;
  std::int16_t BlockAlign = 0;
  std::int16_t SampleBits = 0;
  std::array<char, 4> DataId{};
  std::int32_t DataSize = 0;
};

// Decodes the 44 bytes field by field, little-endian.
WaveHeader DecodeWaveHeader(const std::array<std::uint8_t, kWaveHeaderSize>& bytes);

// Reads a header from the file's current position (byte 0 after opening), leaving it at byte
// 44. Bytes beyond the end of a short file read as zero.
WaveHeader ReadWaveHeader(WavFile& file);

}  // namespace velmaris
