/*
 * Fetches the header as one fixed-size record, then decodes it.
 */
#include "WaveHeader.h"

#include "FileLayer.h"

namespace velmaris {

// TODO(header): decode field by field.
WaveHeader DecodeWaveHeader(const std::array<std::uint8_t, kWaveHeaderSize>&) { return {}; }

WaveHeader ReadWaveHeader(WavFile& file) {
  // Zeroed so no byte is indeterminate, however many the read fills.
  std::array<std::uint8_t, kWaveHeaderSize> bytes{};
  file.ReadRecord(bytes.data(), bytes.size());
  return DecodeWaveHeader(bytes);
}

}  // namespace velmaris
