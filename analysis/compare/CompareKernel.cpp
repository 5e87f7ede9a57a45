#include "compare/CompareKernel.h"

#include <bit>
#include <cstring>

#include "compare/KernelTarget.h"
#include "core/LittleEndian.h"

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
  return le::S16(block + 2 * position);
}

inline std::uint32_t LoadFrame(const std::uint8_t* block, std::size_t frame) {
  std::uint32_t bits;
  std::memcpy(&bits, block + kBytesPerFrame * frame, sizeof bits);
  return bits;
}

// Where the left sample of a frame lies in the frame loaded as one 32-bit word.
constexpr std::uint32_t kLeftMask = std::endian::native == std::endian::little ? 0x0000FFFFu : 0xFFFF0000u;

}  // namespace

VELMARIS_KERNEL std::int32_t CountDifferences(const std::uint8_t* block1, const std::uint8_t* block2) {
  // 16-bit counter: a block has 2048 positions, and narrow lanes keep the vector loop tight.
  std::uint16_t count = 0;
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    count = static_cast<std::uint16_t>(count + (LoadBits(block1, i) != LoadBits(block2, i)));
  }
  return count;
}

// Each of the kernels below is its own plain loop: fused into one, they vectorise worse.

VELMARIS_KERNEL std::int32_t CountLeftDifferences(const std::uint8_t* block1, const std::uint8_t* block2) {
  std::uint16_t count = 0;
  for (std::size_t i = 0; i < kFramesPerBlock; ++i) {
    count = static_cast<std::uint16_t>(count + (((LoadFrame(block1, i) ^ LoadFrame(block2, i)) & kLeftMask) != 0));
  }
  return count;
}

VELMARIS_KERNEL std::int32_t LargestDifference(const std::uint8_t* block1, const std::uint8_t* block2) {
  std::uint16_t largest = 0;
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    const std::int16_t a = LoadSample(block1, i);
    const std::int16_t b = LoadSample(block2, i);
    // |a - b| is at most 65535, so it fits 16 unsigned bits exactly.
    const auto distance = static_cast<std::uint16_t>(a > b ? a - b : b - a);
    largest = largest > distance ? largest : distance;
  }
  return largest;
}

std::int32_t FirstDifference(const std::uint8_t* block1, const std::uint8_t* block2) {
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    if (LoadBits(block1, i) != LoadBits(block2, i)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

VELMARIS_KERNEL void FrameDifferenceMasks(const std::uint8_t* block1, const std::uint8_t* block2,
                                          std::uint8_t* masks) {
  for (std::size_t i = 0; i < kFramesPerBlock; ++i) {
    const std::uint32_t bits = LoadFrame(block1, i) ^ LoadFrame(block2, i);
    masks[i] = static_cast<std::uint8_t>(((bits & kLeftMask) != 0) | ((bits & ~kLeftMask) != 0) << 1);
  }
}

VELMARIS_KERNEL std::int32_t LargestDifferenceIn(const std::uint8_t* block1, const std::uint8_t* block2,
                                                 std::size_t fromFrame, std::size_t toFrame) {
  std::uint16_t largest = 0;
  for (std::size_t i = 2 * fromFrame; i < 2 * toFrame; ++i) {
    const std::int16_t a = LoadSample(block1, i);
    const std::int16_t b = LoadSample(block2, i);
    const auto distance = static_cast<std::uint16_t>(a > b ? a - b : b - a);
    largest = largest > distance ? largest : distance;
  }
  return largest;
}

VELMARIS_KERNEL std::int32_t CountNonZero(const std::uint8_t* block) {
  std::uint16_t count = 0;
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    count = static_cast<std::uint16_t>(count + (LoadBits(block, i) != 0));
  }
  return count;
}

}  // namespace velmaris
