#pragma once

// AIFF, AIFF-C, W64 and CAF files, stereo at 44100 Hz, around sample bytes as each file stores
// them (the caller orders the bytes), written byte by byte as the formats lay them out.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmaris::testing {

// AIFF, or AIFF-C where `compression` is given (NONE, sowt, fl32, fl64).
std::vector<std::uint8_t> AiffFile(const std::vector<std::uint8_t>& data, int bits, std::size_t frames,
                                   const char* compression);
std::vector<std::uint8_t> W64File(const std::vector<std::uint8_t>& data, int bits, bool floats);
// CAF with lpcm data.
std::vector<std::uint8_t> CafFile(const std::vector<std::uint8_t>& data, int bits, bool littleEndian, bool floats);

}  // namespace velmaris::testing
