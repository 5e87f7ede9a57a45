/*
 * Judges a fixed WAV header field by field and derives the length of the audio from it.
 * CheckWaveHeader widens the two size fields, fills nine failure flags, copies the format into the
 * shared state and then works out frames and duration from those copies. Every failed check
 * becomes a report line and an entry in the step's error list. A failed check stops nothing here,
 * so later checks and the derived values still run on odd input.
 */
#include <cmath>
#include <cstring>

#include "report/ReportText.h"
#include "wav/HeaderChecks.h"

namespace velmaris {

namespace {

// N + 1 leaves room for the literal's terminating zero, so a literal whose length differs from the
// field's does not compile. The field itself has no terminator, hence the compare over exactly N
// bytes.
template <std::size_t N>
bool Spells(const std::array<char, N>& field, const char (&expected)[N + 1]) {
  return std::memcmp(field.data(), expected, N) == 0;
}

// clang-format off
constexpr std::array<const char*, kHeaderCheckCount> kCheckTexts = {
    " (RIFF missing): ",     " (file length): ",      " (WAVEfmt_ missing): ",
    " (Value not 16): ",     " (Value not 0): ",      " (Number of channels): ",
    " (Bit resolution): ",   " (Block alignment): ",  " (data missing): ",
};
// clang-format on

// clang-format off
constexpr std::array<const char*, kHeaderCheckCount> kCheckNames = {
    "riff_missing",   "file_length",    "wavefmt_missing",
    "fmt_size",       "format_tag",     "channel_count",
    "bit_resolution", "block_alignment", "data_missing",
};
// clang-format on

}  // namespace

std::int64_t SizeField(std::int32_t field, std::int64_t fileLength) {
  // Going through uint32_t keeps the bits but drops the sign: a stored -1 becomes 4294967295 here,
  // while in a shorter file it stays -1.
  if (fileLength >= kUnsignedSizesFrom) return static_cast<std::uint32_t>(field);
  return field;
}

// For example, 176400 bytes at 16 bits and 2 channels give 176400 / 2 / 2 = 44100 frames. A
// negative size gives a negative count.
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

void CheckWaveHeader(int n, const WaveHeader& header, std::int64_t fileLength, AppState& state, Host& host,
                     HeaderStep& step) {
  auto& failed = step.flags(n);
  const std::int64_t riffSize = SizeField(header.RiffSize, fileLength);
  const std::int64_t dataSize = SizeField(header.DataSize, fileLength);

  failed[0] = !Spells(header.RiffId, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes together: a file of 1044 bytes
  // must declare 1036.
  failed[1] = riffSize != fileLength - 8;
  failed[2] = !Spells(header.WaveFmtId, "WAVEfmt ");
  failed[3] = header.FmtSize != 16;
  failed[4] = header.FormatTag != 1;
  state.Channels(n) = header.ChannelCount;
  failed[5] = state.Channels(n) != 1 && state.Channels(n) != 2;
  state.SampleRate(n) = header.SamplesPerSec;
  state.BitsPerSample(n) = header.SampleBits;
  failed[6] = state.BitsPerSample(n) != 16 && state.BitsPerSample(n) != 8;
  // channels x bits / 8 == BlockAlign, compared exactly in whole numbers so that a fraction such
  // as 1.5 matches nothing and no product can overflow.
  failed[7] = std::int64_t{state.Channels(n)} * state.BitsPerSample(n) != std::int64_t{header.BlockAlign} * 8;
  failed[8] = !Spells(header.DataId, "data");

  // Needs the channels and bits stored above; the duration in turn needs this count and the sample
  // rate.
  state.SampleFrames(n) = FramesOf(dataSize, state.BitsPerSample(n), state.Channels(n));
  step.Duration(n) = DurationOf(state.SampleFrames(n), state.SampleRate(n));

  // clang-format off
  const std::array<std::string, kHeaderCheckCount> values = {
      HeaderFieldText(header.RiffId),        IntToText(riffSize),
      HeaderFieldText(header.WaveFmtId),     IntToText(header.FmtSize),
      IntToText(header.FormatTag),           IntToText(header.ChannelCount),
      IntToText(header.SampleBits),          IntToText(header.BlockAlign),
      HeaderFieldText(header.DataId),
  };
  // clang-format on
  for (int check = 1; check <= kHeaderCheckCount; ++check) {
    // Checks are numbered from 1, while flags, names, texts and values share one order from 0.
    const auto index = static_cast<std::size_t>(check - 1);
    if (!failed[index]) continue;
    HeaderError error{n, check, kCheckNames[index], kCheckTexts[index], values[index]};
    AppendLine(host, state, "Error in File " + IntToText(n) + error.text + error.value);
    // The move comes last because the report line above still reads the error's text and value.
    step.errors.push_back(std::move(error));
  }
}

}  // namespace velmaris
