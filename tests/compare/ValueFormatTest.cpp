#include "compare/ValueFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "core/SampleCodec.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::MakeFormat;
using Bytes = std::vector<std::uint8_t>;

const SampleFormat kU8 = MakeFormat(SampleType::UInt8, 8, 1);
const SampleFormat kI16 = MakeFormat(SampleType::Int, 16, 1);
const SampleFormat kI24 = MakeFormat(SampleType::Int, 24, 1);
const SampleFormat kI64 = MakeFormat(SampleType::Int, 64, 1);
const SampleFormat kF32 = MakeFormat(SampleType::Float, 32, 1);
const SampleFormat kF64 = MakeFormat(SampleType::Float, 64, 1);

Bytes Converted(const Bytes& in, const SampleFormat& from, const SampleFormat& to) {
  const std::size_t samples = in.size() / from.SampleBytes();
  Bytes out(samples * to.SampleBytes());
  ConvertSamples(in.data(), samples, from, to, out.data());
  return out;
}

double F64At(const Bytes& bytes, std::size_t i) { return le::F64(bytes.data() + 8 * i); }

// The extremes and the silence of each integer format land where their values say.
TEST(ConvertSamples, IntegersKeepTheirValues) {
  // 8-bit unsigned 0x00, 0x80, 0xFF: -128, 0, 127 steps, as 16-bit -32768, 0, 32512.
  EXPECT_EQ(Converted({0x00, 0x80, 0xFF}, kU8, kI16), (Bytes{0x00, 0x80, 0x00, 0x00, 0x00, 0x7F}));
  // 16-bit -32768 and 32767 as 24-bit, shifted up by 8 bits.
  EXPECT_EQ(Converted({0x00, 0x80, 0xFF, 0x7F}, kI16, kI24), (Bytes{0x00, 0x00, 0x80, 0x00, 0xFF, 0x7F}));
  const Bytes asFloat = Converted({0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00}, kI16, kF64);
  EXPECT_EQ(F64At(asFloat, 0), -1.0);
  EXPECT_EQ(F64At(asFloat, 1), 32767.0 / 32768.0);
  EXPECT_FALSE(std::signbit(F64At(asFloat, 2)));
  const Bytes fromU8 = Converted({0x00, 0x81}, kU8, kF64);
  EXPECT_EQ(F64At(fromU8, 0), -1.0);
  EXPECT_EQ(F64At(fromU8, 1), 1.0 / 128);
}

TEST(ConvertSamples, FloatThirtyTwoKeepsItsValueAndSign) {
  const float values[] = {-0.0f, 0.1f, -1.5e-30f};
  Bytes in;
  for (const float v : values) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) in.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  const Bytes out = Converted(in, kF32, kF64);
  EXPECT_TRUE(std::signbit(F64At(out, 0)));
  EXPECT_EQ(F64At(out, 0), 0.0);
  EXPECT_EQ(F64At(out, 1), static_cast<double>(0.1f));
  EXPECT_EQ(F64At(out, 2), static_cast<double>(-1.5e-30f));
}

TEST(ValuePairOf, CommonFormatHoldsBothFilesValuesInTheCoarserStepsOrThereIsNone) {
  const std::optional<ValuePair> ints = ValuePairOf(kI24, kI16);
  ASSERT_TRUE(ints);
  EXPECT_EQ(ints->common.type, SampleType::Int);
  EXPECT_EQ(ints->common.containerBits, 24);
  EXPECT_EQ(ints->steps.shift, 8);
  const std::optional<ValuePair> mixed = ValuePairOf(kF32, kI24);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->common.type, SampleType::Float);
  EXPECT_EQ(mixed->common.containerBits, 64);
  EXPECT_EQ(mixed->steps.floatBits, 24);
  const std::optional<ValuePair> eight = ValuePairOf(kU8, kI16);
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->common.type, SampleType::Int);
  EXPECT_TRUE(ValuePairOf(kF32, kF64));
  // Float 64 cannot hold every 64-bit integer; rates and channel counts must agree.
  EXPECT_FALSE(ValuePairOf(kI64, kF64));
  SampleFormat other = kI24;
  other.sampleRate = 48000;
  EXPECT_FALSE(ValuePairOf(kI16, other));
  other = kI24;
  other.channels = 2;
  EXPECT_FALSE(ValuePairOf(kI16, other));
}

// A distance of the finer format is told in whole steps of the coarser, rounded up, and a
// sample that differs by less than any step (-0.0 against 0) is still one step.
TEST(StepScale, RoundsUpToWholeCoarserSteps) {
  const StepScale ints{8, 0};
  EXPECT_EQ(ints.StepsCovering({1, 0, 0}, true), 1);
  EXPECT_EQ(ints.StepsCovering({256, 0, 0}, true), 1);
  EXPECT_EQ(ints.StepsCovering({257, 0, 0}, true), 2);
  EXPECT_EQ(ints.StepsCovering({0, 0, 0}, false), 0);
  const StepScale mixed{0, 16};
  EXPECT_EQ(mixed.StepsCovering({0, 1.0 / 32768, 0}, true), 1);
  EXPECT_EQ(mixed.StepsCovering({0, 1.5 / 32768, 0}, true), 2);
  EXPECT_EQ(mixed.StepsCovering({0, 0, 0}, true), 1);
}

}  // namespace
}  // namespace velmaris
