/*
 * Builds the starting inputs of four fuzz targets in memory, without randomness, so that each call
 * gives the same bytes. PairSeeds joins two WAV files into one input, and the window, chunk-walk
 * and command-line seeds derive from it: taken as they are, split again into single files, or put
 * behind an options byte. The diagnosis seeds start from synthetic music instead and pair it with
 * a copy changed in a known way. Sizes and offsets in the hand-built files are worked out to match
 * or to contradict the bytes that follow, so a change to one part usually means recounting the
 * others.
 */
#include "Seeds.h"

#include <algorithm>
#include <cmath>

#include "FuzzHarness.h"
#include "Targets.h"
#include "compare/OffsetSearch.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace velmaris::fuzz {

namespace {

using testing::WavBuilder;

// Gives two values per frame, as interleaved 16-bit stereo. The narrowing cast lets long ramps
// wrap: Ramp(1100, 5) would reach 5 + 37 * 2199 = 81368, beyond the 16-bit range.
std::vector<std::int16_t> Ramp(std::size_t frames, int start) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < 2 * frames; ++i)
    samples.push_back(static_cast<std::int16_t>(static_cast<std::size_t>(start) + 37 * i));
  return samples;
}

// The edit touches the header alone and the samples stay 16-bit stereo, so header and data can
// contradict each other. It is a plain function pointer, so the lambdas passed in cannot capture
// anything.
std::vector<std::uint8_t> WithHeader(void (*edit)(WaveHeader&), std::size_t frames) {
  WavBuilder builder;
  builder.Samples(Ramp(frames, 1));
  edit(builder.EditHeader());
  return builder.Bytes();
}

using namespace testing::bytes;
// The 16 bytes of a plain fmt body, with block align and byte rate derived from the rest: 2
// channels of 16 bits at 44100 give an align of 4 and a rate of 176400.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  const std::uint32_t align = channels * bits / 8u;
  return Cat({U16(tag), U16(channels), U32(rate), U32(rate * align), U16(align), U16(bits)});
}
// Must come to 40 bytes, the size its callers write before it: 16 from Fmt, 2 for the extension's
// length, and the 22 that length announces (2 valid bits, 4 channel mask, 2 + 14 sub-format GUID).
// A sub-format of 1 is PCM, 3 is float.
Bytes Extensible(std::uint16_t channels, std::uint16_t bits, std::uint8_t subFormat) {
  const Bytes guidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  return Cat({Fmt(0xFFFE, channels, 48000, bits), U16(22), U16(bits), U32(3), U16(subFormat), guidTail});
}
// Counts bytes, not frames. The step is odd, so the pattern modulo 256 repeats only after 256
// bytes and misplaced reads show up.
Bytes Samples(std::size_t count, std::uint8_t start) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(start + 29 * i));
  return out;
}
// The 32-bit size that tells an RF64 reader to look in ds64. It is held in 64 bits so that kNone *
// 3 makes a true 64-bit size instead of wrapping.
constexpr std::uint64_t kNone = 0xFFFFFFFF;

// Passes the frame number, not the value's index, so a change that depends on position treats all
// channels of a frame alike.
std::vector<double> Changed(std::vector<double> values, int channels, double (*change)(double, std::size_t)) {
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = change(values[i], i / static_cast<std::size_t>(channels));
  return values;
}

// Puts silence in front and drops as many values from the end, so the length stays the same. 37
// stereo frames of 2400 values give 74 zeros and the first 2326 values. The shift must not be
// longer than the signal.
std::vector<double> Shifted(const std::vector<double>& values, int channels, std::size_t frames) {
  std::vector<double> shifted(frames * static_cast<std::size_t>(channels), 0);
  shifted.insert(shifted.end(), values.begin(), values.end() - static_cast<std::ptrdiff_t>(shifted.size()));
  return shifted;
}

// Works on stereo only, as it exchanges neighbouring values.
std::vector<double> SwappedChannels(std::vector<double> values) {
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) std::swap(values[i], values[i + 1]);
  return values;
}

