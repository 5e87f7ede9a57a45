#include "compare/ResidualLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compare/ComparisonResult.h"
#include "compare/FrameReader.h"
#include "core/SampleValues.h"

namespace velmaris {

namespace {

constexpr std::size_t kPassFrames = 4096;  // frames of the master read at a time in the second pass

std::optional<double> Db(double ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio)) return std::nullopt;
  return 20 * std::log10(ratio);
}

double Rms(double sumOfSquares, double samples) { return samples > 0 ? std::sqrt(sumOfSquares / samples) : 0; }

}  // namespace

std::optional<double> ResidualLevel::PeakDbfs(double fullScale) const {
  return Silent() || nonFinite ? std::nullopt : Db(peak / fullScale);
}

std::optional<double> ResidualLevel::RmsDbfs(double fullScale) const {
  return Silent() || nonFinite ? std::nullopt : Db(Rms(sumOfSquares, static_cast<double>(frames)) / fullScale);
}

std::optional<double> ResidualLevel::MasterRmsDbfs(double fullScale) const {
  if (Silent() || !masterSumOfSquares) return std::nullopt;
  return Db(Rms(*masterSumOfSquares, static_cast<double>(frames)) / fullScale);
}

std::optional<double> ResidualLevel::NullDepthDb() const {
  const std::optional<double> residual = RmsDbfs(1);
  const std::optional<double> master = MasterRmsDbfs(1);
  if (!residual || !master) return std::nullopt;
  return *residual - *master;
}

void ResidualLevels::Start(const SampleFormat& format, std::int64_t, std::int64_t) {
  format_ = format;
  const auto channels = static_cast<std::size_t>(std::max(format.channels, 1));
  figures_ = {};
  figures_.fullScale = format.type == SampleType::Float ? 1.0 : std::ldexp(1.0, format.containerBits - 1);
  figures_.channels.assign(channels, {});
  overhang_ = {};
  leadIn_ = {};
  masterSquares_.assign(channels, 0);
  framesSeen_ = 0;
  settled_ = false;
  perStep_ = 1;
}

void ResidualLevels::CoarserSteps(const StepScale& scale) {
  perStep_ = scale.Unit();
  figures_.fullScale /= perStep_;
}

void ResidualLevels::Decode(const std::uint8_t* bytes, std::size_t samples, std::vector<double>& values) const {
  values.resize(samples);
  DecodeSamples(bytes, samples, format_, values.data());
  if (perStep_ == 1) return;
  // A power of two: the values stay exact.
  const double scale = 1 / perStep_;
  for (double& value : values) value *= scale;
}

void ResidualLevels::Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                               std::int64_t) {
  const std::size_t channels = figures_.channels.size();
  const std::size_t samples = frames * channels;
  Decode(master, samples, master_);
  Decode(copy, samples, copy_);
  for (std::size_t i = 0; i < samples; ++i) {
    ResidualLevel& level = figures_.channels[i % channels];
    const double difference = copy_[i] - master_[i];
    if (!std::isfinite(difference)) {
      // Equal infinities or the same NaN are no difference; anything else has no level.
      const std::size_t width = format_.SampleBytes();
      level.nonFinite = level.nonFinite || std::memcmp(master + i * width, copy + i * width, width) != 0;
      continue;
    }
    level.peak = std::max(level.peak, std::fabs(difference));
    level.sumOfSquares += difference * difference;
    masterSquares_[i % channels] += master_[i] * master_[i];
  }
  framesSeen_ += static_cast<std::int64_t>(frames);
}

void ResidualLevels::AddSound(ResidualLevel& level, const std::uint8_t* bytes, std::size_t frames) {
  const std::size_t samples = frames * figures_.channels.size();
  Decode(bytes, samples, copy_);
  for (std::size_t i = 0; i < samples; ++i) {
    if (!std::isfinite(copy_[i])) {
      level.nonFinite = true;
      continue;
    }
    level.peak = std::max(level.peak, std::fabs(copy_[i]));
    level.sumOfSquares += copy_[i] * copy_[i];
  }
}

void ResidualLevels::Overhang(int, const std::uint8_t* bytes, std::size_t frames, std::int64_t) {
  AddSound(overhang_, bytes, frames);
}

void ResidualLevels::LeadIn(int, const std::uint8_t* bytes, std::size_t frames, std::int64_t) {
  AddSound(leadIn_, bytes, frames);
}

void ResidualLevels::Settle(const ComparisonResult& comparison) {
  if (settled_) return;
  settled_ = true;
  const std::int64_t frames = comparison.framesCompared + (comparison.firstFramesCounted ? 1 : 0);
  const std::size_t channels = figures_.channels.size();
  ResidualLevel& all = figures_.all;
  all.frames = frames * static_cast<std::int64_t>(channels);
  for (ResidualLevel& level : figures_.channels) {
    level.frames = frames;
    all.peak = std::max(all.peak, level.peak);
    all.sumOfSquares += level.sumOfSquares;
    all.nonFinite = all.nonFinite || level.nonFinite;
  }
  figures_.exact = all.Silent();
  const std::int64_t trailing =
      comparison.trailingSamples / static_cast<std::int64_t>(std::max<std::size_t>(channels, 1));
  if (trailing > 0) {
    figures_.overhang = overhang_;
    figures_.overhang->frames = trailing * static_cast<std::int64_t>(channels);
  }
  const std::int64_t leading = comparison.firstNonZero ? 0 : comparison.startFrame(1) + comparison.startFrame(2);
  if (leading > 0) {
    figures_.leadIn = leadIn_;
    figures_.leadIn->frames = leading * static_cast<std::int64_t>(channels);
  }
}

void ResidualLevels::Finish(const ComparisonResult& comparison, const WatchedFiles& files) {
  Settle(comparison);
  if (figures_.exact) return;
  const std::int64_t frames = figures_.channels.front().frames;
  if (framesSeen_ < frames) ReadMasterAgain(comparison, files);
  double all = 0;
  for (std::size_t channel = 0; channel < figures_.channels.size(); ++channel) {
    figures_.channels[channel].masterSumOfSquares = masterSquares_[channel];
    all += masterSquares_[channel];
  }
  figures_.all.masterSumOfSquares = all;
}

// Where some of the compared part was equal, the master's samples there were never seen: read
// the whole compared part of the master once more.
void ResidualLevels::ReadMasterAgain(const ComparisonResult& comparison, const WatchedFiles& files) {
  const std::size_t channels = figures_.channels.size();
  std::fill(masterSquares_.begin(), masterSquares_.end(), 0.0);
  FrameReader reader(*files.file(1), files.dataOffset(1), files.frames(1), format_, files.stored(1));
  std::vector<std::uint8_t> bytes;
  std::vector<double> values;
  const std::int64_t first = comparison.startFrame(1);
  const std::int64_t end = first + figures_.channels.front().frames;
  for (std::int64_t at = first; at < end; at += static_cast<std::int64_t>(kPassFrames)) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(end - at, kPassFrames));
    reader.ReadValues(at, count, bytes, values);
    for (std::size_t i = 0; i < count * channels; ++i) {
      const double value = values[i] / perStep_;
      if (std::isfinite(value)) masterSquares_[i % channels] += value * value;
    }
  }
}

}  // namespace velmaris
