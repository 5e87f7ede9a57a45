#include "Seeds.h"

#include "FuzzHarness.h"
#include "WavWriter.h"

namespace velmaris::fuzz {

namespace {

using testing::WavBuilder;

std::vector<std::int16_t> Ramp(std::size_t frames, int start) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < 2 * frames; ++i) samples.push_back(static_cast<std::int16_t>(static_cast<std::size_t>(start) + 37 * i));
  return samples;
}

std::vector<std::uint8_t> WithHeader(void (*edit)(WaveHeader&), std::size_t frames) {
  WavBuilder builder;
  builder.Samples(Ramp(frames, 1));
  edit(builder.EditHeader());
  return builder.Bytes();
}

}  // namespace

std::vector<Seed> SeedInputs() {
  const auto plain = WavBuilder().Samples(Ramp(8, 1)).Bytes();
  std::vector<Seed> seeds;
  seeds.push_back({"identical", Join(plain, plain)});
  seeds.push_back({"leading-zeros", Join(plain, WavBuilder().ZeroFrames(3).Samples(Ramp(8, 1)).ZeroFrames(2).Bytes())});
  seeds.push_back({"blocks", Join(WavBuilder().Samples(Ramp(1100, 5)).Bytes(),
                                  WavBuilder().Samples(Ramp(1100, 5)).Frames({{0, 9}}).Bytes())});
  seeds.push_back({"mono", Join(plain, WithHeader([](WaveHeader& h) { h.ChannelCount = 1; h.BlockAlign = 2; }, 8))});
  seeds.push_back({"eight-bit", Join(WithHeader([](WaveHeader& h) { h.SampleBits = 8; }, 4),
                                     WithHeader([](WaveHeader& h) { h.SampleBits = 8; }, 4))});
  seeds.push_back({"huge-sizes", Join(WithHeader([](WaveHeader& h) { h.DataSize = 0x7FFFFFFF; h.RiffSize = -1; }, 8),
                                      WithHeader([](WaveHeader& h) { h.DataSize = -1; h.RiffSize = 0; }, 8))});
  seeds.push_back({"odd-format", Join(WithHeader([](WaveHeader& h) { h.FmtSize = 18; h.FormatTag = -2; h.RiffId[0] = 'r'; }, 8),
                                      WithHeader([](WaveHeader& h) { h.SampleBits = 1; h.SamplesPerSec = 0; }, 8))});
  seeds.push_back({"short-files", Join({'R', 'I', 'F', 'F'}, std::vector<std::uint8_t>(plain.begin(), plain.begin() + 43))});
  seeds.push_back({"empty", Join({}, plain)});
  return seeds;
}

}  // namespace velmaris::fuzz
