#include <cmath>
#include <cstring>

#include "input/riff/HeaderChecks.h"

namespace velmaris {

namespace {

template <std::size_t kLength>
bool Spells(const std::array<char, kLength>& field, const char (&expected)[kLength + 1]) {
  return std::memcmp(field.data(), expected, kLength) == 0;
}

}  // namespace

std::int64_t SizeField(std::int32_t field, std::int64_t fileLength) {
  if (fileLength >= kUnsignedSizesFrom) return static_cast<std::uint32_t>(field);
  return field;
}

std::int64_t FramesOf(std::int64_t dataSize, std::int16_t bits, std::int16_t channels) {
  if (bits == 0 || channels == 0) return 0;
  const double bytesPerSample = bits / 8.0;
  // The order of the divisions is part of the result: each one rounds in double precision.
  const double frames = std::nearbyint(static_cast<double>(dataSize) / bytesPerSample / channels);
  // |dataSize| <= 2^32 and |bytesPerSample| >= 1/8 keep this far inside 64 bits; the guard is for
  // whoever widens the inputs.
  if (!std::isfinite(frames) || std::fabs(frames) > 9.0e18) return 0;
  return static_cast<std::int64_t>(frames);
}

double DurationOf(std::int64_t frames, std::int32_t rate) {
  if (rate == 0) return 0;
  return static_cast<double>(frames) / static_cast<double>(rate);
}

HeaderCheckResult CheckWaveHeader(const WaveHeader& header, std::int64_t fileLength) {
  HeaderCheckResult result;
  auto& failed = result.failed;
  const std::int64_t riffSize = SizeField(header.RiffSize, fileLength);

  failed[0] = !Spells(header.RiffId, "RIFF");
  failed[1] = riffSize != fileLength - 8;
  failed[2] = !Spells(header.WaveFmtId, "WAVEfmt ");
  failed[3] = header.FmtSize != 16;
  failed[4] = header.FormatTag != 1;
  failed[5] = header.ChannelCount != 1 && header.ChannelCount != 2;
  failed[6] = header.SampleBits != 16 && header.SampleBits != 8;
  // channels x bits / 8 == BlockAlign, compared exactly in whole numbers so that a fraction such
  // as 1.5 matches nothing and no product can overflow.
  failed[7] = std::int64_t{header.ChannelCount} * header.SampleBits != std::int64_t{header.BlockAlign} * 8;
  failed[8] = !Spells(header.DataId, "data");
  return result;
}

}  // namespace velmaris
