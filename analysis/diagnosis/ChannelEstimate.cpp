/*
 * Works out from the paired frames in an EstimateWork whether the copy's bytes are reversed, which
 * two channels traded places and which are negated. The base is a matrix of correlations between
 * copy and master channels, which a gain or constant leaves intact. Counts of exactly equal
 * samples stand beside it as a second route to the same guesses. FindSwap and FindPolarity write
 * their guesses into the model's parameters and set the matching bit in the kinds, while
 * ByteOrderReversed only answers.
 */
#include <algorithm>
#include <cmath>

#include "diagnosis/EstimateWork.h"

namespace velmaris::estimate {

// Correlation of copy channel a with master channel b, in [a * channels + b]; 0 where either is
// constant.
std::vector<double> ChannelEstimate::CorrelationMatrix(const std::vector<double>* copyValues) const {
  // Null selects the work's own copy; ByteOrderReversed passes its swapped samples instead, laid
  // out the same way.
  const std::vector<double>& copy = copyValues ? *copyValues : w_.copy;
  std::vector<double> meanM(w_.channels, 0), meanC(w_.channels, 0);
  for (std::size_t f = 0; f < w_.frameCount; ++f) {
    for (std::size_t ch = 0; ch < w_.channels; ++ch) {
      meanM[ch] += w_.Master(f, ch);
      meanC[ch] += copy[f * w_.channels + ch];
    }
  }
  // With no frames the means are 0/0, but the loops that use them don't run either and the matrix
  // is all zeros.
  const auto n = static_cast<double>(w_.frameCount);
  for (std::size_t ch = 0; ch < w_.channels; ++ch) meanM[ch] /= n, meanC[ch] /= n;
  std::vector<double> product(w_.channels * w_.channels, 0), powerM(w_.channels, 0), powerC(w_.channels, 0);
  for (std::size_t f = 0; f < w_.frameCount; ++f) {
    for (std::size_t a = 0; a < w_.channels; ++a) {
      const double c = copy[f * w_.channels + a] - meanC[a];
      powerC[a] += c * c;
      for (std::size_t b = 0; b < w_.channels; ++b)
        product[a * w_.channels + b] += c * (w_.Master(f, b) - meanM[b]);
    }
    for (std::size_t b = 0; b < w_.channels; ++b)
      powerM[b] += (w_.Master(f, b) - meanM[b]) * (w_.Master(f, b) - meanM[b]);
  }
  for (std::size_t a = 0; a < w_.channels; ++a) {
    for (std::size_t b = 0; b < w_.channels; ++b) {
      // The sign survives: a copy of -2 times the master has product -2P and scale sqrt(4P * P) =
      // 2P, so -1.
      const double scale = std::sqrt(powerC[a] * powerM[b]);
      product[a * w_.channels + b] = scale > 0 ? product[a * w_.channels + b] / scale : 0;
    }
  }
  return product;
}

// How well each copy channel follows its best master channel, on average.
double ChannelEstimate::Following(const std::vector<double>& relation) const {
  double sum = 0;
  for (std::size_t a = 0; a < w_.channels; ++a) {
    // Magnitudes, so that an inverted or swapped channel still counts as following.
    double best = 0;
    for (std::size_t b = 0; b < w_.channels; ++b) best = std::max(best, std::fabs(relation[a * w_.channels + b]));
    sum += best;
  }
  return sum / static_cast<double>(w_.channels);
}

// The copy's bytes read the other way round follow the master, where they do not as they are,
// or equal it sample for sample.
bool ChannelEstimate::ByteOrderReversed() const {
  std::vector<double> swapped(w_.copy);
  std::size_t equal = 0, base = 0;
  for (std::size_t i = 0; i < swapped.size(); ++i) {
    swapped[i] = w_.model.ByteSwapped(swapped[i]);
    // Every sample is swapped for the correlation below, but only those of the base count towards
    // equality.
    if (w_.frames.differs[i] == 0) continue;
    ++base;
    equal += swapped[i] == w_.frames.master[i];
  }
  if (base > 0 && static_cast<double>(equal) >= 0.5 * static_cast<double>(base)) return true;
  const double reversed = Following(CorrelationMatrix(&swapped));
  // The margin keeps out a signal that follows in both orders: 0.95 reversed against 0.8 as stored
  // is not enough.
  return reversed >= kStrongCorrelation && reversed > Following(CorrelationMatrix()) + 0.2;
}

// Two channels that follow each other's master channel better than their own, or equal it.
void ChannelEstimate::FindSwap(const std::vector<double>& relation) {
  double bestScore = 0;
  for (std::size_t a = 0; a < w_.channels; ++a) {
    for (std::size_t b = a + 1; b < w_.channels; ++b) {
      // The weaker crossing against the stronger own channel: crossings of 0.99 and 0.98 with own
      // values of 0.3 and 0.1 give 0.98 - 0.3 = 0.68.
      const double across =
          std::min(std::fabs(relation[a * w_.channels + b]), std::fabs(relation[b * w_.channels + a]));
      const double along =
          std::max(std::fabs(relation[a * w_.channels + a]), std::fabs(relation[b * w_.channels + b]));
      double score = across >= kStrongCorrelation && across - along >= 0.2 ? across - along : 0;
      std::size_t crossed = 0, straight = 0;
      for (std::size_t f = 0; f < w_.frameCount; ++f) {
        crossed += w_.Copy(f, a) == w_.Master(f, b) && w_.Copy(f, b) == w_.Master(f, a);
        straight += w_.Copy(f, a) == w_.Master(f, a) && w_.Copy(f, b) == w_.Master(f, b);
      }
      // Where both channels are alike, a frame counts as crossed and straight at once, so a tie is
      // no swap.
      if (static_cast<double>(crossed) >= 0.5 * static_cast<double>(w_.frameCount) && crossed > straight) {
        score = std::max(score, 1.0);
      }
      if (score > bestScore) {
        bestScore = score;
        w_.model.Params().swapped = {static_cast<int>(a), static_cast<int>(b)};
      }
    }
  }
  if (bestScore > 0) w_.kinds |= Bit(ChangeKind::ChannelsSwapped);
}

// Copy channels whose samples move against their master channel, or equal its negation.
void ChannelEstimate::FindPolarity(const std::vector<double>& relation) {
  std::vector<bool>& inverted = w_.model.Params().inverted;
  bool any = false;
  for (std::size_t a = 0; a < w_.channels; ++a) {
    const std::size_t b = w_.Source(a);
    std::size_t negated = 0, base = 0;
    for (std::size_t f = 0; f < w_.frameCount; ++f) {
      if (!w_.Differs(f, a)) continue;
      ++base;
      // Clamped as the model does it: in 16 bits -32768 negates to 32767. Zero equals its own
      // negation and proves nothing.
      negated += w_.Copy(f, a) == w_.model.Clamp(-w_.Master(f, b)) && w_.Master(f, b) != 0;
    }
    const bool moves = relation[a * w_.channels + b] <= -kStrongCorrelation;
    // Without a differing sample the channel stays upright, whatever its correlation.
    inverted[a] = base > 0 && (moves || static_cast<double>(negated) >= 0.5 * static_cast<double>(base));
    any = any || inverted[a];
  }
  if (any) w_.kinds |= Bit(ChangeKind::PolarityInverted);
}

// Worked out on the first call and kept in the work, so later changes to its samples don't reach
// the matrix.
const std::vector<double>& ChannelRelation(EstimateWork& work) {
  if (!work.relation) work.relation = ChannelEstimate(work).CorrelationMatrix();
  return *work.relation;
}

}  // namespace velmaris::estimate
