#pragma once

// The residual of a pair, copy - master over the compared part as aligned, in level terms: its
// peak and RMS per channel and for all channels, the master's RMS beside it and the depth of the
// null; sound in the overhang and in an unmatched lead-in counted against silence apart. It takes
// every compared piece: the residual from those that differ, the master's RMS from all of them,
// so that no second pass over the master is needed.

#include <cstdint>
#include <optional>
#include <vector>

#include "compare/DifferenceWatcher.h"

namespace velmaris {

// One residual's figures. Peaks in the sample's own steps (integers) or values (float); full
// scale is 2^(bits - 1) for integers of that container and 1.0 for float. A pair compared by
// value has them in steps and at the full scale of its coarser integer format.
struct ResidualLevel {
  std::int64_t frames = 0;                   // the frames it spans, silent ones included
  double peak = 0;                           // the largest |difference|
  double sumOfSquares = 0;                   // of the differences
  bool nonFinite = false;                    // a float difference that is no number
  std::optional<double> masterSumOfSquares;  // over the same frames; for the compared part only

  bool Silent() const { return peak == 0 && !nonFinite; }
  // Levels in dB of full scale; nothing where the residual is silent (it has no level).
  std::optional<double> PeakDbfs(double fullScale) const;
  std::optional<double> RmsDbfs(double fullScale) const;
  std::optional<double> MasterRmsDbfs(double fullScale) const;
  // The residual's RMS against the master's, in dB; nothing without both.
  std::optional<double> NullDepthDb() const;
};

struct ResidualFigures {
  double fullScale = 1;
  bool exact = true;  // the compared part's residual is silence
  ResidualLevel all;
  std::vector<ResidualLevel> channels;
  std::optional<ResidualLevel> overhang;  // nothing where no file holds frames behind the compared part
  std::optional<ResidualLevel> leadIn;    // nothing where no frame stands in front of a start frame
};

class ResidualLevels final : public DifferenceWatcher {
 public:
  void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) override;
  void CoarserSteps(const StepScale& scale) override;
  bool WantsEveryPiece() const override { return true; }
  void Piece(const ComparedPiece& piece) override;
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override;

  // The figures of the pair last compared; call Settle first for a pair that was not finished
  // (an identical one), so that the spans are known.
  void Settle(const ComparisonResult& comparison);
  const ResidualFigures& Figures() const { return figures_; }

 private:
  bool Stereo16() const;
  void AddMaster16(const ComparedPiece& piece, const std::uint64_t (&squares)[2]);
  void Differing(const ComparedPiece& piece);
  void Equal(const ComparedPiece& piece);
  void AddSound(ResidualLevel& level, const ComparedPiece& piece);
  // File n's samples of the piece as values in the steps the figures are told in.
  void Scaled(const ComparedPiece& piece, int n, std::vector<double>& values) const;

  SampleFormat format_;
  double perStep_ = 1;  // values of the format in one step of the figures
  ResidualFigures figures_;
  ResidualLevel overhang_;
  ResidualLevel leadIn_;
  std::vector<double> master_;
  std::vector<double> copy_;
  // The squares of 16-bit stereo masters as their sum one by one in frame order comes out in
  // doubles: exact in integers while below 2^53, as that sum is, and added one by one past it.
  struct OrderedSquares {
    std::uint64_t exact = 0;
    bool rounding = false;
    double sum = 0;
    void Add(std::uint64_t squares, const std::uint8_t* samples, std::size_t count, std::size_t step);
    double Value() const { return rounding ? sum : static_cast<double>(exact); }
  };

  std::vector<double> masterSquares_;  // per channel, over the pieces that differ
  // Per channel, over every compared piece: for a pair whose differing pieces do not cover it all.
  std::vector<double> allMasterSquares_;
  OrderedSquares allMaster16_[2];  // the same for 16-bit stereo, in steps of the samples
  std::int64_t framesSeen_ = 0;    // of the compared part, in pieces that differ
  bool settled_ = false;
};

}  // namespace velmaris
