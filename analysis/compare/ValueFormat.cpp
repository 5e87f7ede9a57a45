/*
 * Picks one sample format in which two differing files can be compared by value, rewrites samples
 * into it, and tells distances found there in steps of the coarser integer format. ValuePairOf
 * decides from the two formats alone, and its choices bind the rest: the common container is never
 * narrower than an integer source, and a float one that needs converting is 64 bits wide.
 * ConvertSamples relies on both when it picks a loop by source width. StepScaleOf derives the
 * scale again through ValuePairOf.
 */
#include "compare/ValueFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/SampleCodec.h"

namespace velmaris {

namespace {

bool IsInteger(const SampleFormat& format) { return format.type != SampleType::Float; }

// The bits an integer sample carries, within its container.
int ValueBits(const SampleFormat& format) { return std::clamp(format.validBits, 1, format.containerBits); }

template <std::size_t kOutWidth>
void Store(std::uint64_t bits, std::uint8_t* out) {
  // The low bytes come first in memory, so the copy drops the high bits, including the sign
  // extension of a negative value.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bits, kOutWidth);
  } else {
    for (std::size_t i = 0; i < kOutWidth; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

// Integers as s / 2^(bits - 1) in float 64: a product with a power of two, so exact.
template <std::size_t kInWidth>
void IntegersToFloat(const std::uint8_t* in, std::size_t samples, const SampleFormat& from, std::uint8_t* out) {
  // The divisor follows the container, not the valid bits, which stand at its top: 16-bit -32768
  // becomes -1.0.
  const double scale = std::ldexp(1.0, 1 - from.containerBits);
  for (std::size_t i = 0; i < samples; ++i) {
    const double value = static_cast<double>(IntegerSample(in + i * kInWidth, from)) * scale;
    Store<8>(std::bit_cast<std::uint64_t>(value), out + i * 8);
  }
}

template <std::size_t kInWidth>
void ConvertFrom(const std::uint8_t* in, std::size_t samples, const SampleFormat& from, const SampleFormat& to,
                 std::uint8_t* out) {
  // Float output is written 8 bytes a sample; two float 32 files share float 32 and Converts
  // spares them this.
  if (to.type == SampleType::Float && from.type == SampleType::Float) {
    for (std::size_t i = 0; i < samples; ++i) {
      Store<8>(std::bit_cast<std::uint64_t>(FloatSample(in + i * kInWidth, from)), out + i * 8);
    }
    return;
  }
  if (to.type == SampleType::Float) return IntegersToFloat<kInWidth>(in, samples, from, out);
  const int shift = to.containerBits - from.containerBits;
  // An unsigned target means both files are unsigned 8-bit, so the shift is 0 and this restores
  // the centre IntegerSample took away.
  const std::uint64_t centre = to.type == SampleType::UInt8 ? 0x80 : 0;
  const std::size_t outWidth = to.SampleBytes();
  for (std::size_t i = 0; i < samples; ++i) {
    // Unsigned arithmetic lets negative values wrap: 16-bit -1 shifted by 8 is stored in 24 bits
    // as 0xFFFF00, which is -256.
    const std::uint64_t value = (static_cast<std::uint64_t>(IntegerSample(in + i * kInWidth, from)) + centre)
                                << shift;
    switch (outWidth) {
      case 1: Store<1>(value, out + i); break;
      case 2: Store<2>(value, out + 2 * i); break;
      case 3: Store<3>(value, out + 3 * i); break;
      case 4: Store<4>(value, out + 4 * i); break;
      default: Store<8>(value, out + 8 * i); break;
    }
  }
}

}  // namespace

// Part steps round up: with a shift of 8, a distance of 257 gives (257 + 255) / 256 = 2.
std::int64_t StepScale::StepsCovering(const LargestDistance& largest, bool differs) const {
  std::int64_t steps = largest.steps;
  if (floatBits > 0) {
    steps = static_cast<std::int64_t>(std::ceil(std::ldexp(largest.value, floatBits - 1)));
  } else if (shift > 0) {
    const std::int64_t step = std::int64_t{1} << shift;
    steps = (largest.steps + step - 1) / step;
  }
  // Distances that are not finite leave the value at 0, so a differing pair of that sort still
  // tells 1 step.
  return differs ? std::max<std::int64_t>(steps, 1) : steps;
}

double StepScale::Unit() const {
  if (floatBits > 0) return std::ldexp(1.0, 1 - floatBits);
  return std::ldexp(1.0, shift);
}

StepScale StepScaleOf(const SampleFormat& common, const std::optional<SampleFormat>& master,
                      const std::optional<SampleFormat>& copy) {
  // Without this return, a pair of 24 valid bits in 32 would get a shift of 8 instead of the
  // format's own steps.
  if (!master && !copy) return {};
  const std::optional<ValuePair> pair = ValuePairOf(master.value_or(common), copy.value_or(common));
  return pair ? pair->steps : StepScale{};
}

std::optional<ValuePair> ValuePairOf(const SampleFormat& master, const SampleFormat& copy) {
  if (master.channels != copy.channels || master.sampleRate != copy.sampleRate) return std::nullopt;
  ValuePair pair;
  pair.common = master;
  pair.common.formatTag = 1;
  pair.common.channelMask = 0;
  if (IsInteger(master) && IsInteger(copy)) {
    const bool bothUnsigned = master.type == SampleType::UInt8 && copy.type == SampleType::UInt8;
    pair.common.type = bothUnsigned ? SampleType::UInt8 : SampleType::Int;
    pair.common.containerBits = std::max(master.containerBits, copy.containerBits);
    pair.common.validBits = std::max(ValueBits(master), ValueBits(copy));
    // Counted from the container's top: 16 bits against 24 in a 32-bit container gives 32 - 16 =
    // 16, one coarse step being 65536.
    pair.steps.shift = pair.common.containerBits - std::min(ValueBits(master), ValueBits(copy));
  } else {
    const SampleFormat& other = IsInteger(master) ? master : copy;  // a float where both are
    if (IsInteger(other) && other.containerBits > 32) return std::nullopt;
    pair.common.type = SampleType::Float;
    // Float 32 has 24 significant bits, too few for every 32-bit integer.
    const bool wide = IsInteger(other) || std::max(master.containerBits, copy.containerBits) > 32;
    pair.common.containerBits = wide ? 64 : 32;
    pair.common.validBits = pair.common.containerBits;
    pair.steps.floatBits = IsInteger(other) ? ValueBits(other) : 0;
  }
  pair.stored(1) = master;
  pair.stored(2) = copy;
  return pair;
}

bool Converts(const SampleFormat& stored, const SampleFormat& common) {
  return stored.type != common.type || stored.containerBits != common.containerBits;
}

// The buffers must not overlap when samples widen, as writing sample 0 would overwrite input not
// yet read.
void ConvertSamples(const std::uint8_t* in, std::size_t samples, const SampleFormat& from, const SampleFormat& to,
                    std::uint8_t* out) {
  // One loop per source width: the value's load is then one move, and the loop vectorises.
  switch (from.SampleBytes()) {
    case 1: return ConvertFrom<1>(in, samples, from, to, out);
    case 2: return ConvertFrom<2>(in, samples, from, to, out);
    case 3: return ConvertFrom<3>(in, samples, from, to, out);
    case 4: return ConvertFrom<4>(in, samples, from, to, out);
    default: return ConvertFrom<8>(in, samples, from, to, out);
  }
}

}  // namespace velmaris
