#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "diagnosis/EstimateWork.h"

namespace velmaris::estimate {

namespace {

// Gain and DC from the samples of the base, each within the rounding the format leaves.
class LevelEstimate {
 public:
  explicit LevelEstimate(EstimateWork& work) : w_(work) {}

  struct Pair {
    double master;  // after polarity
    double copy;
    std::size_t channel;
  };

  std::vector<Pair> BasePairs() const {
    std::vector<Pair> pairs;
    const ChangeSet polarity = w_.kinds & Bit(ChangeKind::PolarityInverted);
    for (std::size_t f = 0; f < w_.frameCount; ++f) {
      for (std::size_t a = 0; a < w_.channels; ++a) {
        if (!w_.Differs(f, a)) continue;
        pairs.push_back({w_.model.Transformed(polarity, w_.Master(f, w_.Source(a)), a), w_.Copy(f, a), a});
      }
    }
    return pairs;
  }

  // The factor from the ratios of the larger samples; for integers narrowed to the interval that
  // every consistent sample allows, so that rounding is reproduced.
  std::optional<double> Factor(const std::vector<Pair>& pairs, double dc) const {
    std::vector<double> magnitudes;
    for (const Pair& p : pairs) {
      if (p.master != 0) magnitudes.push_back(std::fabs(p.master));
    }
    const double least = std::max(Median(magnitudes), w_.model.IsFloat() ? 0.0 : 4.0);
    std::vector<double> ratios;
    for (const Pair& p : pairs) {
      if (std::fabs(p.master) >= least && p.master != 0) ratios.push_back((p.copy - dc) / p.master);
    }
    if (ratios.size() < 3) return std::nullopt;
    const double ratio = Median(ratios);
    if (!(ratio > 0) || !std::isfinite(ratio) || std::fabs(20 * std::log10(ratio)) < 0.005) return std::nullopt;
    // Every consistent sample allows an interval of factors; where most overlap, the simplest.
    std::vector<std::pair<double, double>> intervals;
    for (const Pair& p : pairs) {
      // With the counting's slack, so that a factor at an interval's edge stays in.
      const double rounding = HalfStep(p.copy) * (1 + 4e-9);
      if (std::fabs(p.master) < least || std::fabs(p.copy - dc - ratio * p.master) > 4 * rounding) continue;
      double a = (p.copy - dc - rounding) / p.master, b = (p.copy - dc + rounding) / p.master;
      if (a > b) std::swap(a, b);
      intervals.emplace_back(a, b);
    }
    const auto overlap = DeepestOverlap(intervals);
    return overlap ? SimplestFactor(overlap->first, overlap->second) : ratio;
  }

  // The slope of the copy's values over the master's, the median over samples half the range of
  // master values apart: unlike the ratios, a factor that a constant beside it leaves unbiased,
  // and a few samples that the change does not explain leave it where the rest put it.
  static std::optional<double> Slope(const std::vector<Pair>& pairs) {
    std::vector<Pair> sorted;
    for (const Pair& p : pairs) {
      if (std::isfinite(p.master) && std::isfinite(p.copy)) sorted.push_back(p);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Pair& a, const Pair& b) { return a.master < b.master; });
    const std::size_t apart = sorted.size() / 2;
    std::vector<double> slopes;
    for (std::size_t i = 0; i + apart < sorted.size(); ++i) {
      const double masterSpan = sorted[i + apart].master - sorted[i].master;
      if (masterSpan > 0) slopes.push_back((sorted[i + apart].copy - sorted[i].copy) / masterSpan);
    }
    if (slopes.size() < 3) return std::nullopt;
    const double slope = Median(slopes);
    if (!(slope > 0) || !std::isfinite(slope)) return std::nullopt;
    return slope;
  }

  // A gain is set as a factor (vol 0.5) or in decibels (gain -3): of the factors in [low, high],
  // the one whose factor or decibels take the fewest digits.
  static double SimplestFactor(double low, double high) {
    const double factor = Simplest(low, high);
    const double db = Simplest(20 * std::log10(low), 20 * std::log10(high));
    return Digits(db) < Digits(factor) ? std::pow(10.0, db / 20) : factor;
  }

  // The decimal places a value takes, where it has fewer than 17.
  static int Digits(double value) {
    for (int digits = -15; digits < 17; ++digits) {
      const double scaled = value * std::pow(10.0, digits);
      const double whole = std::round(scaled);
      if (whole != 0 && std::fabs(scaled - whole) <= 1e-9 * std::fabs(scaled)) return digits;
    }
    return 17;
  }

  // How far the copy's value may lie from what it was worked out as: half a step for integers,
  // half a unit in the last place of the float format, or the model's absolute tolerance.
  double HalfStep(double value) const {
    if (!w_.model.IsFloat()) return 0.5;
    const double magnitude = std::fabs(value);
    double unit = std::nextafter(magnitude, HUGE_VAL) - magnitude;
    if (w_.model.ContainerBits() != 64) {
      const auto single = static_cast<float>(magnitude);
      unit = static_cast<double>(std::nextafter(single, HUGE_VALF) - single);
    }
    return std::max(unit / 2, w_.model.AbsoluteTolerance());
  }

