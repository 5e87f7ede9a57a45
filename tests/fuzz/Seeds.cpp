#include "Seeds.h"

#include "FuzzHarness.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace velmaris::fuzz {

namespace {

using testing::WavBuilder;

std::vector<std::int16_t> Ramp(std::size_t frames, int start) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < 2 * frames; ++i)
    samples.push_back(static_cast<std::int16_t>(static_cast<std::size_t>(start) + 37 * i));
  return samples;
}

std::vector<std::uint8_t> WithHeader(void (*edit)(WaveHeader&), std::size_t frames) {
  WavBuilder builder;
  builder.Samples(Ramp(frames, 1));
  edit(builder.EditHeader());
  return builder.Bytes();
}

using namespace testing::bytes;
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  const std::uint32_t align = channels * bits / 8u;
  return Cat({U16(tag), U16(channels), U32(rate), U32(rate * align), U16(align), U16(bits)});
}
Bytes Extensible(std::uint16_t channels, std::uint16_t bits, std::uint8_t subFormat) {
  const Bytes guidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  return Cat({Fmt(0xFFFE, channels, 48000, bits), U16(22), U16(bits), U32(3), U16(subFormat), guidTail});
}
Bytes Samples(std::size_t count, std::uint8_t start) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(start + 29 * i));
  return out;
}
constexpr std::uint64_t kNone = 0xFFFFFFFF;

}  // namespace

std::vector<Seed> SeedInputs() {
  const auto plain = WavBuilder().Samples(Ramp(8, 1)).Bytes();
  std::vector<Seed> seeds;
  seeds.push_back({"identical", Join(plain, plain)});
  seeds.push_back(
      {"leading-zeros", Join(plain, WavBuilder().ZeroFrames(3).Samples(Ramp(8, 1)).ZeroFrames(2).Bytes())});
  seeds.push_back({"blocks", Join(WavBuilder().Samples(Ramp(1100, 5)).Bytes(),
                                  WavBuilder().Samples(Ramp(1100, 5)).Frames({{0, 9}}).Bytes())});
  seeds.push_back({"mono", Join(plain, WithHeader(
                                           [](WaveHeader& h) {
                                             h.ChannelCount = 1;
                                             h.BlockAlign = 2;
                                           },
                                           8))});
  seeds.push_back({"eight-bit", Join(WithHeader([](WaveHeader& h) { h.SampleBits = 8; }, 4),
                                     WithHeader([](WaveHeader& h) { h.SampleBits = 8; }, 4))});
  seeds.push_back({"huge-sizes", Join(WithHeader(
                                          [](WaveHeader& h) {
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
                                            h.FmtSize = 18;
                                            h.FormatTag = -2;
                                            h.RiffId[0] = 'r';
                                          },
                                          8),
                                      WithHeader(
                                          [](WaveHeader& h) {
                                            h.SampleBits = 1;
                                            h.SamplesPerSec = 0;
                                          },
                                          8))});
  seeds.push_back(
      {"short-files", Join({'R', 'I', 'F', 'F'}, std::vector<std::uint8_t>(plain.begin(), plain.begin() + 43))});
  seeds.push_back({"empty", Join({}, plain)});

  // Chunk layouts for the chunk reading.
  const Bytes fmt16 = Cat({T("fmt "), U32(16), Fmt(1, 2, 44100, 16)});
  seeds.push_back({"chunks-list-odd",
                   Join(Cat({T("RIFF"), U32(80), T("WAVE"), fmt16, T("LIST"), U32(3), T("abc"), Le(0, 1),
                             T("data"), U32(32), Samples(32, 3)}),
                        Cat({T("RIFF"), U32(0), T("WAVE"), fmt16, T("note"), U32(3), T("abc"),  // no pad
                             T("data"), U32(32), Samples(32, 3), T("LIST"), U32(4), T("INFO"), T("\x01\x02")}))});
  seeds.push_back(
      {"chunks-rf64",
       Join(Cat({T("RF64"), U32(kNone), T("WAVE"), T("ds64"), U32(40),    U64(166),      U64(48),
                 U64(8),    U32(1),     T("JUNK"), U64(2),    T("fmt "),  U32(40),       Extensible(2, 24, 1),
                 T("JUNK"), U32(kNone), U16(0),    T("data"), U32(kNone), Samples(48, 7)}),
            Cat({T("BW64"), U32(kNone), T("WAVE"), T("ds64"), U32(28), U64(kNone * 3), U64(kNone * 2), U64(0),
                 U32(0), T("fmt "), U32(40), Extensible(2, 24, 1), T("data"), U32(kNone), Samples(48, 7)}))});
  seeds.push_back({"chunks-placeholders",
                   Join(Cat({T("RIFF"), U32(kNone), T("WAVE"), fmt16, T("data"), U32(kNone), Samples(40, 1)}),
                        Cat({T("RIFF"), U32(76), T("WAVE"), T("data"), U32(0), fmt16, T("fact"), U32(4), U32(0),
                             T("data"), U32(20), Samples(20, 1)}))});
  seeds.push_back(
      {"chunks-float-8bit", Join(Cat({T("RIFF"), U32(104), T("WAVE"), T("fmt "), U32(40), Extensible(2, 32, 3),
                                      T("fact"), U32(4), U32(4), T("data"), U32(32), Samples(32, 0)}),
                                 Cat({T("RIFF"), U32(41), T("WAVE"), T("fmt "), U32(16), Fmt(1, 1, 8000, 8),
                                      T("data"), U32(5), Samples(5, 0x80)}))});
  return seeds;
}

}  // namespace velmaris::fuzz
