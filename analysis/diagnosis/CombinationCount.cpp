#include "diagnosis/CombinationCount.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "compare/CompareKernel.h"
#include "compare/KernelTarget.h"
#include "core/LittleEndian.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

constexpr std::size_t kSlice = SampleBatch::kSlice;

// The kinds that the slice loops work out; a combination with any other goes sample by sample
// through ChangeModel::Explains. The offset and the swap only pick the pairing.
constexpr ChangeSet kSliceKinds =
    Bit(ChangeKind::Offset) | Bit(ChangeKind::ChannelsSwapped) | Bit(ChangeKind::PolarityInverted) |
    Bit(ChangeKind::Gain) | Bit(ChangeKind::DcOffset) | Bit(ChangeKind::LsbOnly) | Bit(ChangeKind::Truncated);

// What a combination without bit tricks does to a sample, as numbers for the counting loop.
struct NumericChange {
  double dc = 0;
  double gain = 1;
  double tolerance = 0;  // a step either way, or none
  double rounding = 0;   // half a step where a gain leaves a value between two
  double relative = 0;   // of the values' size, for float
  double absolute = 0;   // of full scale, for float
  double truncated = 0;  // 1 where a missing end explains
  double lowest = 0;
  double highest = 0;
};

NumericChange NumericOf(const ChangeModel& model, ChangeSet combination) {
  NumericChange change;
  const bool gain = Has(combination, ChangeKind::Gain);
  change.dc = Has(combination, ChangeKind::DcOffset) ? model.Params().dc : 0.0;
  change.gain = gain ? model.Params().gain : 1.0;
  change.relative = model.RelativeTolerance();
  change.absolute = model.AbsoluteTolerance();
  change.tolerance = Has(combination, ChangeKind::LsbOnly) && !model.IsFloat() ? 1.0 : 0.0;
  change.rounding = gain && !model.IsFloat() ? 0.5 : 0.0;
  change.truncated = Has(combination, ChangeKind::Truncated) ? 1.0 : 0.0;
  change.lowest = model.Lowest();
  change.highest = model.Highest();
  return change;
}

// Samples among one slice that polarity (a sign per sample), gain, DC and a tolerance explain, or
// that the copy's missing end explains, as ChangeModel::Explains decides. Every step is taken for
// every sample, with neutral values where the combination lacks it, so that the loop has no
// branch and a fixed length; bitwise operators, since short-circuit ones would branch.
//
// Integers: within the tolerance, and half a step more after a gain.
VELMARIS_KERNEL std::int64_t CountSlice(const double* master, const double* copy, const double* missing,
                                        const double* base, const double* sign, const NumericChange& s) {
  // A whole-number count: a sum of doubles would have to be added up in order, one by one.
  std::int64_t count = 0;
  const bool truncated = s.truncated != 0;
  const double slack = s.rounding * 2e-9;
  for (std::size_t i = 0; i < kSlice; ++i) {
    double x = std::clamp(master[i] * sign[i], s.lowest, s.highest);
    x = std::clamp(x * s.gain, s.lowest, s.highest);
    x = std::clamp(x + s.dc, s.lowest, s.highest);
    const bool fits = std::fabs(copy[i] - x) <= s.tolerance + s.rounding + slack * std::fabs(x);
    const bool unpaired = missing[i] == 2;
    count += static_cast<std::int64_t>((base[i] != 0) & (fits | unpaired | (truncated & (missing[i] == 1))));
  }
  return count;
}

// Floats: within a few units in the last place of the values' size, or equal (infinities).
VELMARIS_KERNEL std::int64_t CountFloatSlice(const double* master, const double* copy, const double* missing,
                                             const double* base, const double* sign, const NumericChange& s) {
  std::int64_t count = 0;
  const bool truncated = s.truncated != 0;
  for (std::size_t i = 0; i < kSlice; ++i) {
    const double x = master[i] * sign[i] * s.gain + s.dc;
    const double allowed =
        s.relative * (std::fabs(copy[i]) + std::fabs(master[i] * s.gain) + std::fabs(s.dc)) + s.absolute;
    const bool fits = (std::fabs(copy[i] - x) <= allowed) | (copy[i] == x);
    const bool unpaired = missing[i] == 2;
    count += static_cast<std::int64_t>((base[i] != 0) & (fits | unpaired | (truncated & (missing[i] == 1))));
  }
  return count;
}

// Samples that count among one slice.
VELMARIS_KERNEL std::int64_t CountBase(const double* base) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < kSlice; ++i) count += static_cast<std::int64_t>(base[i] != 0);
  return count;
}

