/*
 * Rewrites stored integer samples, one at a time, into the signed little-endian form flac hashes,
 * and hands them to the sink in blocks. Between calls only the bytes of an unfinished sample are
 * kept.
 */
#include "FlacSamples.h"

#include <algorithm>

namespace velmaris::cli {

namespace {

constexpr std::size_t kOutBytes = 64 * 1024;

int ValidBits(const SampleFormat& format) {
  // A width of 0, or one wider than the container, counts as the full container.
  const bool given = format.validBits > 0 && format.validBits <= format.containerBits;
  return given ? format.validBits : format.containerBits;
}

}  // namespace

bool FlacSamples::Applies(const SampleFormat& format) {
  if (format.type == SampleType::Float) return false;
  const int bits = ValidBits(format);
  return bits >= 4 && bits <= 32 && format.containerBits % 8 == 0 && format.containerBits >= 8 &&
         format.containerBits <= 32;
}

bool FlacSamples::SameAsStored(const SampleFormat& format, bool bigEndian) {
  return format.type == SampleType::Int && ValidBits(format) == format.containerBits &&
         format.containerBits % 8 == 0 && (!bigEndian || format.containerBits == 8);
}

// For 20 valid bits in a 24-bit container, the shift is 4 and a sample takes (20 + 7) / 8 = 3
// bytes.
FlacSamples::FlacSamples(const SampleFormat& format, bool bigEndian)
    : sampleBytes_(format.SampleBytes()),
      shift_(static_cast<unsigned>(format.containerBits - ValidBits(format))),
      flacBytes_(static_cast<std::size_t>((ValidBits(format) + 7) / 8)),
      unsigned8_(format.type == SampleType::UInt8),
      bigEndian_(bigEndian) {
  out_.reserve(kOutBytes);
}

void FlacSamples::ConvertOne(const std::uint8_t* sample) {
  std::int64_t value = 0;
  if (unsigned8_) {
    value = static_cast<std::int64_t>(sample[0]) - 128;
  } else {
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < sampleBytes_; ++i) {
      const std::size_t byte = bigEndian_ ? sampleBytes_ - 1 - i : i;
      raw |= std::uint64_t{sample[byte]} << (8 * i);
    }
    const unsigned unused = static_cast<unsigned>(64 - 8 * sampleBytes_);
    // Stored F0 FF FF (24 bits) becomes -16 here; with 20 valid bits the shift below makes it -1,
    // written as FF FF FF.
    value = static_cast<std::int64_t>(raw << unused) >> unused;  // sign-extended
  }
  value >>= shift_;  // arithmetic: the valid bits, as flac stores them
  const auto bits = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < flacBytes_; ++i) out_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void FlacSamples::Convert(const std::uint8_t* bytes, std::size_t size, const Sink& sink) {
  // A size of zero would keep the loop below running forever.
  if (sampleBytes_ == 0) return;
  if (carried_ > 0) {
    const std::size_t take = std::min(size, sampleBytes_ - carried_);
    std::copy(bytes, bytes + take, carry_ + carried_);
    carried_ += take;
    bytes += take;
    size -= take;
    // Still short of a whole sample: the bytes wait for the next call.
    if (carried_ < sampleBytes_) return;
    ConvertOne(carry_);
    carried_ = 0;
  }
  for (; size >= sampleBytes_; bytes += sampleBytes_, size -= sampleBytes_) {
    ConvertOne(bytes);
    // Flushing before the next sample could pass the limit keeps out_ within its reserved space:
    // with 3-byte samples, at 65535 bytes.
    if (out_.size() + flacBytes_ > kOutBytes) {
      sink(out_.data(), out_.size());
      out_.clear();
    }
  }
  // Fewer bytes than one sample are left, so they fit in carry_.
  std::copy(bytes, bytes + size, carry_);
  carried_ = size;
  sink(out_.data(), out_.size());
  out_.clear();
}

}  // namespace velmaris::cli