std::vector<Seed> PairSeeds() {
  const auto plain = WavBuilder().Samples(Ramp(8, 1)).Bytes();
  std::vector<Seed> seeds;
  seeds.push_back({"identical", Join(plain, plain)});
  seeds.push_back(
      {"leading-zeros", Join(plain, WavBuilder().ZeroFrames(3).Samples(Ramp(8, 1)).ZeroFrames(2).Bytes())});
  // The copy has 1101 frames against 1100, and only one channel of the extra frame is non-zero.
  seeds.push_back({"blocks", Join(WavBuilder().Samples(Ramp(1100, 5)).Bytes(),
                                  WavBuilder().Samples(Ramp(1100, 5)).Frames({{0, 9}}).Bytes())});
  seeds.push_back({"mono", Join(plain, WithHeader(
                                           [](WaveHeader& h) {
                                             // The same data bytes now hold twice as many frames,
                                             // 16 instead of 8.
                                             h.ChannelCount = 1;
                                             h.BlockAlign = 2;
                                           },
                                           8))});
  seeds.push_back({"eight-bit", Join(WithHeader([](WaveHeader& h) { h.SampleBits = 8; }, 4),
                                     WithHeader([](WaveHeader& h) { h.SampleBits = 8; }, 4))});
  seeds.push_back({"huge-sizes", Join(WithHeader(
                                          [](WaveHeader& h) {
                                            // The largest positive 32-bit size here, and -1 in the
                                            // other fields, which read as unsigned is 4294967295.
                                            // Both claim far more than the few bytes present.
                                            h.DataSize = 0x7FFFFFFF;
                                            h.RiffSize = -1;
                                          },
                                          8),
                                      WithHeader(
                                          [](WaveHeader& h) {
                                            h.DataSize = -1;
                                            h.RiffSize = 0;
                                          },
                                          8))});
  seeds.push_back({"odd-format", Join(WithHeader(
                                          [](WaveHeader& h) {
                                            // Announces two bytes more than the canonical fmt body
                                            // has, so a walk by sizes lands inside the next
                                            // chunk's id. The tag -2 is 0xFFFE, extensible,
                                            // without the extension.
                                            h.FmtSize = 18;
                                            h.FormatTag = -2;
                                            h.RiffId[0] = 'r';
                                          },
                                          8),
                                      WithHeader(
                                          [](WaveHeader& h) {
                                            // One bit divides down to zero whole bytes per sample,
                                            // and a rate of zero cannot serve as a divisor.
                                            h.SampleBits = 1;
                                            h.SamplesPerSec = 0;
                                          },
                                          8))});
  // Four bytes, and then 43, one short of a canonical 44-byte header.
  seeds.push_back(
      {"short-files", Join({'R', 'I', 'F', 'F'}, std::vector<std::uint8_t>(plain.begin(), plain.begin() + 43))});
  seeds.push_back({"empty", Join({}, plain)});

  // Chunk layouts for the chunk reading.
  const Bytes fmt16 = Cat({T("fmt "), U32(16), Fmt(1, 2, 44100, 16)});
  // The first RIFF size is exact: 4 + 24 + 12 with the pad + 40 = 80. The second file claims 0,
  // leaves out the pad after an odd chunk and ends in two stray bytes.
  seeds.push_back({"chunks-list-odd",
                   Join(Cat({T("RIFF"), U32(80), T("WAVE"), fmt16, T("LIST"), U32(3), T("abc"), Le(0, 1),
                             T("data"), U32(32), Samples(32, 3)}),
                        Cat({T("RIFF"), U32(0), T("WAVE"), fmt16, T("note"), U32(3), T("abc"),  // no pad
                             T("data"), U32(32), Samples(32, 3), T("LIST"), U32(4), T("INFO"), T("\x01\x02")}))});
  // In the first file ds64 agrees with the content: 166 bytes of RIFF body, 48 of data, 8 frames
  // of 6 bytes, and a table entry giving JUNK its 2 bytes. In the second the 64-bit sizes exceed
  // even 32 bits while 48 bytes follow.
  seeds.push_back(
      {"chunks-rf64",
       Join(Cat({T("RF64"), U32(kNone), T("WAVE"), T("ds64"), U32(40),    U64(166),      U64(48),
                 U64(8),    U32(1),     T("JUNK"), U64(2),    T("fmt "),  U32(40),       Extensible(2, 24, 1),
                 T("JUNK"), U32(kNone), U16(0),    T("data"), U32(kNone), Samples(48, 7)}),
            Cat({T("BW64"), U32(kNone), T("WAVE"), T("ds64"), U32(28), U64(kNone * 3), U64(kNone * 2), U64(0),
                 U32(0), T("fmt "), U32(40), Extensible(2, 24, 1), T("data"), U32(kNone), Samples(48, 7)}))});
  // The first file has placeholder sizes but no ds64 to resolve them. The second has an empty data
  // chunk before fmt, then a real one of 5 frames that its fact chunk counts as 0.
  seeds.push_back({"chunks-placeholders",
                   Join(Cat({T("RIFF"), U32(kNone), T("WAVE"), fmt16, T("data"), U32(kNone), Samples(40, 1)}),
                        Cat({T("RIFF"), U32(76), T("WAVE"), T("data"), U32(0), fmt16, T("fact"), U32(4), U32(0),
                             T("data"), U32(20), Samples(20, 1)}))});
  // The float file is consistent, 32 bytes being 4 frames as fact says. The 8-bit one ends on an
  // odd data chunk without a pad, which its RIFF size of 41 does not count either.
  seeds.push_back(
      {"chunks-float-8bit", Join(Cat({T("RIFF"), U32(104), T("WAVE"), T("fmt "), U32(40), Extensible(2, 32, 3),
                                      T("fact"), U32(4), U32(4), T("data"), U32(32), Samples(32, 0)}),
                                 Cat({T("RIFF"), U32(41), T("WAVE"), T("fmt "), U32(16), Fmt(1, 1, 8000, 8),
                                      T("data"), U32(5), Samples(5, 0x80)}))});
  return seeds;
}

}  // namespace

