#include "CompareKernel.h"

#include <bit>
#include <cstring>

namespace velmaris {

namespace {

// Loads go through memcpy: the bytes come from a byte buffer, and a cast pointer would break
// the aliasing rules. The compiler turns these into plain vector loads.
inline std::uint16_t LoadBits(const std::uint8_t* block, std::size_t position) {
  std::uint16_t bits;
  std::memcpy(&bits, block + 2 * position, sizeof bits);
  return bits;
}

inline std::int16_t LoadSample(const std::uint8_t* block, std::size_t position) {
  std::uint16_t bits = LoadBits(block, position);
  if constexpr (std::endian::native == std::endian::big) {
    bits = static_cast<std::uint16_t>((bits >> 8) | (bits << 8));
  }
  return static_cast<std::int16_t>(bits);
}

// Lanes of the detailed pass: a multiple of 2 so that even lanes are left samples and odd lanes
// right ones, and 8 so that one lane set fills a 128-bit register.
constexpr std::size_t kLanes = 8;

}  // namespace

std::int32_t CountDifferences(const std::uint8_t* block1, const std::uint8_t* block2) {
  // 16-bit counter: a block has 2048 positions, and narrow lanes keep the vector loop tight.
  std::uint16_t count = 0;
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    count = static_cast<std::uint16_t>(count + (LoadBits(block1, i) != LoadBits(block2, i)));
  }
  return count;
}

BlockDifferences MeasureDifferences(const std::uint8_t* block1, const std::uint8_t* block2) {
  std::uint16_t counts[kLanes] = {};
  std::uint16_t largest[kLanes] = {};
  for (std::size_t i = 0; i < kSamplesPerBlock; i += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const std::int16_t a = LoadSample(block1, i + lane);
      const std::int16_t b = LoadSample(block2, i + lane);
      counts[lane] = static_cast<std::uint16_t>(counts[lane] + (a != b));
      // |a - b| is at most 65535, so it fits 16 unsigned bits exactly.
      const auto distance = static_cast<std::uint16_t>(a > b ? a - b : b - a);
      largest[lane] = largest[lane] > distance ? largest[lane] : distance;
    }
  }
  BlockDifferences result;
  for (std::size_t lane = 0; lane < kLanes; lane += 2) {
    result.left += counts[lane];
    result.right += counts[lane + 1];
    if (largest[lane] > result.largest) result.largest = largest[lane];
    if (largest[lane + 1] > result.largest) result.largest = largest[lane + 1];
  }
  return result;
}

std::int32_t FirstDifference(const std::uint8_t* block1, const std::uint8_t* block2) {
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    if (LoadBits(block1, i) != LoadBits(block2, i)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t CountNonZero(const std::uint8_t* block) {
  std::uint16_t count = 0;
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    count = static_cast<std::uint16_t>(count + (LoadBits(block, i) != 0));
  }
  return count;
}

}  // namespace velmaris