// Samples of a differing 16-bit stereo block that polarity, DC and a tolerance explain, in 32-bit
// lanes straight from the bytes: the case of every CD copy, and the one that must stay cheap.
VELMARIS_KERNEL std::int32_t CountBlock16(const std::uint8_t* master, const std::uint8_t* copy,
                                          const std::int32_t* sign, std::int32_t dc, std::int32_t tolerance) {
  std::int32_t count = 0;
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    const std::int32_t m = le::S16(master + 2 * i);
    const std::int32_t c = le::S16(copy + 2 * i);
    std::int32_t x = std::clamp(m * sign[i], -32768, 32767);
    x = std::clamp(x + dc, -32768, 32767);
    const std::int32_t d = c - x;
    count += (m != c) & (d <= tolerance) & (d >= -tolerance);
  }
  return count;
}

// The same with a gain, in doubles as CountSlice works it out: the copy of a level change, which
// differs in every sample, costs no decoding and no batch.
VELMARIS_KERNEL std::int64_t CountBlock16Gain(const std::uint8_t* master, const std::uint8_t* copy,
                                              const std::int32_t* sign, const NumericChange& s) {
  std::int64_t count = 0;
  const double slack = s.rounding * 2e-9;
  for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
    const std::int32_t m = le::S16(master + 2 * i);
    const std::int32_t c = le::S16(copy + 2 * i);
    double x = std::clamp(static_cast<double>(m * sign[i]), s.lowest, s.highest);
    x = std::clamp(x * s.gain, s.lowest, s.highest);
    x = std::clamp(x + s.dc, s.lowest, s.highest);
    const bool fits = std::fabs(static_cast<double>(c) - x) <= s.tolerance + s.rounding + slack * std::fabs(x);
    count += static_cast<std::int64_t>((m != c) & fits);
  }
  return count;
}

}  // namespace

CombinationCount::CombinationCount(const ChangeModel& model, ChangeSet kinds)
    : model_(model),
      stereo16_(!model.IsFloat() && model.ContainerBits() == 16 && model.Params().inverted.size() == 2),
      kinds_(kinds),
      sign_(SampleBatch::kDefaultCapacity, 1) {
  if (stereo16_) {
    blockSign_.resize(kSamplesPerBlock);
    for (std::size_t i = 0; i < kSamplesPerBlock; ++i) blockSign_[i] = model.Params().inverted[i % 2] ? -1 : 1;
  }
  for (const FindingUnit* unit : kFindingUnits) {
    if (Has(kinds, unit->kind)) order_.push_back(unit->kind);
  }
  explained_.assign(std::size_t{1} << order_.size(), 0);
}

std::size_t CombinationCount::Index(ChangeSet combination) const {
  std::size_t index = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (Has(combination, order_[i])) index |= std::size_t{1} << i;
  }
  return index;
}

ChangeSet CombinationCount::SetOf(std::size_t index) const {
  ChangeSet set = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (index >> i & 1) set |= Bit(order_[i]);
  }
  return set;
}

std::vector<ChangeSet> CombinationCount::Combinations() const {
  std::vector<ChangeSet> all;
  for (std::size_t index = 1; index < explained_.size(); ++index) {
    all.push_back(SetOf(index));
  }
  return all;
}

std::int64_t CombinationCount::Explained(ChangeSet combination) const {
  if ((combination & ~kinds_) != 0) return 0;
  return explained_[Index(combination)];
}

std::int64_t CombinationCount::LeastUnexplained() const {
  std::int64_t most = 0;
  for (std::size_t index = 1; index < explained_.size(); ++index) most = std::max(most, explained_[index]);
  return base_ - most;
}

void CombinationCount::Include(ChangeKind kind) {
  if (Has(kinds_, kind)) return;
  kinds_ |= Bit(kind);
  order_.push_back(kind);
  const std::vector<std::int64_t> before = explained_;
  explained_.insert(explained_.end(), before.begin(), before.end());
}

std::int64_t CombinationCount::CountOne(ChangeSet combination, const SampleBatch& batch,
                                        std::size_t pairing) const {
  if ((combination & ~kSliceKinds) != 0) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < batch.size; ++i) {
      if (batch.base[i] == 0) continue;
      const double missing = batch.copyMissing[pairing][i];
      const PairValues pair{batch.master[pairing][i], batch.copy[pairing][i], missing == 1, missing == 2};
      count += model_.Explains(combination, pair, batch.channel[pairing][i]);
    }
    return count;
  }
  const bool polarity = Has(combination, ChangeKind::PolarityInverted);
  if (polarity) {
    const std::vector<bool>& inverted = model_.Params().inverted;
    for (std::size_t i = 0; i < batch.size; ++i) {
      const std::size_t channel = batch.channel[pairing][i];
      sign_[i] = channel < inverted.size() && inverted[channel] ? -1.0 : 1.0;
    }
  } else {
    std::fill(sign_.begin(), sign_.begin() + static_cast<std::ptrdiff_t>(batch.size), 1.0);
  }
  const NumericChange change = NumericOf(model_, combination);
  std::int64_t count = 0;
  for (std::size_t at = 0; at < batch.size; at += kSlice) {
    const auto kernel = model_.IsFloat() ? CountFloatSlice : CountSlice;
    count += kernel(&batch.master[pairing][at], &batch.copy[pairing][at], &batch.copyMissing[pairing][at],
                    &batch.base[at], &sign_[at], change);
  }
  return count;
}

