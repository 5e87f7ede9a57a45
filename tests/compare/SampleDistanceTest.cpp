/*
 * Checks LargestDistance by feeding it pairs of encoded samples and reading back the largest
 * distance in steps for integers, the largest finite one as a value for floats, and the count of
 * non-finite ones. The table in the test gives the raw little-endian bytes, so reading the samples
 * is tested along with the distance.
 */
#include "compare/SampleDistance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/WavWriter.h"

namespace velmaris {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as the samples lie in a file.
Bytes FloatBytes(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

struct Pair {
  Bytes a;
  Bytes b;
};

// Integer cases expect `steps` and leave `value` at 0; float cases do the reverse.
struct Case {
  const char* name;
  SampleFormat format;
  std::vector<Pair> pairs;
  std::int64_t steps;
  double value;
  std::int64_t nonFinite;
};

// The extremes of each width catch a sample read without its sign, or with the wrong one.
TEST(SampleDistance, LargestOverThePairsAdded) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SampleFormat float32 = testing::MakeFormat(SampleType::Float, 32, 1);
  const Case cases[] = {
      {"8-bit unsigned, 0 against 255",
       testing::MakeFormat(SampleType::UInt8, 8, 1),
       {{{0x00}, {0xFF}}},
       255,
       0,
       0},
      {"16-bit, lowest against highest",
       testing::MakeFormat(SampleType::Int, 16, 1),
       {{{0x00, 0x80}, {0xFF, 0x7F}}, {{0x01, 0x00}, {0x00, 0x00}}},
       65535,
       0,
       0},
      {"24-bit, lowest against highest",
       testing::MakeFormat(SampleType::Int, 24, 1),
       {{{0x00, 0x00, 0x80}, {0xFF, 0xFF, 0x7F}}},
       16777215,
       0,
       0},
      {"32-bit, -1 against 1",
       testing::MakeFormat(SampleType::Int, 32, 1),
       {{{0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x00, 0x00, 0x00}}},
       2,
       0,
       0},
      {"float, the largest finite kept beside the non-finite counted",
       float32,
       {{FloatBytes(0.5f), FloatBytes(-0.25f)},
        {FloatBytes(nan), FloatBytes(0)},
        {FloatBytes(inf), FloatBytes(1)},
        {FloatBytes(0.1f), FloatBytes(0.1f)}},
       0,
       0.75,
       2},
      {"float, -0.0 against +0.0", float32, {{FloatBytes(-0.0f), FloatBytes(0.0f)}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One object takes the pairs of a case in turn, so a smaller distance must not replace a
    // larger one: the second 16-bit pair is 1 apart and 65535 stays.
    LargestDistance largest;
    for (const Pair& pair : c.pairs) largest.Add(pair.a.data(), pair.b.data(), c.format);
    EXPECT_EQ(largest.steps, c.steps);
    EXPECT_EQ(largest.value, c.value);
    EXPECT_EQ(largest.nonFinite, c.nonFinite);
  }
}

}  // namespace
}  // namespace velmaris
