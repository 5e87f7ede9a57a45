#include "compare/ResidualLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VELMARIS_RESIDUAL_AVX2 1
#endif

#include "compare/ComparisonResult.h"
#include "compare/KernelTarget.h"
#include "core/LittleEndian.h"
#include "core/SampleCodec.h"
#include "core/SampleValues.h"

namespace velmaris {

namespace {

std::optional<double> Db(double ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio)) return std::nullopt;
  return 20 * std::log10(ratio);
}

double Rms(double sumOfSquares, double samples) { return samples > 0 ? std::sqrt(sumOfSquares / samples) : 0; }

// One channel's sums over 16-bit samples, exact in integers: a square is below 2^32, so a
// call's sums stay far from overflow for any piece under 2^31 frames.
struct Sums16 {
  std::uint32_t peak = 0;
  std::uint64_t squares = 0;
  std::uint64_t masterSquares = 0;
};

// The common case, 16-bit stereo, in a loop the compiler vectorises: decoding each sample to
// double first cost five times the comparison on a pair that differs everywhere. The sums run
// in lanes of the interleaved samples (even lanes left, odd right), so nothing is shuffled.
VELMARIS_KERNEL void Stereo16(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                              Sums16& left, Sums16& right) {
  constexpr std::size_t kLanes = 16;
  std::uint32_t peaks[kLanes] = {};
  std::uint64_t squares[kLanes] = {};
  std::uint64_t masters[kLanes] = {};
  const std::size_t samples = 2 * frames;
  const auto lane = [&](std::size_t j, std::size_t i) {
    const std::int32_t a = le::S16(master + 2 * i);
    const std::int32_t d = le::S16(copy + 2 * i) - a;
    const auto distance = static_cast<std::uint32_t>(d < 0 ? -d : d);
    peaks[j] = std::max(peaks[j], distance);
    // Widened before the multiply: one 32 x 32 -> 64-bit multiply a lane.
    squares[j] += std::uint64_t{distance} * distance;
    masters[j] += static_cast<std::uint64_t>(std::int64_t{a} * a);
  };
  std::size_t i = 0;
  for (; i + kLanes <= samples; i += kLanes) {
    for (std::size_t j = 0; j < kLanes; ++j) lane(j, i + j);
  }
  for (; i < samples; ++i) lane(i % 2, i);
  for (std::size_t j = 0; j < kLanes; ++j) {
    Sums16& sums = j % 2 == 0 ? left : right;
    sums.peak = std::max(sums.peak, peaks[j]);
    sums.squares += squares[j];
    sums.masterSquares += masters[j];
  }
}

#ifdef VELMARIS_RESIDUAL_AVX2
__attribute__((target("avx2"))) std::uint64_t LaneSum(__m256i lanes) {
  alignas(32) std::uint32_t values[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(values), lanes);
  std::uint64_t sum = 0;
  for (std::uint32_t value : values) sum += value;
  return sum;
}

// Adds the 16-bit squares' halves (low, high) of the frames' left samples to sums[0..1] and of
// the right ones to sums[2..3]: a frame's 32-bit lane holds left in its low half.
__attribute__((target("avx2"))) inline void AddSquares(__m256i x, __m256i* sums) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  const __m256i lo = _mm256_mullo_epi16(x, x);
  const __m256i hi = _mm256_mulhi_epu16(x, x);
  sums[0] = _mm256_add_epi32(sums[0], _mm256_and_si256(lo, low));
  sums[1] = _mm256_add_epi32(sums[1], _mm256_and_si256(hi, low));
  sums[2] = _mm256_add_epi32(sums[2], _mm256_srli_epi32(lo, 16));
  sums[3] = _mm256_add_epi32(sums[3], _mm256_srli_epi32(hi, 16));
}

