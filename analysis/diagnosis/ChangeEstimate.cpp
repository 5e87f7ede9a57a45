#include "diagnosis/ChangeEstimate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "diagnosis/Channels.h"

namespace velmaris {

namespace {

// Below this a correlation says nothing about how two channels relate.
constexpr double kStrongCorrelation = 0.5;
// A parameter is a candidate only where it fits this part of the samples it was taken from.
constexpr double kLeastFit = 0.2;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The most frequent value and how often it occurs.
std::pair<double, std::size_t> Mode(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  double best = 0;
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    if (j - i > bestCount) {
      bestCount = j - i;
      best = values[i];
    }
    i = j;
  }
  return {best, bestCount};
}

// The decimal with the fewest digits in [low, high], or their middle where the interval is too
// narrow for any: the value a person set, rather than one its rounding left.
double Simplest(double low, double high) {
  if (!(low <= high)) return (low + high) / 2;
  if (low <= 0 && high >= 0) return 0;
  for (int digits = -15; digits <= 17; ++digits) {
    const double step = std::pow(10.0, -digits);
    const double k = std::ceil(low / step);
    const double value = k * step;
    if (value >= low && value <= high) return value;
  }
  return (low + high) / 2;
}

// Where the most of the intervals overlap; a few samples that the change does not explain
// (damage, a second rounding) then leave the estimate where the rest put it. Nothing without
// intervals.
std::optional<std::pair<double, double>> DeepestOverlap(const std::vector<std::pair<double, double>>& intervals) {
  if (intervals.empty()) return std::nullopt;
  std::vector<std::pair<double, int>> edges;
  for (const auto& [low, high] : intervals) {
    edges.emplace_back(low, -1);  // openings sort before closings at the same place
    edges.emplace_back(high, 1);
  }
  std::sort(edges.begin(), edges.end());
  int depth = 0, deepest = 0;
  std::pair<double, double> best{0, 0};
  for (std::size_t i = 0; i < edges.size(); ++i) {
    depth -= edges[i].second;
    if (depth > deepest && i + 1 < edges.size()) {
      deepest = depth;
      best = {edges[i].first, edges[i + 1].first};
    }
  }
  return best;
}

class Estimator {
 public:
  Estimator(const EstimateFrames& frames, const SampleFormat& format, ChangeSet applicable)
      : e_(frames),
        channels_(frames.channels),
        frameCount_(frames.Frames()),
        format_(format),
        model_(format, ChangeParams{}),
        applicable_(applicable),
        copy_(frames.copy) {}

  Candidates Run() {
    Candidates result;
    if (frameCount_ > 0 && channels_ > 0) {
      if (Can(ChangeKind::ByteSwapped) && ByteOrderReversed()) {
        for (double& value : copy_) value = model_.ByteSwapped(value);
        kinds_ |= Bit(ChangeKind::ByteSwapped);
      }
      const std::vector<double> relation = CorrelationMatrix();
      if (Can(ChangeKind::ChannelsSwapped)) FindSwap(relation);
      if (Can(ChangeKind::PolarityInverted)) FindPolarity(relation);
      GainAndDc();
      if (Can(ChangeKind::BitsReduced)) FindClearedBits();
    }
    // Needs no parameter: a single stray step against silence is one too.
    if (Can(ChangeKind::LsbOnly)) kinds_ |= Bit(ChangeKind::LsbOnly);
    result.params = model_.Params();
    result.kinds = kinds_;
    return result;
  }

 private:
  bool Can(ChangeKind kind) const { return Has(applicable_, kind); }
  double Master(std::size_t frame, std::size_t channel) const { return e_.master[frame * channels_ + channel]; }
  double Copy(std::size_t frame, std::size_t channel) const { return copy_[frame * channels_ + channel]; }
  bool Differs(std::size_t frame, std::size_t channel) const {
    return e_.differs[frame * channels_ + channel] != 0;
  }
  std::size_t Source(std::size_t copyChannel) const {
    return Has(kinds_, ChangeKind::ChannelsSwapped) ? diagnosis::SwappedChannel(model_.Params(), copyChannel)
                                                    : copyChannel;
  }