// A signal that varies enough for the correlation search: two tones and a slow sweep, per
// channel, as values of a full-scale 16-bit sample.
std::vector<double> Music(std::size_t frames, int channels) {
  std::vector<double> values;
  for (std::size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f);
    for (int c = 0; c < channels; ++c) {
      // The amplitudes add up to 15500 at most, so the seeds can add an offset or flip the sign
      // without leaving the 16-bit range. The channel number alters the first tone's pitch and the
      // sweep's phase, which keeps the channels distinct.
      const double v = 9000 * std::sin(t * (0.031 + 0.007 * c)) + 5000 * std::sin(t * t * 0.00002 + c) +
                       1500 * std::sin(t * 0.37);
      values.push_back(std::round(v));
    }
  }
  return values;
}

// Fills the whole vector with the options byte, then overwrites all but the first place. RunCli
// reads that byte from data[0] and splits the rest.
Bytes WithOptions(std::uint8_t options, const Bytes& pair) {
  Bytes input(1 + pair.size(), options);
  std::copy(pair.begin(), pair.end(), input.begin() + 1);
  return input;
}

// No options byte here, since FuzzWindow splits its input from the first byte. The dot in the
// suffix also keeps IsKeptFind from taking a seed for a kept find.
std::vector<Seed> WindowSeeds() {
  std::vector<Seed> seeds = PairSeeds();
  for (Seed& seed : seeds) seed.name += ".pair";
  return seeds;
}

std::vector<Seed> ChunkWalkSeeds() {
  std::vector<Seed> seeds;
  for (const Seed& pair : PairSeeds()) {
    const SplitInput files = Split(pair.input.data(), pair.input.size());
    for (const auto& [name, file] : {std::pair{"master", files.master}, std::pair{"copy", files.copy}}) {
      // A plain reference, because a lambda cannot capture a structured binding before C++20.
      const Bytes& bytes = file;
      // Several pairs share the same plain file, so a file is kept only under the name it first
      // appears with.
      const bool known = std::any_of(seeds.begin(), seeds.end(), [&](const Seed& s) { return s.input == bytes; });
      if (!known && !bytes.empty()) seeds.push_back({pair.name + "-" + name + ".wav", bytes});
    }
  }
  return seeds;
}

// Example of the packing: the last choice gives 2 + 18 + 36 + 72 = 128, which OptionsOf takes
// apart again by division and remainder. The number in a seed's name is the index of its choice.
std::vector<Seed> CliSeeds() {
  // Each pair read by its chunks, aligned by the search, with the runs and the observer; by the
  // canonical reading aligned at frame 0 with the runs; and by the automatic choice with the
  // suggestion, the observer and a short reach.
  const std::uint8_t choices[] = {OptionsByte({1, 2, true, false, true, 0}),
                                  OptionsByte({0, 1, true, false, false, 0}),
                                  OptionsByte({2, 0, false, true, true, 1})};
  std::vector<Seed> seeds;
  for (const Seed& pair : PairSeeds()) {
    for (std::size_t i = 0; i < std::size(choices); ++i) {
      seeds.push_back({pair.name + "-" + IntToText(static_cast<std::int64_t>(i)) + ".pair",
                       WithOptions(choices[i], pair.input)});
    }
  }
  return seeds;
}

