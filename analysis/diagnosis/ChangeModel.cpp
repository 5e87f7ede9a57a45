#include "diagnosis/ChangeModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "diagnosis/FindingUnits.h"

namespace velmaris {

ChangeModel::ChangeModel(const SampleFormat& format, ChangeParams params)
    : params_(std::move(params)),
      float_(format.type == SampleType::Float),
      containerBits_(format.containerBits),
      unsigned8_(format.type == SampleType::UInt8),
      lowest_(float_ ? -HUGE_VAL : -std::ldexp(1.0, format.containerBits - 1)),
      highest_(float_ ? HUGE_VAL : std::ldexp(1.0, format.containerBits - 1) - 1),
      // A float copy was worked out and rounded once; a few units in the last place leave room
      // for that rounding and for the estimate of the factor or constant.
      relativeTolerance_(std::ldexp(1.0, format.containerBits == 64 ? -50 : -21)),
      absoluteTolerance_(!float_                      ? 0.0
                         : format.containerBits == 32 ? std::ldexp(128.0, -31)
                                                      : std::ldexp(8.0, -31)) {
  params_.inverted.resize(static_cast<std::size_t>(std::max(format.channels, 0)), false);
}

ChangeSet ChangeModel::Applicable() const {
  ChangeSet set = 0;
  for (const FindingUnit* unit : kFindingUnits) {
    if (unit->applies == nullptr || unit->applies(*this)) set |= Bit(unit->kind);
  }
  return set;
}

double ChangeModel::Clamp(double value) const { return float_ ? value : std::clamp(value, lowest_, highest_); }

double ChangeModel::Transformed(ChangeSet set, double master, std::size_t copyChannel) const {
  double x = master;
  if (Has(set, ChangeKind::PolarityInverted) && copyChannel < params_.inverted.size() &&
      params_.inverted[copyChannel]) {
    x = Clamp(-x);
  }
  if (Has(set, ChangeKind::Gain)) x = Clamp(x * params_.gain);
  if (Has(set, ChangeKind::DcOffset)) x = Clamp(x + params_.dc);
  return x;
}

double ChangeModel::ByteSwapped(double value) const {
  const int bytes = containerBits_ / 8;
  const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  std::uint64_t swapped = 0;
  for (int i = 0; i < bytes; ++i) swapped = swapped << 8 | ((bits >> (8 * i)) & 0xFF);
  const double unsignedValue = static_cast<double>(swapped);
  return swapped >> (containerBits_ - 1) ? unsignedValue - std::ldexp(1.0, containerBits_) : unsignedValue;
}

// The copy holds x with its low bits cleared, or rounded to the nearest multiple either way at a
// tie; values that would round past the top stay at the largest multiple.
bool ChangeModel::BitsMatch(double x, double copy, double tolerance) const {
  const double step = std::ldexp(1.0, params_.clearedBits);
  const double top = std::floor(highest_ / step) * step;
  const double targets[] = {std::floor(x / step) * step, std::floor(x / step + 0.5) * step,
                            std::ceil(x / step - 0.5) * step};
  for (const double target : targets) {
    if (std::fabs(copy - std::clamp(target, lowest_, top)) <= tolerance) return true;
  }
  return false;
}

bool ChangeModel::Explains(ChangeSet set, const PairValues& pair, std::size_t copyChannel) const {
  if (pair.copyMissing && Has(set, ChangeKind::Truncated)) return true;
  if (pair.unpairedStart && Has(set, ChangeKind::Offset)) return true;
  const double x = Transformed(set, pair.master, copyChannel);
  const double copy = pair.copy;
  if (float_) {
    if (copy == x) return true;
    const double scale = std::fabs(copy) + std::fabs(pair.master * params_.gain) + std::fabs(params_.dc);
    return std::fabs(copy - x) <= relativeTolerance_ * scale + absoluteTolerance_;
  }
  const double tolerance = Has(set, ChangeKind::LsbOnly) ? 1 : 0;
  if (Has(set, ChangeKind::BitsReduced)) return BitsMatch(x, copy, tolerance);
  if (Has(set, ChangeKind::ByteSwapped)) return std::fabs(copy - ByteSwapped(Clamp(std::round(x)))) <= tolerance;
  // A gain leaves a value between two steps, which the copy holds rounded either way.
  if (Has(set, ChangeKind::Gain)) return std::fabs(copy - x) <= tolerance + 0.5 + 1e-9 * std::fabs(x);
  return std::fabs(copy - x) <= tolerance;
}

}  // namespace velmaris
