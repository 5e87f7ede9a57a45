/*
 * Gathers the difference between a master and its copy into a fixed grid of time slices while the
 * comparison runs, then averages the power spectrum of that difference. Start sizes and clears the
 * grid and has to come first; Piece sends compared frames through Differing into peaks_ and
 * unmatched sound into soundPeaks_ or copySound_, with ForSlices cutting a piece at the slice
 * borders. Finish learns how far the copy is shifted, moves its sound onto the master's axis and
 * reads both files again for the spectrum.
 */
#include "PlotSlices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "compare/ComparisonResult.h"
#include "compare/KernelTarget.h"
#include "core/LittleEndian.h"
#include "diagnosis/Fft.h"

namespace velmaris::cli {

namespace {

// The largest |copy - master| of 16-bit stereo frames per channel, in lanes of the interleaved
// samples (even lanes left, odd right) that the compiler vectorises.
VELMARIS_KERNEL void StereoPeaks16(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                                   std::uint16_t& left, std::uint16_t& right) {
  // The count is even, so each lane stays on one channel of the alternating samples.
  constexpr std::size_t kLanes = 32;
  std::uint16_t peaks[kLanes] = {};
  const auto lane = [&](std::size_t j, std::size_t i) {
    const std::int16_t a = le::S16(master + 2 * i);
    const std::int16_t b = le::S16(copy + 2 * i);
    // |a - b| is at most 65535, so it fits 16 unsigned bits exactly.
    const auto distance = static_cast<std::uint16_t>(a > b ? a - b : b - a);
    peaks[j] = peaks[j] > distance ? peaks[j] : distance;
  };
  const std::size_t samples = 2 * frames;
  std::size_t i = 0;
  for (; i + kLanes <= samples; i += kLanes) {
    for (std::size_t j = 0; j < kLanes; ++j) lane(j, i + j);
  }
  // The rest that fills no whole round. i is a multiple of 32 here, so i % 2 still tells the
  // channel: 100 frames are 200 samples, of which 192 go through the rounds and 8 come here.
  for (; i < samples; ++i) lane(i % 2, i);
  for (std::size_t j = 0; j < kLanes; ++j) {
    // left and right are raised, not overwritten, so the caller has to set them first.
    std::uint16_t& peak = j % 2 == 0 ? left : right;
    peak = std::max(peak, peaks[j]);
  }
}

}  // namespace

void PlotSlices::Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) {
  format_ = format;
  // At least 1, so that two empty files still give a slice length of 1 and no division by zero.
  span_ = std::max<std::int64_t>({masterFrames, copyFrames, 1});
  // Rounded up, so that kSlices slices cover the span: 2500 frames give 3 per slice, slice 833
  // holds the last frame and the slices behind it stay 0.
  perSlice_ = (span_ + static_cast<std::int64_t>(kSlices) - 1) / static_cast<std::int64_t>(kSlices);
  const auto channels = static_cast<std::size_t>(std::max(format.channels, 1));
  peaks_.assign(channels, std::vector<double>(kSlices, 0));
  soundPeaks_ = peaks_;
  copySound_ = peaks_;
  copyShift_ = 0;
  spectrum_.clear();
}

template <typename Part>
void PlotSlices::ForSlices(std::int64_t axisFrame, std::size_t frames, Part part) const {
  // One slice at a time, no division per frame: a piece spans one slice or two.
  for (std::size_t done = 0; done < frames;) {
    const std::int64_t at = axisFrame + static_cast<std::int64_t>(done);
    // Frames in front of the axis are dropped, not added to slice 0: 7 frames from -2 on, at 3 per
    // slice, give part(0, 2, 3) and part(1, 5, 2).
    if (at < 0) {
      done += static_cast<std::size_t>(std::min<std::int64_t>(-at, static_cast<std::int64_t>(frames - done)));
      continue;
    }
    const auto slice = std::min<std::size_t>(static_cast<std::size_t>(at / perSlice_), kSlices - 1);
    const std::int64_t sliceEnd = static_cast<std::int64_t>(slice + 1) * perSlice_;
    // The last slice takes all that remains, also frames behind the end of the axis, so no index
    // leaves the grid.
    const std::size_t count = slice == kSlices - 1 ? frames - done
                                                   : static_cast<std::size_t>(std::min<std::int64_t>(
                                                         sliceEnd - at, static_cast<std::int64_t>(frames - done)));
    // done counts from the start of the piece, so part can index the piece's own data with it.
    part(slice, done, count);
    done += count;
  }
}

// The values are interleaved, with as many per frame as peaks has channels. Peaks only grow, so
// several pieces can share a slice.
void PlotSlices::Note(std::vector<std::vector<double>>& peaks, const double* values, std::size_t frames,
                      std::int64_t axisFrame) {
  const std::size_t channels = peaks.size();
  ForSlices(axisFrame, frames, [&](std::size_t slice, std::size_t from, std::size_t count) {
    for (std::size_t frame = from; frame < from + count; ++frame) {
      for (std::size_t channel = 0; channel < channels; ++channel) {
        const double value = std::fabs(values[frame * channels + channel]);
        // A difference that is no number is drawn at full scale.
        double& peak = peaks[channel][slice];
        peak = std::max(peak, std::isfinite(value) ? value : HUGE_VAL);
      }
    }
  });
}