// Stereo16 in 16-bit lanes, 8 frames a step: the portable loop widens every square to 64 bits,
// which still cost the comparison's time over again. Returns the frames it took.
__attribute__((target("avx2"))) std::size_t Stereo16Avx2(const std::uint8_t* master, const std::uint8_t* copy,
                                                         std::size_t frames, Sums16& left, Sums16& right) {
  constexpr std::size_t kMostSteps = 65536;  // 16-bit halves a 32-bit lane adds without overflow
  __m256i peak = _mm256_setzero_si256();
  std::size_t f = 0;
  while (frames - f >= 8) {
    __m256i residual[4] = {};
    __m256i masters[4] = {};
    const std::size_t begin = f;
    const std::size_t end = f + std::min((frames - f) / 8, kMostSteps) * 8;
    // Two loops over the same frames: in one, their accumulators spilled out of the registers.
    // An equal piece, handed as master and copy alike, needs only the master's.
    if (master == copy) f = end;
    for (; f < end; f += 8) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(master + 4 * f));
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(copy + 4 * f));
      // |c - a| is at most 65535: exact as 16 unsigned bits, and |a| at most 32768.
      const __m256i distance = _mm256_sub_epi16(_mm256_max_epi16(a, c), _mm256_min_epi16(a, c));
      peak = _mm256_max_epu16(peak, distance);
      AddSquares(distance, residual);
    }
    for (std::size_t g = begin; g < end; g += 8) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(master + 4 * g));
      AddSquares(_mm256_abs_epi16(a), masters);
    }
    left.squares += LaneSum(residual[0]) + (LaneSum(residual[1]) << 16);
    right.squares += LaneSum(residual[2]) + (LaneSum(residual[3]) << 16);
    left.masterSquares += LaneSum(masters[0]) + (LaneSum(masters[1]) << 16);
    right.masterSquares += LaneSum(masters[2]) + (LaneSum(masters[3]) << 16);
  }
  alignas(32) std::uint16_t peaks[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(peaks), peak);
  for (std::size_t j = 0; j < 16; ++j) {
    Sums16& sums = j % 2 == 0 ? left : right;
    sums.peak = std::max<std::uint32_t>(sums.peak, peaks[j]);
  }
  return f;
}
#endif

// Picks the AVX2 loop where the processor has it; the portable one takes the rest.
void AddStereo16(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames, Sums16& left,
                 Sums16& right) {
  std::size_t done = 0;
#ifdef VELMARIS_RESIDUAL_AVX2
  static const bool kAvx2 = __builtin_cpu_supports("avx2");
  if (kAvx2) done = Stereo16Avx2(master, copy, frames, left, right);
#endif
  Stereo16(master + 4 * done, copy + 4 * done, frames - done, left, right);
}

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
  allMasterSquares_.assign(channels, 0);
  allMaster16_[0] = allMaster16_[1] = {};
  framesSeen_ = 0;
  settled_ = false;
  perStep_ = 1;
}

void ResidualLevels::CoarserSteps(const StepScale& scale) {
  perStep_ = scale.Unit();
  figures_.fullScale /= perStep_;
}

void ResidualLevels::Scaled(const ComparedPiece& piece, int n, std::vector<double>& values) const {
  const double* decoded = piece.Values(n);
  values.assign(decoded, decoded + piece.Samples());
  if (perStep_ == 1) return;
  // A power of two: the values stay exact.
  const double scale = 1 / perStep_;
  for (double& value : values) value *= scale;
}

void ResidualLevels::Piece(const ComparedPiece& piece) {
  switch (piece.Part()) {
    case PiecePart::Compared: return piece.Differs() ? Differing(piece) : Equal(piece);
    case PiecePart::Overhang: return piece.Differs() ? AddSound(overhang_, piece) : void();
    case PiecePart::LeadIn: return piece.Differs() ? AddSound(leadIn_, piece) : void();
  }
}

bool ResidualLevels::Stereo16() const {
  return format_.type == SampleType::Int && format_.containerBits == 16 && figures_.channels.size() == 2;
}

// `squares` of `count` 16-bit samples, `step` bytes apart. The old passes summed them one by one
// in doubles, which is exact below 2^53; past it, each is added as they added it.
void ResidualLevels::OrderedSquares::Add(std::uint64_t squares, const std::uint8_t* samples, std::size_t count,
                                         std::size_t step) {
  constexpr std::uint64_t kExactBelow = std::uint64_t{1} << 53;
  if (!rounding && exact + squares < kExactBelow) {
    exact += squares;
    return;
  }
  if (!rounding) sum = static_cast<double>(exact);
  rounding = true;
  for (std::size_t i = 0; i < count; ++i) {
    const double value = le::S16(samples + i * step);
    sum += value * value;
  }
}

void ResidualLevels::AddMaster16(const ComparedPiece& piece, const std::uint64_t (&squares)[2]) {
  for (std::size_t channel = 0; channel < 2; ++channel) {
    allMaster16_[channel].Add(squares[channel], piece.Bytes(1) + 2 * channel, piece.Frames(), 4);
  }
}

