#include "DeltaFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "compare/ComparisonResult.h"
#include "core/LittleEndian.h"
#include "report/ReportText.h"

namespace velmaris::cli {

namespace {

// Frames written at a time: libsndfile's own conversion writes 8 KiB at a time, which cost more
// than the comparison; the samples go out as raw bytes in blocks of up to 1 MiB instead.
constexpr std::size_t kFramesAtOnce = 65536;

// Whether a - b came out of the subtraction exactly (Knuth's two-sum error term is zero).
bool Exact(double a, double b, double difference) {
  // With a = 1 and b = 2^-60 the difference rounds to 1, bb is 0 and the error term is -2^-60, so
  // the result is false. Infinities and NaN also end as false, so the caller tests for finite
  // values first. Reassociating these operations could fold the term to zero.
  const double bb = difference - a;
  return (a - (difference - bb)) + (-b - bb) == 0;
}

std::int64_t ComparedFrames(const ComparisonResult& c) {
  return c.framesCompared + (c.firstFramesCounted ? 1 : 0);
}

// A value into the file's little-endian float 32 or float 64 at `out`.
template <typename Float, typename Bits>
void Store(double value, std::uint8_t* out) {
  const auto bits = std::bit_cast<Bits>(static_cast<Float>(value));
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bits, sizeof bits);
  } else {
    for (std::size_t k = 0; k < sizeof bits; ++k) out[k] = static_cast<std::uint8_t>(bits >> (8 * k));
  }
}

// 16-bit samples straight to float 32: (copy - master) / 2^15 is exact in a float.
void Delta16(const std::uint8_t* master, const std::uint8_t* copy, std::size_t samples, std::uint8_t* out) {
  for (std::size_t i = 0; i < samples; ++i) {
    // The int difference stays within 65535 either way, which a float's 24-bit significand holds.
    // 32767 against -32768 is stored as about 1.99997, not clipped.
    const auto difference = static_cast<float>(le::S16(copy + 2 * i) - le::S16(master + 2 * i));
    Store<float, std::uint32_t>(difference * (1.0f / 32768), out + 4 * i);
  }
}

// 64-bit integers: copy - master exact in integers, then rounded once into float 64 at full scale;
// returns how many differences the rounding changed.
std::int64_t Delta64(const std::uint8_t* master, const std::uint8_t* copy, std::size_t samples,
                     std::uint8_t* out) {
  std::int64_t rounded = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const std::int64_t c = le::S64(copy + 8 * i);
    const std::int64_t m = le::S64(master + 8 * i);
    const std::uint64_t magnitude = c >= m ? static_cast<std::uint64_t>(c) - static_cast<std::uint64_t>(m)
                                           : static_cast<std::uint64_t>(m) - static_cast<std::uint64_t>(c);
    const auto size = static_cast<double>(magnitude);
    // 2^64 lies past every magnitude; below it, the way back says whether the double is exact.
    if (size >= std::ldexp(1.0, 64) || static_cast<std::uint64_t>(size) != magnitude) ++rounded;
    Store<double, std::uint64_t>(std::ldexp(c >= m ? size : -size, -63), out + 8 * i);
  }
  return rounded;
}

}  // namespace

void DeltaFile::Start(const SampleFormat& format, std::int64_t, std::int64_t) {
  format_ = format;
  // libsndfile takes the rate as an int; a WAV header holds up to 2^32 - 1.
  constexpr auto kMaxRate = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  if (format.sampleRate > kMaxRate) {
    error_ = "a sample rate of " + IntToText(format.sampleRate) + " Hz is more than it can hold (at most " +
             IntToText(kMaxRate) + " Hz)";
    return;
  }
  Open();
}