  // Correlation of copy channel a with master channel b, in [a * channels + b]; 0 where either is
  // constant.
  std::vector<double> CorrelationMatrix(const std::vector<double>* copyValues = nullptr) const {
    const std::vector<double>& copy = copyValues ? *copyValues : copy_;
    std::vector<double> meanM(channels_, 0), meanC(channels_, 0);
    for (std::size_t f = 0; f < frameCount_; ++f) {
      for (std::size_t ch = 0; ch < channels_; ++ch) {
        meanM[ch] += Master(f, ch);
        meanC[ch] += copy[f * channels_ + ch];
      }
    }
    const auto n = static_cast<double>(frameCount_);
    for (std::size_t ch = 0; ch < channels_; ++ch) meanM[ch] /= n, meanC[ch] /= n;
    std::vector<double> product(channels_ * channels_, 0), powerM(channels_, 0), powerC(channels_, 0);
    for (std::size_t f = 0; f < frameCount_; ++f) {
      for (std::size_t a = 0; a < channels_; ++a) {
        const double c = copy[f * channels_ + a] - meanC[a];
        powerC[a] += c * c;
        for (std::size_t b = 0; b < channels_; ++b) product[a * channels_ + b] += c * (Master(f, b) - meanM[b]);
      }
      for (std::size_t b = 0; b < channels_; ++b)
        powerM[b] += (Master(f, b) - meanM[b]) * (Master(f, b) - meanM[b]);
    }
    for (std::size_t a = 0; a < channels_; ++a) {
      for (std::size_t b = 0; b < channels_; ++b) {
        const double scale = std::sqrt(powerC[a] * powerM[b]);
        product[a * channels_ + b] = scale > 0 ? product[a * channels_ + b] / scale : 0;
      }
    }
    return product;
  }

  // How well each copy channel follows its best master channel, on average.
  double Following(const std::vector<double>& relation) const {
    double sum = 0;
    for (std::size_t a = 0; a < channels_; ++a) {
      double best = 0;
      for (std::size_t b = 0; b < channels_; ++b) best = std::max(best, std::fabs(relation[a * channels_ + b]));
      sum += best;
    }
    return sum / static_cast<double>(channels_);
  }

  // The copy's bytes read the other way round follow the master, where they do not as they are,
  // or equal it sample for sample.
  bool ByteOrderReversed() const {
    std::vector<double> swapped(copy_);
    std::size_t equal = 0, base = 0;
    for (std::size_t i = 0; i < swapped.size(); ++i) {
      swapped[i] = model_.ByteSwapped(swapped[i]);
      if (e_.differs[i] == 0) continue;
      ++base;
      equal += swapped[i] == e_.master[i];
    }
    if (base > 0 && static_cast<double>(equal) >= 0.5 * static_cast<double>(base)) return true;
    const double reversed = Following(CorrelationMatrix(&swapped));
    return reversed >= kStrongCorrelation && reversed > Following(CorrelationMatrix()) + 0.2;
  }

  // Two channels that follow each other's master channel better than their own, or equal it.
  void FindSwap(const std::vector<double>& relation) {
    double bestScore = 0;
    for (std::size_t a = 0; a < channels_; ++a) {
      for (std::size_t b = a + 1; b < channels_; ++b) {
        const double across =
            std::min(std::fabs(relation[a * channels_ + b]), std::fabs(relation[b * channels_ + a]));
        const double along =
            std::max(std::fabs(relation[a * channels_ + a]), std::fabs(relation[b * channels_ + b]));
        double score = across >= kStrongCorrelation && across - along >= 0.2 ? across - along : 0;
        std::size_t crossed = 0, straight = 0;
        for (std::size_t f = 0; f < frameCount_; ++f) {
          crossed += Copy(f, a) == Master(f, b) && Copy(f, b) == Master(f, a);
          straight += Copy(f, a) == Master(f, a) && Copy(f, b) == Master(f, b);
        }
        if (static_cast<double>(crossed) >= 0.5 * static_cast<double>(frameCount_) && crossed > straight) {
          score = std::max(score, 1.0);
        }
        if (score > bestScore) {
          bestScore = score;
          model_.Params().swapped = {static_cast<int>(a), static_cast<int>(b)};
        }
      }
    }
    if (bestScore > 0) kinds_ |= Bit(ChangeKind::ChannelsSwapped);
  }

  // Copy channels whose samples move against their master channel, or equal its negation.
  void FindPolarity(const std::vector<double>& relation) {
    std::vector<bool>& inverted = model_.Params().inverted;
    bool any = false;
    for (std::size_t a = 0; a < channels_; ++a) {
      const std::size_t b = Source(a);
      std::size_t negated = 0, base = 0;
      for (std::size_t f = 0; f < frameCount_; ++f) {
        if (!Differs(f, a)) continue;
        ++base;
        negated += Copy(f, a) == model_.Clamp(-Master(f, b)) && Master(f, b) != 0;
      }
      const bool moves = relation[a * channels_ + b] <= -kStrongCorrelation;
      inverted[a] = base > 0 && (moves || static_cast<double>(negated) >= 0.5 * static_cast<double>(base));
      any = any || inverted[a];
    }
    if (any) kinds_ |= Bit(ChangeKind::PolarityInverted);
  }

  struct Pair {
    double master;  // after polarity
    double copy;
    std::size_t channel;
  };