  // The constant that most differences share.
  std::optional<double> Constant(const std::vector<Pair>& pairs, double factor) const {
    std::vector<double> differences;
    for (const Pair& p : pairs) {
      const double x = p.master * factor;
      differences.push_back(w_.model.IsFloat() ? p.copy - x : std::round(p.copy - x));
    }
    if (differences.empty()) return std::nullopt;
    const double least = kLeastFit * static_cast<double>(differences.size());
    if (!w_.model.IsFloat()) {
      const auto [value, count] = Mode(differences);
      if (value == 0 || static_cast<double>(count) < least) return std::nullopt;
      return value;
    }
    // Float sums are rounded to the copy's precision: a difference fits within a few of its
    // units. The larger samples, whose units are widest, narrow the constant down together.
    const double median = Median(differences);
    std::vector<double> magnitudes;
    for (const Pair& p : pairs) magnitudes.push_back(std::fabs(p.copy));
    const double wide = Median(magnitudes);
    std::size_t fitting = 0;
    std::vector<std::pair<double, double>> intervals;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const double rounding = HalfStep(pairs[i].copy);
      if (std::fabs(differences[i] - median) > 4 * rounding + HalfStep(median)) continue;
      ++fitting;
      if (std::fabs(pairs[i].copy) >= wide)
        intervals.emplace_back(differences[i] - rounding, differences[i] + rounding);
    }
    if (median == 0 || static_cast<double>(fitting) < least) return std::nullopt;
    const auto overlap = DeepestOverlap(intervals);
    // An interval about 0 says the differences lie within the tolerance: no constant.
    const double constant = overlap ? Simplest(overlap->first, overlap->second) : median;
    if (constant == 0) return std::nullopt;
    return constant;
  }

  struct Level {
    std::optional<double> gain;
    std::optional<double> dc;
  };

  // Pairs that the factor and the constant explain, each within rounding.
  std::size_t Fitting(const std::vector<Pair>& pairs, const Level& level) const {
    ChangeParams params = w_.model.Params();
    params.gain = level.gain.value_or(1);
    params.dc = level.dc.value_or(0);
    const ChangeModel model(w_.format, params);
    const ChangeSet set = (level.gain ? Bit(ChangeKind::Gain) : 0) | (level.dc ? Bit(ChangeKind::DcOffset) : 0);
    std::size_t fitting = 0;
    for (const Pair& p : pairs) fitting += model.Explains(set, {p.master, p.copy, false}, p.channel);
    return fitting;
  }

  // A factor and a constant bias each other's estimate, so both orders are tried: the factor
  // first, the constant first or after the slope, and the factor again once the constant is
  // known. The level that fits most pairs wins; of equal ones the simpler.
  void Estimate() {
    const std::vector<Pair> pairs = BasePairs();
    const bool gainable = w_.Can(ChangeKind::Gain), shiftable = w_.Can(ChangeKind::DcOffset);
    std::vector<Level> levels;
    const std::optional<double> gain = gainable ? Factor(pairs, 0) : std::nullopt;
    const std::optional<double> dc = shiftable ? Constant(pairs, 1) : std::nullopt;
    if (gain) levels.push_back({gain, std::nullopt});
    if (dc) levels.push_back({std::nullopt, dc});
    if (gain && shiftable) levels.push_back({gain, Constant(pairs, *gain)});
    if (dc && gainable) {
      const std::optional<double> again = Factor(pairs, *dc);
      if (again) levels.push_back({again, Constant(pairs, *again)});
    }
    // Where both were made, neither estimate alone holds: the slope gives a first constant.
    const std::optional<double> slope = gainable && shiftable ? Slope(pairs) : std::nullopt;
    if (const std::optional<double> first = slope ? Constant(pairs, *slope) : std::nullopt) {
      const std::optional<double> again = Factor(pairs, *first);
      if (again) levels.push_back({again, Constant(pairs, *again)});
    }
    const Level* best = nullptr;
    std::size_t bestFitting = 0;
    for (const Level& level : levels) {
      const std::size_t fitting = Fitting(pairs, level);
      if (fitting > bestFitting) {
        best = &level;
        bestFitting = fitting;
      }
    }
    if (!best) return;
    if (best->gain) {
      w_.model.Params().gain = *best->gain;
      w_.kinds |= Bit(ChangeKind::Gain);
    }
    if (best->dc) {
      w_.model.Params().dc = *best->dc;
      w_.kinds |= Bit(ChangeKind::DcOffset);
    }
  }

 private:
  EstimateWork& w_;
};

}  // namespace

void FindGainAndDc(EstimateWork& work) { LevelEstimate(work).Estimate(); }

// The most low bits that nearly every copy sample of the base has clear, where the master's
// samples have not.
void FindClearedBits(EstimateWork& work) {
  const ChangeSet before =
      work.kinds & (Bit(ChangeKind::PolarityInverted) | Bit(ChangeKind::Gain) | Bit(ChangeKind::DcOffset));
  std::vector<int> copyZeros, masterZeros;
  for (std::size_t f = 0; f < work.frameCount; ++f) {
    for (std::size_t a = 0; a < work.channels; ++a) {
      if (!work.Differs(f, a)) continue;
      const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(work.Copy(f, a)));
      const auto m = static_cast<std::uint64_t>(static_cast<std::int64_t>(
          std::round(work.model.Transformed(before, work.Master(f, work.Source(a)), a))));
      copyZeros.push_back(std::countr_zero(c));
      masterZeros.push_back(std::countr_zero(m));
    }
  }
  if (copyZeros.empty()) return;
  const auto n = static_cast<double>(copyZeros.size());
  for (int k = work.model.ContainerBits() - 1; k >= 1; --k) {
    const auto clear = [k](int zeros) { return zeros >= k; };
    const auto copyClear = static_cast<double>(std::count_if(copyZeros.begin(), copyZeros.end(), clear));
    const auto masterClear = static_cast<double>(std::count_if(masterZeros.begin(), masterZeros.end(), clear));
    if (copyClear >= 0.99 * n && masterClear < 0.5 * n) {
      work.model.Params().clearedBits = k;
      work.kinds |= Bit(ChangeKind::BitsReduced);
      return;
    }
  }
}

}  // namespace velmaris::estimate
