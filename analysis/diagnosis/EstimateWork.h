#pragma once

// What the steps of the change estimate share: the frames they guess from, the copy as the
// earlier steps turned it back, and the candidates found so far. Internal to the estimate and
// the guesses of the finding units.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "diagnosis/ChangeEstimate.h"
#include "diagnosis/ChangeModel.h"
#include "diagnosis/Channels.h"

namespace velmaris::estimate {

// Below this a correlation says nothing about how two channels relate.
inline constexpr double kStrongCorrelation = 0.5;
// A parameter is a candidate only where it fits this part of the samples it was taken from.
inline constexpr double kLeastFit = 0.2;

struct EstimateWork {
  EstimateWork(const EstimateFrames& guessFrames, const SampleFormat& sampleFormat, ChangeSet applicableKinds)
      : frames(guessFrames),
        channels(guessFrames.channels),
        frameCount(guessFrames.Frames()),
        format(sampleFormat),
        model(sampleFormat, ChangeParams{}),
        applicable(applicableKinds),
        copy(guessFrames.copy) {}

  bool Can(ChangeKind kind) const { return Has(applicable, kind); }
  // Whether there are samples to guess from.
  bool HasFrames() const { return frameCount > 0 && channels > 0; }
  double Master(std::size_t frame, std::size_t channel) const { return frames.master[frame * channels + channel]; }
  double Copy(std::size_t frame, std::size_t channel) const { return copy[frame * channels + channel]; }
  bool Differs(std::size_t frame, std::size_t channel) const {
    return frames.differs[frame * channels + channel] != 0;
  }
  // The master channel that a copy channel is held against.
  std::size_t Source(std::size_t copyChannel) const {
    return Has(kinds, ChangeKind::ChannelsSwapped) ? diagnosis::SwappedChannel(model.Params(), copyChannel)
                                                   : copyChannel;
  }

  const EstimateFrames& frames;
  const std::size_t channels;
  const std::size_t frameCount;
  const SampleFormat format;
  ChangeModel model;  // its parameters are the candidates'
  const ChangeSet applicable;
  std::vector<double> copy;  // with the bytes turned back once byte order is a candidate
  ChangeSet kinds = 0;
  std::optional<std::vector<double>> relation;  // ChannelRelation's, once worked out
};

// How the channels relate (ChannelEstimate.cpp): byte order, a swap, inverted polarity.
class ChannelEstimate {
 public:
  explicit ChannelEstimate(EstimateWork& work) : w_(work) {}

  // The copy's bytes read the other way round follow the master, where they do not as they are,
  // or equal it sample for sample.
  bool ByteOrderReversed() const;
  // Correlation of copy channel a with master channel b, in [a * channels + b]; 0 where either is
  // constant.
  std::vector<double> CorrelationMatrix(const std::vector<double>* copyValues = nullptr) const;
  // Two channels that follow each other's master channel better than their own, or equal it.
  void FindSwap(const std::vector<double>& relation);
  // Copy channels whose samples move against their master channel, or equal its negation.
  void FindPolarity(const std::vector<double>& relation);

 private:
  double Following(const std::vector<double>& relation) const;

  EstimateWork& w_;
};

// How the copy's channels correlate with the master's, as CorrelationMatrix gives it, worked out
// once for the guesses that share it, after the byte order (ChannelEstimate.cpp).
const std::vector<double>& ChannelRelation(EstimateWork& work);

// The level (LevelEstimate.cpp): a gain and a DC offset, each tried before the other.
void FindGainAndDc(EstimateWork& work);
// The low bits that the copy's samples have clear (LevelEstimate.cpp).
void FindClearedBits(EstimateWork& work);

// Statistics the steps draw on (EstimateMath.cpp).
double Median(std::vector<double> values);
// The most frequent value and how often it occurs.
std::pair<double, std::size_t> Mode(std::vector<double> values);
// The decimal with the fewest digits in [low, high], or their middle where the interval is too
// narrow for any: the value a person set, rather than one its rounding left.
double Simplest(double low, double high);
// Where the most of the intervals overlap; nothing without intervals.
std::optional<std::pair<double, double>> DeepestOverlap(const std::vector<std::pair<double, double>>& intervals);

}  // namespace velmaris::estimate
