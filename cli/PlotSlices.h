#pragma once

// What the picture of --plot needs from a comparison, gathered while it runs: the residual's peak
// per time slice and channel, in memory bounded by the picture's width, not the file's length;
// and after a pair that differs, the residual's average spectrum per channel from at most 60
// seconds of it, read again where the copy differs.

#include <cstdint>
#include <vector>

#include "compare/DifferenceWatcher.h"

namespace velmaris::cli {

class PlotSlices final : public DifferenceWatcher {
 public:
  static constexpr std::size_t kSlices = 1000;
  static constexpr std::size_t kSpectrumPoints = 4096;
  static constexpr double kMostSpectrumSeconds = 60;

  void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) override;
  void Piece(const ComparedPiece& piece) override;
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override;

  const SampleFormat& Format() const { return format_; }
  std::int64_t SpanFrames() const { return span_; }  // the time axis: frames of the master's data
  // peaks[channel][slice]: the largest |copy - master| there; 0 where the slice is equal.
  const std::vector<std::vector<double>>& Peaks() const { return peaks_; }
  // The same for sound in the overhang and the lead-ins, against silence, on the master's axis.
  const std::vector<std::vector<double>>& SoundPeaks() const { return soundPeaks_; }
  // power[channel][bin]: the residual's mean power per bin of kSpectrumPoints; empty where the
  // pair was not read again (it did not differ).
  const std::vector<std::vector<double>>& Spectrum() const { return spectrum_; }

 private:
  // part(slice, first frame, frames) for each slice that frames [axisFrame, + frames) fall in.
  template <typename Part>
  void ForSlices(std::int64_t axisFrame, std::size_t frames, Part part) const;
  void Note(std::vector<std::vector<double>>& peaks, const double* values, std::size_t frames,
            std::int64_t axisFrame);
  void Differing(const ComparedPiece& piece);
  void ReadSpectrum(const ComparisonResult& comparison, const WatchedFiles& files);

  SampleFormat format_;
  std::int64_t span_ = 1;
  std::int64_t perSlice_ = 1;
  std::int64_t copyShift_ = 0;  // copy frame - master frame, known at Finish
  std::vector<std::vector<double>> peaks_;
  std::vector<std::vector<double>> soundPeaks_;
  std::vector<std::vector<double>> copySound_;  // the copy's sound on its own axis, placed at Finish
  std::vector<std::vector<double>> spectrum_;
  std::vector<double> difference_;
};

}  // namespace velmaris::cli
