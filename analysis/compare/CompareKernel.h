#pragma once

// The inner loops of the sample comparison, over one block of 1024 stereo frames held as raw
// little-endian bytes. Kept apart so that the compiler sees plain loops of a fixed length that
// it can vectorise, and so that the benchmark can time them on their own.

#include <cstddef>
#include <cstdint>

namespace velmaris {

inline constexpr std::size_t kFramesPerBlock = 1024;
inline constexpr std::size_t kSamplesPerBlock = 2 * kFramesPerBlock;
inline constexpr std::size_t kBytesPerFrame = 4;
inline constexpr std::size_t kBytesPerBlock = kBytesPerFrame * kFramesPerBlock;
inline constexpr auto kBlockFrames = static_cast<std::int64_t>(kFramesPerBlock);

// A frame count from a header that is garbage can be anything; no real file holds more than
// 2^52 frames, and keeping counts below that keeps every sum and product far from overflow.
inline constexpr std::int64_t kFrameLimit = std::int64_t{1} << 52;

// Positions at which the two blocks hold different samples.
std::int32_t CountDifferences(const std::uint8_t* block1, const std::uint8_t* block2);

// Positions at which the blocks differ among the even ones, those of left samples.
std::int32_t CountLeftDifferences(const std::uint8_t* block1, const std::uint8_t* block2);

// The largest |sample1 - sample2| over the block, 0 to 65535.
std::int32_t LargestDifference(const std::uint8_t* block1, const std::uint8_t* block2);

// The first position at which the blocks differ, or -1 where they are equal.
std::int32_t FirstDifference(const std::uint8_t* block1, const std::uint8_t* block2);

// Per frame of the blocks: bit 0 set where the left samples differ, bit 1 where the right ones do.
void FrameDifferenceMasks(const std::uint8_t* block1, const std::uint8_t* block2, std::uint8_t* masks);

// The largest |sample1 - sample2| over the frames [fromFrame, toFrame) of the blocks.
std::int32_t LargestDifferenceIn(const std::uint8_t* block1, const std::uint8_t* block2, std::size_t fromFrame,
                                 std::size_t toFrame);

// Samples of the block that are not 0.
std::int32_t CountNonZero(const std::uint8_t* block);

}  // namespace velmaris
