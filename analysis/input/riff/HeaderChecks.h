#pragma once

// The nine header checks of one file and the helpers they are built from. The report writes the
// lines of the checks that failed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "input/riff/WaveHeader.h"

namespace velmaris {

inline constexpr int kHeaderCheckCount = 9;

// What the checks found in one file's header.
struct HeaderCheckResult {
  std::array<bool, kHeaderCheckCount> failed{};  // failed[c - 1] is set when check c failed
};

// Files of 2 GiB and more can only be described by RiffSize and DataSize read as unsigned, so
// for them the two fields are taken that way; below that they keep their sign.
inline constexpr std::int64_t kUnsignedSizesFrom = std::int64_t{1} << 31;
std::int64_t SizeField(std::int32_t field, std::int64_t fileLength);

// Frames in `dataSize` bytes: dataSize / (bits / 8) / channels in double precision, rounded half
// to even. 0 where bits or channels are 0, since no frame size can then be worked out.
std::int64_t FramesOf(std::int64_t dataSize, std::int16_t bits, std::int16_t channels);

// Seconds of `frames` at `rate`; 0 at a rate of 0.
double DurationOf(std::int64_t frames, std::int32_t rate);

// A fixed-width text field of the header as UTF-8 for a report line: bytes are read as
// Windows-1252; control characters become their visible pictures (U+2400 to U+2421), and the
// five bytes that code page leaves undefined become U+FFFD. Every byte gives one character.
std::string HeaderFieldText(const char* chars, std::size_t count);
template <std::size_t kLength>
std::string HeaderFieldText(const std::array<char, kLength>& field) {
  return HeaderFieldText(field.data(), kLength);
}

// Runs the checks on a file's header against the file's length in bytes. The format values they
// look at are the canonical layout's (CanonicalLayout).
HeaderCheckResult CheckWaveHeader(const WaveHeader& header, std::int64_t fileLength);

}  // namespace velmaris
