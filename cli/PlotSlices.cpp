#include "PlotSlices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "compare/ComparisonResult.h"
#include "compare/FrameReader.h"
#include "core/SampleValues.h"
#include "diagnosis/Fft.h"

namespace velmaris::cli {

void PlotSlices::Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) {
  format_ = format;
  span_ = std::max<std::int64_t>({masterFrames, copyFrames, 1});
  perSlice_ = (span_ + static_cast<std::int64_t>(kSlices) - 1) / static_cast<std::int64_t>(kSlices);
  const auto channels = static_cast<std::size_t>(std::max(format.channels, 1));
  peaks_.assign(channels, std::vector<double>(kSlices, 0));
  soundPeaks_ = peaks_;
  copySound_ = peaks_;
  copyShift_ = 0;
  spectrum_.clear();
}

void PlotSlices::Note(std::vector<std::vector<double>>& peaks, const double* values, std::size_t frames,
                      std::int64_t axisFrame) {
  const std::size_t channels = peaks.size();
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const std::int64_t at = axisFrame + static_cast<std::int64_t>(frame);
    if (at < 0) continue;
    const auto slice = std::min<std::size_t>(static_cast<std::size_t>(at / perSlice_), kSlices - 1);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      const double value = std::fabs(values[frame * channels + channel]);
      // A difference that is no number is drawn at full scale.
      double& peak = peaks[channel][slice];
      peak = std::max(peak, std::isfinite(value) ? value : HUGE_VAL);
    }
  }
}

void PlotSlices::Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                           std::int64_t masterFrame) {
  const std::size_t samples = frames * peaks_.size();
  a_.resize(samples);
  b_.resize(samples);
  DecodeSamples(master, samples, format_, a_.data());
  DecodeSamples(copy, samples, format_, b_.data());
  for (std::size_t i = 0; i < samples; ++i) {
    a_[i] = a_[i] == b_[i] ? 0 : b_[i] - a_[i];
  }
  Note(peaks_, a_.data(), frames, masterFrame);
}

// Sound beside the compared part: the master's frames are on the axis already; the copy's are
// placed at Finish by the shift of the alignment.
void PlotSlices::Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) {
  const std::size_t samples = frames * peaks_.size();
  a_.resize(samples);
  DecodeSamples(bytes, samples, format_, a_.data());
  Note(fileNumber == 1 ? soundPeaks_ : copySound_, a_.data(), frames, fileFrame);
}

void PlotSlices::LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) {
  Overhang(fileNumber, bytes, frames, fileFrame);
}

void PlotSlices::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  copyShift_ = comparison.startFrame(2) - comparison.startFrame(1);
  for (std::size_t channel = 0; channel < copySound_.size(); ++channel) {
    for (std::size_t slice = 0; slice < kSlices; ++slice) {
      if (copySound_[channel][slice] == 0) continue;
      const std::int64_t at = static_cast<std::int64_t>(slice) * perSlice_ - copyShift_;
      const auto to = static_cast<std::size_t>(std::clamp<std::int64_t>(at / perSlice_, 0, kSlices - 1));
      soundPeaks_[channel][to] = std::max(soundPeaks_[channel][to], copySound_[channel][slice]);
    }
  }
  ReadSpectrum(comparison, files);
}

// Windows of kSpectrumPoints frames where the runs say the copy differs, Hann-weighted, their
// power averaged per bin.
void PlotSlices::ReadSpectrum(const ComparisonResult& comparison, const WatchedFiles& files) {
  const std::size_t channels = peaks_.size();
  const auto points = static_cast<std::int64_t>(kSpectrumPoints);
  const auto most = static_cast<std::int64_t>(kMostSpectrumSeconds * std::max<double>(format_.sampleRate, 1));
  FrameReader master(*files.file(1), files.dataOffset(1), files.frames(1), format_);
  FrameReader copy(*files.file(2), files.dataOffset(2), files.frames(2), format_);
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
  std::size_t windows = 0;
  const std::int64_t compareEnd = comparison.startFrame(1) + comparison.framesCompared + 1;
  for (const SampleRun& run : comparison.runs) {
    if (run.kind != RunKind::Difference) continue;
    for (std::int64_t at = run.startFrame; at <= run.endFrame && taken < most && at < compareEnd; at += points) {
      master.ReadValues(at, kSpectrumPoints, bytes, m);
      copy.ReadValues(at + copyShift_, kSpectrumPoints, bytes, c);
      for (std::size_t channel = 0; channel < channels; ++channel) {
        for (std::size_t i = 0; i < kSpectrumPoints; ++i) {
          const double d = c[i * channels + channel] - m[i * channels + channel];
          fft.Samples()[i] = std::isfinite(d) ? d * hann[i] : 0;
        }
        fft.Forward();
        for (std::size_t bin = 0; bin < fft.Bins(); ++bin)
          spectrum_[channel][bin] += std::norm(fft.Spectrum()[bin]);
      }
      taken += points;
      ++windows;
    }
  }
  if (windows == 0) {
    spectrum_.clear();
    return;
  }
  for (auto& bins : spectrum_) {
    for (double& power : bins) power /= static_cast<double>(windows);
  }
}

}  // namespace velmaris::cli