bool CombinationCount::Stereo16Direct() const {
  const ChangeSet direct = Bit(ChangeKind::PolarityInverted) | Bit(ChangeKind::Gain) | Bit(ChangeKind::DcOffset) |
                           Bit(ChangeKind::LsbOnly) | Bit(ChangeKind::Truncated);
  return stereo16_ && (kinds_ & ~direct) == 0;
}

void CombinationCount::CountStereo16(const std::uint8_t* master, const std::uint8_t* copy) {
  base_ += CountDifferences(master, copy);
  static const std::vector<std::int32_t> kOnes(kSamplesPerBlock, 1);
  const ChangeSet truncated = Bit(ChangeKind::Truncated);
  // A compared sample has its partner: a combination explains it as its part without truncation.
  std::vector<std::int64_t>& byValue = blockScratch_;
  byValue.assign(explained_.size(), -1);
  for (std::size_t index = 1; index < explained_.size(); ++index) {
    const ChangeSet values = SetOf(index) & ~truncated;
    if (values == 0) continue;
    const std::size_t key = Index(values);
    if (byValue[key] < 0) {
      const std::int32_t* sign = Has(values, ChangeKind::PolarityInverted) ? blockSign_.data() : kOnes.data();
      if (Has(values, ChangeKind::Gain)) {
        byValue[key] = CountBlock16Gain(master, copy, sign, NumericOf(model_, values));
        explained_[index] += byValue[key];
        continue;
      }
      const auto dc = static_cast<std::int32_t>(Has(values, ChangeKind::DcOffset) ? model_.Params().dc : 0);
      byValue[key] = CountBlock16(master, copy, sign, dc, Has(values, ChangeKind::LsbOnly) ? 1 : 0);
    }
    explained_[index] += byValue[key];
  }
}

void CombinationCount::Count(SampleBatch& batch) {
  // The last slice reaches past `size`: what it holds there must count for nothing.
  const std::size_t end = std::min(batch.Capacity(), (batch.size + kSlice - 1) / kSlice * kSlice);
  if (sign_.size() < batch.Capacity()) sign_.resize(batch.Capacity(), 1);
  std::fill(batch.base.begin() + static_cast<std::ptrdiff_t>(batch.size),
            batch.base.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
  for (std::size_t at = 0; at < batch.size; at += kSlice) base_ += CountBase(&batch.base[at]);
  for (std::size_t index = 1; index < explained_.size(); ++index) {
    const ChangeSet set = SetOf(index);
    explained_[index] += CountOne(set, batch, SampleBatch::Pairing(set));
  }
}

namespace {

// Of combinations that explain the same, the earlier kinds win, but one-step noise comes last: a
// missing end or an offset says why a sample against silence differs, the one step only how much.
ChangeSet TieRank(ChangeSet set) {
  const ChangeSet lsb = Bit(ChangeKind::LsbOnly);
  return (set & ~lsb) | ((set & lsb) != 0 ? ChangeSet{1} << kFindingUnits.size() : 0);
}

}  // namespace

ChangeSet ChooseFindings(const CombinationCount& count, double together, std::int64_t base) {
  ChangeSet best = 0;
  std::int64_t bestExplained = 0;
  // Less than this, a kind may add by chance: a master sample of one step against the silence of
  // a copy that lacks it, say.
  const auto least =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(kLeastShare * static_cast<double>(base))));
  for (const ChangeSet set : count.Combinations()) {
    const std::int64_t explained = count.Explained(set);
    if (explained < least) continue;
    bool everyKindAdds = true;
    for (const FindingUnit* unit : kFindingUnits) {
      const ChangeSet kind = Bit(unit->kind);
      if ((set & kind) != 0 && set != kind && explained - count.Explained(set & ~kind) < least) {
        everyKindAdds = false;
        break;
      }
    }
    if (!everyKindAdds) continue;
    const bool better = explained > bestExplained ||
                        (explained == bestExplained &&
                         (std::popcount(set) < std::popcount(best) ||
                          (std::popcount(set) == std::popcount(best) && TieRank(set) < TieRank(best))));
    if (best == 0 || better) {
      best = set;
      bestExplained = explained;
    }
  }
  if (best == 0 || static_cast<double>(bestExplained) < together * static_cast<double>(base)) return 0;
  return best;
}

}  // namespace velmaris