std::vector<Seed> DiagnosisSeeds() {
  constexpr std::size_t kFrames = 1200;
  const SampleFormat pcm16 = testing::MakeFormat(SampleType::Int, 16, 2);
  const std::vector<double> music = Music(kFrames, 2);
  const Bytes master = testing::FormatWav(pcm16, music);
  struct Change {
    const char* name;
    std::vector<double> copy;
  };
  // clang-format off
  const Change changes[] = {
      {"gain", Changed(music, 2, [](double v, std::size_t) { return std::round(v / 2); })},
      {"polarity", Changed(music, 2, [](double v, std::size_t) { return -v; })},
      {"swapped", SwappedChannels(music)},
      {"dc", Changed(music, 2, [](double v, std::size_t) { return v + 100; })},
      {"bits", Changed(music, 2, [](double v, std::size_t) { return std::floor(v / 256) * 256; })},
      {"lsb", Changed(music, 2, [](double v, std::size_t f) { return f % 7 == 0 ? v + 1 : v; })},
      {"offset", Shifted(music, 2, 37)},
      {"offset-gain", Changed(Shifted(music, 2, 150), 2, [](double v, std::size_t) { return std::round(v * 0.7); })},
      {"truncated", std::vector<double>(music.begin(), music.end() - 400)},
  };
  // clang-format on
  const std::uint8_t chunks = OptionsByte({1, 0, true, false, true, 0});
  std::vector<Seed> seeds;
  for (const Change& change : changes) {
    // The master stays the same throughout, so the change in the copy is the only difference to
    // diagnose.
    seeds.push_back({std::string(change.name) + ".pair",
                     WithOptions(chunks, Join(master, testing::FormatWav(pcm16, change.copy)))});
  }
  // An 8-bit mono copy behind 150 frames of other sound, long enough for the exact search's
  // probe, aligned by the search and at frame 0: the diagnosis sees a lead-in.
  const SampleFormat pcm8 = testing::MakeFormat(SampleType::UInt8, 8, 1);
  // Mono, so one value is one frame. After the lead-in takes 150 frames, kProbeFrames + 150 frames
  // are still common to both files.
  const std::vector<double> long8 =
      Changed(Music(kProbeFrames + 300, 1), 1, [](double v, std::size_t) { return std::round(v / 256); });
  // The lead-in is the end of the sound played backwards, not silence, so skipping zeros cannot
  // find the offset. Dropping the last 150 values keeps both files equally long.
  std::vector<double> ledIn(long8.rbegin(), long8.rbegin() + 150);
  ledIn.insert(ledIn.end(), long8.begin(), long8.end() - 150);
  for (const auto& [name, align] : {std::pair{"lead-in-search.pair", 2u}, std::pair{"lead-in-none.pair", 1u}}) {
    seeds.push_back({name, WithOptions(OptionsByte({1, align, true, false, false, 0}),
                                       Join(testing::FormatWav(pcm8, long8), testing::FormatWav(pcm8, ledIn)))});
  }
  const std::vector<double> byteSwapped = Changed(music, 2, [](double v, std::size_t) {
    // Goes through the signed type first, as converting a negative double straight to an unsigned
    // integer is undefined. 258 is 0x0102 and becomes 0x0201, or 513; 128 becomes 0x8000, which
    // the last signed cast turns into -32768.
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(u << 8 | u >> 8)));
  });
  seeds.push_back({"byte-swapped-auto.pair", WithOptions(OptionsByte({2, 2, true, true, false, 0}),
                                                         Join(master, testing::FormatWav(pcm16, byteSwapped)))});
  const SampleFormat pcm24 = testing::MakeFormat(SampleType::Int, 24, 1);
  const SampleFormat float32 = testing::MakeFormat(SampleType::Float, 32, 1);
  const std::vector<double> mono = Music(kFrames / 2, 1);
  // Scales 16-bit values to the 24-bit range. They are then multiples of 256, so the division by 4
  // below is exact and the copy differs by pure gain.
  std::vector<double> mono24 = Changed(mono, 1, [](double v, std::size_t) { return v * 256; });
  seeds.push_back(
      {"pcm24-gain.pair",
       WithOptions(chunks, Join(testing::FormatWav(pcm24, mono24),
                                testing::FormatWav(pcm24, Changed(mono24, 1, [](double v, std::size_t) {
                                                     return std::round(v / 4);
                                                   }))))});
  // Dividing by a power of two is exact in a 32-bit float for these whole values, so the negated
  // copy is a perfect inversion.
  std::vector<double> floats = Changed(mono, 1, [](double v, std::size_t) { return v / 32768; });
  seeds.push_back(
      {"float-polarity.pair",
       WithOptions(chunks, Join(testing::FormatWav(float32, floats),
                                testing::FormatWav(
                                    float32, Changed(floats, 1, [](double v, std::size_t) { return -v; }))))});
  return seeds;
}

}  // namespace velmaris::fuzz