bool DeltaFile::Open() {
  wide_ = format_.type == SampleType::Float || format_.containerBits > 16;
  SF_INFO info{};
  info.samplerate = static_cast<int>(format_.sampleRate);
  info.channels = format_.channels;
  info.format = SF_FORMAT_RF64 | (wide_ ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
  out_.reset(sf_open_fd(file_.Descriptor(), SFM_WRITE, &info, SF_FALSE));
  if (!out_) {
    error_ = sf_strerror(nullptr);
    return false;
  }
  // Plain WAV where the file stays below 4 GiB, RF64 past it.
  sf_command(out_.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  fullScale_ = format_.type == SampleType::Float ? 1.0 : std::ldexp(1.0, format_.containerBits - 1);
  held_.resize(kFramesAtOnce * static_cast<std::size_t>(format_.channels) * (wide_ ? 8 : 4));
  return true;
}

// Only the compared part is written: the overhang and the lead-ins have no partner to differ from.
void DeltaFile::Piece(const ComparedPiece& piece) {
  if (!out_ || piece.Part() != PiecePart::Compared) return;
  const std::size_t frameBytes = static_cast<std::size_t>(format_.channels) * (wide_ ? 8 : 4);
  frames_ += static_cast<std::int64_t>(piece.Frames());
  if (piece.Differs()) {
    // A piece that differs is a block at most, which the buffer holds whole.
    if (held_.size() - heldBytes_ < piece.Frames() * frameBytes) Flush();
    Differences(piece, held_.data() + heldBytes_);
    heldBytes_ += piece.Frames() * frameBytes;
    return;
  }
  for (std::size_t left = piece.Frames() * frameBytes; left > 0;) {
    const std::size_t count = std::min(left, held_.size() - heldBytes_);
    std::fill_n(held_.data() + heldBytes_, count, std::uint8_t{0});  // +0.0 in either float
    heldBytes_ += count;
    left -= count;
    if (heldBytes_ == held_.size()) Flush();
  }
}

void DeltaFile::Differences(const ComparedPiece& piece, std::uint8_t* out) {
  const std::size_t samples = piece.Samples();
  if (format_.type == SampleType::Int && format_.containerBits == 16) {
    return Delta16(piece.Bytes(1), piece.Bytes(2), samples, out);
  }
  if (format_.type == SampleType::Int && format_.containerBits == 64) {
    rounded_ += Delta64(piece.Bytes(1), piece.Bytes(2), samples, out);
    return;
  }
  const double* master = piece.Values(1);
  const double* copy = piece.Values(2);
  const std::size_t width = format_.SampleBytes();
  for (std::size_t i = 0; i < samples; ++i) {
    // A sample both files hold alike is zero, as an equal piece is: an infinity minus itself is not.
    const bool equal = std::memcmp(piece.Bytes(1) + i * width, piece.Bytes(2) + i * width, width) == 0;
    const double difference = equal ? 0.0 : copy[i] - master[i];
    if (wide_ && std::isfinite(difference) && !Exact(copy[i], master[i], difference)) ++rounded_;
    if (wide_) {
      Store<double, std::uint64_t>(difference / fullScale_, out + 8 * i);
    } else {
      Store<float, std::uint32_t>(difference / fullScale_, out + 4 * i);
    }
  }
}

void DeltaFile::Flush() {
  const auto length = static_cast<sf_count_t>(heldBytes_);
  heldBytes_ = 0;
  if (!out_ || length == 0) return;
  if (sf_write_raw(out_.get(), held_.data(), length) != length) {
    error_ = sf_strerror(out_.get());
    out_.reset();
  }
}

bool DeltaFile::Close(const ComparisonResult& comparison) {
  Flush();
  if (!out_) return false;
  out_.reset();
  return frames_ == ComparedFrames(comparison);
}

void DeltaFile::Finish(const ComparisonResult& comparison, const WatchedFiles&) {
  if (error_.empty()) written_ = Close(comparison);
}

std::vector<std::string> DeltaFile::Complete(const ComparisonResult* comparison, bool identical) {
  std::vector<std::string> lines;
  const bool compared = comparison && ComparedFrames(*comparison) > 0;
  if (compared && !written_ && error_.empty() && identical) written_ = Close(*comparison);
  out_.reset();
  if (!error_.empty()) return {"the difference file was not written: " + error_};
  if (!written_) {
    return {compared ? "the difference file was not written: the pair was not compared to its end"
                     : "the difference file was not written: no frame was compared"};
  }
  std::string reason;
  if (!file_.Commit(&reason)) return {"the difference file was not written: " + reason};
  if (rounded_ > 0)
    lines.push_back(IntToText(rounded_) + " differences rounded to fit float 64 in the difference file");
  return lines;
}

}  // namespace velmaris::cli