  std::vector<Pair> BasePairs() const {
    std::vector<Pair> pairs;
    const ChangeSet polarity = kinds_ & Bit(ChangeKind::PolarityInverted);
    for (std::size_t f = 0; f < frameCount_; ++f) {
      for (std::size_t a = 0; a < channels_; ++a) {
        if (!Differs(f, a)) continue;
        pairs.push_back({model_.Transformed(polarity, Master(f, Source(a)), a), Copy(f, a), a});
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
    const double least = std::max(Median(magnitudes), model_.IsFloat() ? 0.0 : 4.0);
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
      const double rounding = HalfStep(p.copy);
      if (std::fabs(p.master) < least || std::fabs(p.copy - dc - ratio * p.master) > 4 * rounding) continue;
      double a = (p.copy - dc - rounding) / p.master, b = (p.copy - dc + rounding) / p.master;
      if (a > b) std::swap(a, b);
      intervals.emplace_back(a, b);
    }
    const auto overlap = DeepestOverlap(intervals);
    return overlap ? Simplest(overlap->first, overlap->second) : ratio;
  }

  // How far the copy's value may lie from what it was worked out as: half a step for integers,
  // half a unit in the last place of the float format.
  double HalfStep(double value) const {
    if (!model_.IsFloat()) return 0.5;
    if (model_.ContainerBits() == 64) return (std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value)) / 2;
    const auto single = static_cast<float>(std::fabs(value));
    return static_cast<double>(std::nextafter(single, HUGE_VALF) - single) / 2;
  }

  // The constant that most differences share.
  std::optional<double> Constant(const std::vector<Pair>& pairs, double factor) const {
    std::vector<double> differences;
    for (const Pair& p : pairs) {
      const double x = p.master * factor;
      differences.push_back(model_.IsFloat() ? p.copy - x : std::round(p.copy - x));
    }
    if (differences.empty()) return std::nullopt;
    const double least = kLeastFit * static_cast<double>(differences.size());
    if (!model_.IsFloat()) {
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
    return overlap ? Simplest(overlap->first, overlap->second) : median;
  }

  struct Level {
    std::optional<double> gain;
    std::optional<double> dc;
  };

  // Pairs that the factor and the constant explain, each within rounding.
  std::size_t Fitting(const std::vector<Pair>& pairs, const Level& level) const {
    ChangeParams params = model_.Params();
    params.gain = level.gain.value_or(1);
    params.dc = level.dc.value_or(0);
    const ChangeModel model(format_, params);
    const ChangeSet set = (level.gain ? Bit(ChangeKind::Gain) : 0) | (level.dc ? Bit(ChangeKind::DcOffset) : 0);
    std::size_t fitting = 0;
    for (const Pair& p : pairs) fitting += model.Explains(set, {p.master, p.copy, false}, p.channel);
    return fitting;
  }

  // A factor and a constant bias each other's estimate, so both orders are tried: the factor
  // first, the constant first, and the factor again once the constant is known. The level that
  // fits most pairs wins; of equal ones the simpler.
  void GainAndDc() {
    const std::vector<Pair> pairs = BasePairs();
    const bool gainable = Can(ChangeKind::Gain), shiftable = Can(ChangeKind::DcOffset);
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
      model_.Params().gain = *best->gain;
      kinds_ |= Bit(ChangeKind::Gain);
    }
    if (best->dc) {
      model_.Params().dc = *best->dc;
      kinds_ |= Bit(ChangeKind::DcOffset);
    }
  }

  // The most low bits that nearly every copy sample of the base has clear, where the master's
  // samples have not.
  void FindClearedBits() {
    const ChangeSet before =
        kinds_ & (Bit(ChangeKind::PolarityInverted) | Bit(ChangeKind::Gain) | Bit(ChangeKind::DcOffset));
    std::vector<int> copyZeros, masterZeros;
    for (std::size_t f = 0; f < frameCount_; ++f) {
      for (std::size_t a = 0; a < channels_; ++a) {
        if (!Differs(f, a)) continue;
        const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(Copy(f, a)));
        const auto m = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(std::round(model_.Transformed(before, Master(f, Source(a)), a))));
        copyZeros.push_back(std::countr_zero(c));
        masterZeros.push_back(std::countr_zero(m));
      }
    }
    if (copyZeros.empty()) return;
    const auto n = static_cast<double>(copyZeros.size());
    for (int k = model_.ContainerBits() - 1; k >= 1; --k) {
      const auto clear = [k](int zeros) { return zeros >= k; };
      const auto copyClear = static_cast<double>(std::count_if(copyZeros.begin(), copyZeros.end(), clear));
      const auto masterClear = static_cast<double>(std::count_if(masterZeros.begin(), masterZeros.end(), clear));
      if (copyClear >= 0.99 * n && masterClear < 0.5 * n) {
        model_.Params().clearedBits = k;
        kinds_ |= Bit(ChangeKind::BitsReduced);
        return;
      }
    }
  }

  const EstimateFrames& e_;
  const std::size_t channels_;
  const std::size_t frameCount_;
  const SampleFormat format_;
  ChangeModel model_;
  const ChangeSet applicable_;
  std::vector<double> copy_;  // with the bytes turned back once byte order is a candidate
  ChangeSet kinds_ = 0;
};

}  // namespace

Candidates EstimateChanges(const EstimateFrames& frames, const SampleFormat& format, ChangeSet applicable) {
  return Estimator(frames, format, applicable).Run();
}

}  // namespace velmaris