void PlotSlices::Piece(const ComparedPiece& piece) {
  if (piece.Part() == PiecePart::Compared) return Differing(piece);
  // Sound beside the compared part: the master's frames are on the axis already; the copy's are
  // placed at Finish by the shift of the alignment.
  const int n = piece.File();
  Note(n == 1 ? soundPeaks_ : copySound_, piece.Values(n), piece.Frames(), piece.Frame(n));
}

void PlotSlices::Differing(const ComparedPiece& piece) {
  const std::size_t frames = piece.Frames();
  const std::int64_t masterFrame = piece.Frame(1);
  // 16-bit stereo is measured on the raw bytes, 4 to a frame, with no conversion to double; a
  // difference of one 16-bit step counts as 1.
  if (format_.type == SampleType::Int && format_.containerBits == 16 && peaks_.size() == 2) {
    const std::uint8_t* master = piece.Bytes(1);
    const std::uint8_t* copy = piece.Bytes(2);
    ForSlices(masterFrame, frames, [&](std::size_t slice, std::size_t from, std::size_t count) {
      std::uint16_t left = 0;
      std::uint16_t right = 0;
      StereoPeaks16(master + 4 * from, copy + 4 * from, count, left, right);
      peaks_[0][slice] = std::max<double>(peaks_[0][slice], left);
      peaks_[1][slice] = std::max<double>(peaks_[1][slice], right);
    });
    return;
  }
  const double* a = piece.Values(1);
  const double* b = piece.Values(2);
  difference_.resize(piece.Samples());
  // Equality is tested first because two equal infinities would subtract to NaN, which Note raises
  // to HUGE_VAL.
  for (std::size_t i = 0; i < difference_.size(); ++i) difference_[i] = a[i] == b[i] ? 0 : b[i] - a[i];
  Note(peaks_, difference_.data(), frames, masterFrame);
}

void PlotSlices::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  // Set before ReadSpectrum, which finds the copy's frames with it.
  copyShift_ = comparison.startFrame(2) - comparison.startFrame(1);
  for (std::size_t channel = 0; channel < copySound_.size(); ++channel) {
    for (std::size_t slice = 0; slice < kSlices; ++slice) {
      if (copySound_[channel][slice] == 0) continue;
      // A slice moves as a whole, by its first frame: with 1500 frames per slice and a shift of
      // 2000, slice 4 starts at copy frame 6000, master frame 4000, and lands in slice 2.
      const std::int64_t at = static_cast<std::int64_t>(slice) * perSlice_ - copyShift_;
      // Sound that falls outside the master's axis is kept in the first or last slice.
      const auto to = static_cast<std::size_t>(std::clamp<std::int64_t>(at / perSlice_, 0, kSlices - 1));
      soundPeaks_[channel][to] = std::max(soundPeaks_[channel][to], copySound_[channel][slice]);
    }
  }
  ReadSpectrum(comparison, files);
}

// Stretches of kSpectrumPoints frames where the runs say the copy differs, Hann-weighted, their
// power averaged per bin.
void PlotSlices::ReadSpectrum(const ComparisonResult& comparison, const WatchedFiles& files) {
  const std::size_t channels = peaks_.size();
  const auto points = static_cast<std::int64_t>(kSpectrumPoints);
  // Tested before each stretch, so the last one may run over: at 44100 Hz the limit is 2646000
  // frames, and reading stops after 646 stretches, 2646016 frames.
  const auto most = static_cast<std::int64_t>(kMostSpectrumSeconds * std::max<double>(format_.sampleRate, 1));
  FrameReader master = files.reader(1, files.frames(1));
  FrameReader copy = files.reader(2, files.frames(2));
  Fft fft(kSpectrumPoints);
  spectrum_.assign(channels, std::vector<double>(fft.Bins(), 0));
  std::vector<double> hann(kSpectrumPoints);
  for (std::size_t i = 0; i < kSpectrumPoints; ++i) {
    hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(points));
  }
  std::vector<std::uint8_t> bytes;
  std::vector<double> m;
  std::vector<double> c;
  std::int64_t taken = 0;
  std::size_t stretches = 0;
  const std::int64_t compareEnd = comparison.startFrame(1) + comparison.framesCompared + 1;
  for (const SampleRun& run : comparison.runs) {
    if (run.kind != RunKind::Difference) continue;
    // A stretch has its full length even where the run is shorter: a run of 5000 frames gives two,
    // the second 4096 frames behind the first.
    for (std::int64_t at = run.startFrame; at <= run.endFrame && taken < most && at < compareEnd; at += points) {
      master.ReadValues(at, kSpectrumPoints, bytes, m);
      copy.ReadValues(at + copyShift_, kSpectrumPoints, bytes, c);
      for (std::size_t channel = 0; channel < channels; ++channel) {
        for (std::size_t i = 0; i < kSpectrumPoints; ++i) {
          const double d = c[i * channels + channel] - m[i * channels + channel];
          // One NaN or infinity would spread over the bins of the whole transform, so it counts as
          // 0 here, unlike in Note.
          fft.Samples()[i] = std::isfinite(d) ? d * hann[i] : 0;
        }
        fft.Forward();
        for (std::size_t bin = 0; bin < fft.Bins(); ++bin)
          spectrum_[channel][bin] += std::norm(fft.Spectrum()[bin]);
      }
      taken += points;
      ++stretches;
    }
  }
  // No stretch was read: the spectrum is left empty instead of zero, and the division below is not
  // reached.
  if (stretches == 0) {
    spectrum_.clear();
    return;
  }
  for (auto& bins : spectrum_) {
    for (double& power : bins) power /= static_cast<double>(stretches);
  }
}

}  // namespace velmaris::cli
