/*
 * Checks the little-endian loads against fixed byte arrays: unsigned and signed integers of
 * several widths, then floats by value, sign and class. Each expected number is written out by
 * hand, so no encoder is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/LittleEndian.h"

namespace velmaris {
namespace {

TEST(LittleEndian, LowByteFirstAndSignFromTheTopBit) {
  // Distinct bytes, so a load from the wrong end or of the wrong width shows.
  const std::uint8_t b[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(le::U16(b), 0x2301u);
  EXPECT_EQ(le::U24(b), 0x452301u);
  EXPECT_EQ(le::U32(b), 0x67452301u);
  EXPECT_EQ(le::U64(b), 0xEFCDAB8967452301u);
  EXPECT_EQ(le::S64(b), static_cast<std::int64_t>(0xEFCDAB8967452301u));

  struct Signed {
    std::uint8_t bytes[4];
    std::int32_t s16, s24, s32;
  };
  // Each row is read at all three widths, so the sign must come from the top byte of that width.
  // In 00 00 80 00 the 80 is the sign byte for 24 bits, giving -8388608, but not for 32, giving
  // 8388608.
  const Signed cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1, -1, -1},
      {{0x00, 0x80, 0x80, 0x80}, -32768, -8355840, -2139062272},
      {{0xFF, 0x7F, 0x7F, 0x7F}, 32767, 8355839, 2139062271},
      {{0x00, 0x00, 0x80, 0x00}, 0, -8388608, 8388608},
      {{0xFF, 0xFF, 0x7F, 0x00}, -1, 8388607, 8388607},
  };
  for (const Signed& c : cases) {
    EXPECT_EQ(le::S16(c.bytes), c.s16);
    EXPECT_EQ(le::S24(c.bytes), c.s24);
    EXPECT_EQ(le::S32(c.bytes), c.s32);
  }
}

TEST(LittleEndian, FloatsKeepTheirBits) {
  const std::uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
  const std::uint8_t minusZero[4] = {0x00, 0x00, 0x00, 0x80};
  const std::uint8_t nan[4] = {0x01, 0x00, 0xC0, 0x7F};
  const std::uint8_t third[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xD5, 0x3F};
  const std::uint8_t infinity[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0xFF};
  EXPECT_EQ(le::F32(one), 1.0f);
  // Minus zero compares equal to zero, so only the sign bit tells them apart.
  EXPECT_TRUE(le::F32(minusZero) == 0.0f && std::signbit(le::F32(minusZero)));
  EXPECT_TRUE(std::isnan(le::F32(nan)));
  EXPECT_EQ(le::F64(third), 1.0 / 3.0);
  EXPECT_EQ(le::F64(infinity), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace velmaris
