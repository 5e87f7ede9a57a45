#pragma once

// The systematic changes that can turn a master into its copy, and the test of one sample pair
// against a combination of them. A combination is applied in a fixed order: offset and channel
// swap pick the master sample that a copy sample is held against, then polarity, gain, DC, the
// reduced bits and the byte order change its value; a one-step tolerance and the missing end of a
// truncated copy come last.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagnosis/Finding.h"
#include "input/DataLayout.h"

namespace velmaris {

// A set of kinds, one bit each in the order above.
using ChangeSet = std::uint32_t;
inline constexpr ChangeSet Bit(ChangeKind kind) { return ChangeSet{1} << static_cast<int>(kind); }
inline constexpr bool Has(ChangeSet set, ChangeKind kind) { return (set & Bit(kind)) != 0; }

// The parameters of every candidate; each is used only where its kind is in the combination.
struct ChangeParams {
  std::int64_t offsetFrames = 0;     // copy frame = master frame + offsetFrames
  std::array<int, 2> swapped{0, 0};  // 0-based channels that trade places; none until found
  std::vector<bool> inverted;        // per copy channel, 0-based
  double gain = 1;
  double dc = 0;
  int clearedBits = 0;  // low bits of the container cleared or rounded
};

// One sample of the base with its possible partners. Values are in sample units (8-bit
// unsigned around its centre), silence 0 where the partner lies outside its file.
struct PairValues {
  double master = 0;
  double copy = 0;
  bool copyMissing = false;    // the copy has ended before this master sample: truncation may explain it
  bool unpairedStart = false;  // at the offset, the partner lies before its file's start
};

// The format's facts that the test needs.
class ChangeModel {
 public:
  ChangeModel(const SampleFormat& format, ChangeParams params);

  const ChangeParams& Params() const { return params_; }
  ChangeParams& Params() { return params_; }
  bool IsFloat() const { return float_; }
  bool IsUnsigned8() const { return unsigned8_; }
  std::size_t Channels() const { return params_.inverted.size(); }
  // Whether a change of an integer sample's bits can be told apart: the model works on doubles,
  // which hold 53 of a 64-bit integer's bits, and a float has no such bits.
  bool BitsExact() const { return !float_ && containerBits_ != 64; }
  // The kinds that can be told apart in this format, as each kind's unit says.
  ChangeSet Applicable() const;

  // Whether `set` turns the master value into the copy value. `copyChannel` picks the polarity.
  bool Explains(ChangeSet set, const PairValues& pair, std::size_t copyChannel) const;

  // The master value after polarity, gain and DC of `set`, clamped to the container.
  double Transformed(ChangeSet set, double master, std::size_t copyChannel) const;

  // The sample with its container's bytes reversed, as a value.
  double ByteSwapped(double value) const;
  // Clamped to the container's range; floats pass unchanged.
  double Clamp(double value) const;

  // How far a float copy may lie from the worked-out value, as a part of the values' size; 0 for
  // integers, whose copies are exact or within rounding.
  double RelativeTolerance() const { return float_ ? relativeTolerance_ : 0.0; }
  // And at least this much of full scale: a tool that works in 32-bit integers (sox) leaves a
  // float 32 copy up to 128 of their steps off, far more than a unit in the last place of a
  // quiet sample, and a float 64 copy a few (its rounding, and the master's scaled by the gain).
  double AbsoluteTolerance() const { return absoluteTolerance_; }
  double Lowest() const { return lowest_; }
  double Highest() const { return highest_; }
  int ContainerBits() const { return containerBits_; }

 private:
  bool BitsMatch(double x, double copy, double tolerance) const;

  ChangeParams params_;
  bool float_;
  int containerBits_;
  bool unsigned8_;
  double lowest_;
  double highest_;
  double relativeTolerance_;  // two units in the last place of the float format
  double absoluteTolerance_;
};

}  // namespace velmaris