// An equal piece adds only to the master's level over the whole compared part.
void ResidualLevels::Equal(const ComparedPiece& piece) {
  const std::size_t channels = figures_.channels.size();
  if (Stereo16()) {
    Sums16 sums[2];
    AddStereo16(piece.Bytes(1), piece.Bytes(1), piece.Frames(), sums[0], sums[1]);
    AddMaster16(piece, {sums[0].masterSquares, sums[1].masterSquares});
    return;
  }
  // Summed one by one, in frame order, as the figures of a pair that differs throughout are; a
  // stereo pair's two sums held apart from memory, where each add waited on the one before.
  const double* values = piece.Values(1);
  const double scale = 1 / perStep_;
  const auto add = [scale](double& sum, double value) {
    value *= scale;
    if (std::isfinite(value)) sum += value * value;
  };
  if (channels == 2) {
    double left = allMasterSquares_[0];
    double right = allMasterSquares_[1];
    for (std::size_t i = 0; i < piece.Samples(); i += 2) {
      add(left, values[i]);
      add(right, values[i + 1]);
    }
    allMasterSquares_[0] = left;
    allMasterSquares_[1] = right;
    return;
  }
  for (std::size_t i = 0, channel = 0; i < piece.Samples(); ++i) {
    add(allMasterSquares_[channel], values[i]);
    if (++channel == channels) channel = 0;
  }
}

void ResidualLevels::Differing(const ComparedPiece& piece) {
  const std::uint8_t* master = piece.Bytes(1);
  const std::uint8_t* copy = piece.Bytes(2);
  framesSeen_ += static_cast<std::int64_t>(piece.Frames());
  const std::size_t channels = figures_.channels.size();
  if (Stereo16()) {
    Sums16 sums[2];
    AddStereo16(master, copy, piece.Frames(), sums[0], sums[1]);
    // A power of two: the figures stay exact in the coarser steps.
    const double scale = 1 / perStep_;
    for (std::size_t channel = 0; channel < 2; ++channel) {
      ResidualLevel& level = figures_.channels[channel];
      level.peak = std::max(level.peak, sums[channel].peak * scale);
      level.sumOfSquares += static_cast<double>(sums[channel].squares) * scale * scale;
      masterSquares_[channel] += static_cast<double>(sums[channel].masterSquares) * scale * scale;
    }
    AddMaster16(piece, {sums[0].masterSquares, sums[1].masterSquares});
    return;
  }
  const std::size_t samples = piece.Samples();
  Scaled(piece, 1, master_);
  Scaled(piece, 2, copy_);
  // A double holds 53 of a 64-bit sample's bits: its difference is worked out in integers.
  const bool wide = format_.type == SampleType::Int && format_.containerBits == 64;
  for (std::size_t i = 0; i < samples; ++i) {
    ResidualLevel& level = figures_.channels[i % channels];
    if (std::isfinite(master_[i])) allMasterSquares_[i % channels] += master_[i] * master_[i];
    const double difference =
        wide ? IntegerDifference(copy + 8 * i, master + 8 * i, format_) : copy_[i] - master_[i];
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
}

void ResidualLevels::AddSound(ResidualLevel& level, const ComparedPiece& piece) {
  Scaled(piece, piece.File(), copy_);
  for (const double value : copy_) {
    if (!std::isfinite(value)) {
      level.nonFinite = true;
      continue;
    }
    level.peak = std::max(level.peak, std::fabs(value));
    level.sumOfSquares += value * value;
  }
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

void ResidualLevels::Finish(const ComparisonResult& comparison, const WatchedFiles&) {
  Settle(comparison);
  if (figures_.exact) return;
  // Where some of the compared part was equal, the differing pieces did not see all of the master.
  const std::int64_t frames = figures_.channels.front().frames;
  std::vector<double> squares = framesSeen_ < frames ? allMasterSquares_ : masterSquares_;
  if (framesSeen_ < frames && Stereo16()) {
    // A power of two: scaled after the sum as exactly as each square before it.
    for (std::size_t channel = 0; channel < 2; ++channel)
      squares[channel] = allMaster16_[channel].Value() / perStep_ / perStep_;
  }
  double all = 0;
  for (std::size_t channel = 0; channel < figures_.channels.size(); ++channel) {
    figures_.channels[channel].masterSumOfSquares = squares[channel];
    all += squares[channel];
  }
  figures_.all.masterSumOfSquares = all;
}

}  // namespace velmaris
