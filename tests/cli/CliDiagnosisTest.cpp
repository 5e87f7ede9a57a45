#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "diagnosis/FindingUnits.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;

// Interleaved sample values: integers in steps of the sample, float as numbers.
using Values = std::vector<double>;

SampleFormat Format(SampleType type, int bits, int channels) { return MakeFormat(type, bits, channels); }

const SampleFormat kStereo16 = Format(SampleType::Int, 16, 2);
const SampleFormat kStereo24 = Format(SampleType::Int, 24, 2);
const SampleFormat kSix16 = Format(SampleType::Int, 16, 6);
const SampleFormat kMono8 = Format(SampleType::UInt8, 8, 1);
const SampleFormat kMono16 = Format(SampleType::Int, 16, 1);
const SampleFormat kFloat32 = Format(SampleType::Float, 32, 2);
const SampleFormat kFloat64 = Format(SampleType::Float, 64, 2);

std::size_t Channels(const SampleFormat& f) { return static_cast<std::size_t>(f.channels); }

class Random {
 public:
  explicit Random(std::uint64_t seed) : x_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next() {
    x_ ^= x_ << 13, x_ ^= x_ >> 7, x_ ^= x_ << 17;
    return x_;
  }
  // Uniform in [-limit, limit].
  std::int64_t Within(std::int64_t limit) {
    return static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(2 * limit + 1)) - limit;
  }

 private:
  std::uint64_t x_;
};

// Noise that is never silent and never at the extremes of the container: at least 2 steps from
// silence, so that halving or negating a sample never gives the sample back.
Values Noise(const SampleFormat& f, std::size_t frames, std::uint64_t seed) {
  Random random(seed);
  const std::int64_t limit =
      f.type == SampleType::Float ? 1 << 20 : (std::int64_t{9} << (f.containerBits - 1)) / 10;
  Values values(frames * Channels(f));
  for (double& v : values) {
    std::int64_t step = random.Within(limit);
    if (std::llabs(step) < 2) step = step < 0 ? -2 : 2;
    v = f.type == SampleType::Float ? static_cast<double>(step) / (1 << 21) : static_cast<double>(step);
  }
  return values;
}

// A quiet lead-in that is not silent: the first non-zero frames do not line such a copy up.
Values Hiss(const SampleFormat& f, std::size_t frames, std::uint64_t seed) {
  Random random(seed);
  Values values(frames * Channels(f));
  for (double& v : values) v = static_cast<double>(random.Within(40) | 1);
  return values;
}

Values Join(Values a, const Values& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Values Map(const Values& values, const std::function<double(double, std::size_t)>& change, std::size_t channels) {
  Values out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = change(values[i], i % channels);
  return out;
}

Values Frames(const Values& values, const SampleFormat& f, std::size_t from, std::size_t to) {
  return {values.begin() + static_cast<std::ptrdiff_t>(from * Channels(f)),
          values.begin() + static_cast<std::ptrdiff_t>(to * Channels(f))};
}

// Half the value, rounded to the nearest step, halves away from zero.
double Half(double v) { return std::round(v / 2); }

// -3 dB as a tool that works in integers gives it: rounded to the nearest step, halves up.
double Minus3dB(double v) { return std::floor(v * std::pow(10.0, -0.15) + 0.5); }

// The same on float samples through 32-bit integers, as sox works, and back to float 64, which
// holds every such integer exactly.
double Minus3dBThroughInt32(double v) {
  const double scale = std::ldexp(1.0, 31);
  return std::floor(std::round(v * scale) * std::pow(10.0, -0.15) + 0.5) / scale;
}

// And back to float 32.
double Minus3dBThroughInt32ToFloat32(double v) {
  return static_cast<double>(static_cast<float>(Minus3dBThroughInt32(v)));
}

// Quiet at first: the master's first 3,000 frames at most 512 steps, the rest as it is.
Values QuietStart(const Values& m) {
  Values quiet = m;
  for (std::size_t i = 0; i < 2 * 3000; ++i) quiet[i] = std::round(m[i] / 64);
  return quiet;
}

double SwapBytes16(double v) {
  const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits << 8 | bits >> 8));
}

struct MadeCopy {
  std::string name;
  SampleFormat format;
  std::size_t frames;  // of the master
  std::function<Values(const Values& master)> copy;
  std::vector<std::string> options;
  // The expected diagnosis, with the figures the pair gives.
  std::function<json(const Values& master, const Values& copy)> expected;
  // The master made from the noise, where it is not the noise itself.
  std::function<Values(const Values& noise)> master = {};
};

// gtest would print the record as its bytes.
void PrintTo(const MadeCopy& made, std::ostream* out) { *out << made.name; }

json Findings(json list) { return list; }

const std::vector<MadeCopy>& Copies() {
  // clang-format off
  static const std::vector<MadeCopy> copies = {
      // Shifted later, by less and by more than the probe of 4096 frames: the first non-zero
      // frames (frame 0 of each) line them up wrongly.
      {"shifted300Later", kStereo16, 20000,
       [](const Values& m) { return Join(Hiss(kStereo16, 300, 5), m); }, {},
       [](const Values&, const Values&) { return Findings({{{"kind", "offset"}, {"share", 1.0}, {"offset_frames", 300}, {"extra_start_frames", 300}}}); }},
      {"shifted6000Later", kStereo16, 20000,
       [](const Values& m) { return Join(Hiss(kStereo16, 6000, 6), m); }, {},
       [](const Values&, const Values&) { return Findings({{{"kind", "offset"}, {"share", 1.0}, {"offset_frames", 6000}, {"extra_start_frames", 6000}}}); }},
      // Shifted earlier: the copy lacks the first 150 frames, which the offset explains too.
      {"shifted150Earlier", kStereo16, 20000,
       [](const Values& m) { return Frames(m, kStereo16, 150, 20000); }, {},
       [](const Values&, const Values&) {
         return Findings({{{"kind", "offset"}, {"share", 1.0}, {"offset_frames", -150}, {"missing_start_frames", 150}}});
       }},
      // One stray LSB in a silent lead-in: the first non-zero frames lock onto it.
      {"strayLsbInLeadIn", kStereo16, 20000,
       [](const Values& m) {
         Values lead(2 * 2000, 0);
         lead[2 * 700 + 1] = 1;
         return Join(lead, m);
       },
       {},
       [](const Values&, const Values&) { return Findings({{{"kind", "offset"}, {"share", 1.0}, {"offset_frames", 2000}, {"extra_start_frames", 2000}}}); }},
      // Aligned by the search, the stray LSB is the only sample that makes the pair different:
      // one step against silence.
      {"strayLsbInLeadInSearched", kStereo16, 20000,
       [](const Values& m) {
         Values lead(2 * 2000, 0);
         lead[2 * 700 + 1] = 1;
         return Join(lead, m);
       },
       {"--align", "search"},
       [](const Values&, const Values&) { return Findings({{{"kind", "lsb_only"}, {"share", 1.0}}}); }},
      {"inverted", kStereo16, 20000, [](const Values& m) { return Map(m, [](double v, std::size_t) { return -v; }, 2); },
       {},
       [](const Values&, const Values&) {
         return Findings({{{"kind", "polarity_inverted"}, {"share", 1.0}, {"channels", {1, 2}}}});
       }},
      {"rightInverted", kStereo16, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t ch) { return ch == 1 ? -v : v; }, 2); }, {},
       [](const Values&, const Values&) {
         return Findings({{{"kind", "polarity_inverted"}, {"share", 1.0}, {"channels", {2}}}});
       }},
      {"swapped", kStereo16, 20000,
       [](const Values& m) {
         Values c = m;
         for (std::size_t i = 0; i + 1 < c.size(); i += 2) std::swap(c[i], c[i + 1]);
         return c;
       },
       {},
       [](const Values&, const Values&) {
         return Findings({{{"kind", "channels_swapped"}, {"share", 1.0}, {"channels", {1, 2}}}});
       }},
      {"minus6dB", kStereo16, 20000, [](const Values& m) { return Map(m, [](double v, std::size_t) { return Half(v); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -6.02}}}); }},
      // One sample in 50 a step off the halved value, as a tool that rounds twice leaves it.
      {"minus6dBSomeStepsOff", kStereo16, 20000,
       [](const Values& m) {
         Values c = Map(m, [](double v, std::size_t) { return Half(v); }, 2);
         for (std::size_t i = 0; i < c.size(); i += 50) c[i] += 1;
         return c;
       },
       {},
       [](const Values& m, const Values& c) {
         std::int64_t base = 0, stepAlone = 0, gainAlone = 0;
         for (std::size_t i = 0; i < m.size(); ++i) {
           if (m[i] == c[i]) continue;
           ++base;
           stepAlone += std::fabs(c[i] - m[i]) <= 1;
           gainAlone += std::fabs(c[i] - m[i] / 2) <= 0.5;
         }
         const auto share = [base](std::int64_t without) {
           return static_cast<double>(base - without) / static_cast<double>(base);
         };
         return Findings({{{"kind", "gain"}, {"share", share(stepAlone)}, {"gain_db", -6.02}},
                          {{"kind", "lsb_only"}, {"share", share(gainAlone)}}});
       }},
      {"dither", kStereo16, 20000,
       [](const Values& m) {
         Random random(9);
         return Map(m, [&](double v, std::size_t) { return v + static_cast<double>(random.Within(1)); }, 2);
       },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "lsb_only"}, {"share", 1.0}}}); }},
      {"byteSwapped", kStereo16, 20000, [](const Values& m) { return Map(m, [](double v, std::size_t) { return SwapBytes16(v); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "byte_swapped"}, {"share", 1.0}}}); }},
      {"low8BitsCleared", kStereo24, 20000,
       [](const Values& m) {
         return Map(m, [](double v, std::size_t) { return std::floor(v / 256) * 256; }, 2);
       },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "bits_reduced"}, {"share", 1.0}, {"bits", 16}}}); }},
      {"low8BitsRounded", kStereo24, 20000,
       [](const Values& m) {
         return Map(m, [](double v, std::size_t) { return std::round(v / 256) * 256; }, 2);
       },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "bits_reduced"}, {"share", 1.0}, {"bits", 16}}}); }},
      {"dcPlus3", kStereo16, 20000, [](const Values& m) { return Map(m, [](double v, std::size_t) { return v + 3; }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "dc_offset"}, {"share", 1.0}, {"value", 3}}}); }},
      // A level and a constant together: each biases the other's estimate made alone.
      {"minus6dBAndDcPlus300", kStereo16, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return Half(v) + 300; }, 2); }, {},
       [](const Values&, const Values&) {
         return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -6.02}},
                          {{"kind", "dc_offset"}, {"share", 1.0}, {"value", 300}}});
       }},
      {"float64Minus3dBAndDcThroughInt32", kFloat64, 480,
       [](const Values& m) {
         const double step = std::ldexp(1.0, -31);
         return Map(m, [step](double v, std::size_t) { return Minus3dBThroughInt32(v) + std::round(0.01 / step) * step; }, 2);
       },
       {},
       [](const Values&, const Values&) {
         return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -3.0}},
                          {{"kind", "dc_offset"}, {"share", 1.0}, {"value", 0.01}}});
       },
       // The master's first frame silent: the constant gives the copy's sound, so the first frames
       // with sound pair the files a frame out of step, and the frames paired one for one meet
       // the master's end against the copy's last frame.
       [](const Values& noise) {
         Values m = noise;
         m[0] = m[1] = 0;
         return m;
       }},
      // Six channels take the general counting path, without the stereo kernel.
      {"dcPlus3SixChannels", kSix16, 20000, [](const Values& m) { return Map(m, [](double v, std::size_t) { return v + 3; }, 6); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "dc_offset"}, {"share", 1.0}, {"value", 3}}}); }},
      {"truncated", kStereo16, 20000, [](const Values& m) { return Frames(m, kStereo16, 0, 18500); }, {},
       [](const Values&, const Values&) {
         return Findings({{{"kind", "truncated"}, {"share", 1.0}, {"missing_frames", 1500}}});
       }},
      // 1,000 frames late and 6.02 dB down: the exact search cannot see it, the correlation can.
      {"offset1000AndMinus6dB", kStereo16, 20000,
       [](const Values& m) {
         return Join(Hiss(kStereo16, 1000, 7), Map(m, [](double v, std::size_t) { return Half(v); }, 2));
       },
       {},
       [](const Values& m, const Values& c) {
         // Without the offset, the gain alone explains the samples it meets by chance.
         std::int64_t base = 0, gainAlone = 0;
         for (std::size_t i = 0; i < m.size(); ++i) {
           if (m[i] == c[i]) continue;
           ++base;
           gainAlone += c[i] == Half(m[i]);
         }
         base += 2 * 1000;  // the copy's overhang
         const double offsetShare = static_cast<double>(base - gainAlone) / static_cast<double>(base);
         return Findings({{{"kind", "offset"}, {"share", offsetShare}, {"offset_frames", 1000}, {"extra_start_frames", 1000}},
                          {{"kind", "gain"}, {"share", 1.0}, {"gain_db", -6.02}}});
       }},
      // Every sample 328 steps up, the master's silent lead-in too: the first non-zero frames
      // pair the files out of step, and the frames paired one for one are no offset.
      {"dcAcrossSilentLeadIn", kStereo16, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return v + 328; }, 2); }, {},
       [](const Values&, const Values&) { return Findings({{{"kind", "dc_offset"}, {"share", 1.0}, {"value", 328}}}); },
       [](const Values& noise) { return Join(Values(2 * 2000, 0), noise); }},
      // Halved, with halves rounded up: the master's first frame, -1, turns into silence, so the
      // first non-zero frames pair the files a frame out of step, and the search finds nothing.
      {"halvedLeadInTurnsSilent", kMono16, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return std::floor(v / 2 + 0.5); }, 1); }, {},
       [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -6.02}}}); },
       [](const Values& noise) {
         // Loud at first, then only a few steps: where a correlation looks, halving leaves
         // little of the master's shape.
         Values quiet = noise;
         for (std::size_t i = 3000; i < quiet.size(); ++i) quiet[i] = quiet[i] > 0 ? 3 : -3;
         return Join(Values(1, -1), quiet);
       }},
      // -3 dB on a master whose first 4,096 differing samples are quiet: the gain they allow is
      // too wide for the loud rest, which decides it.
      {"minus3dBQuietStart", kStereo16, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return Minus3dB(v); }, 2); }, {},
       [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -3.0}}}); },
       QuietStart},
      // A float copy worked out in 32-bit integers: quiet samples far more than a unit in the
      // last place off the exact product.
      {"floatMinus3dBThroughInt32", kFloat32, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return Minus3dBThroughInt32ToFloat32(v); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -3.0}}}); }},
      // Float 64 of 480 frames, as a product rounded once and as sox makes it through 32-bit
      // integers: each sample a step or so of those integers off the product, far more than a
      // unit in the last place of a float 64.
      {"float64Minus3dBShort", kFloat64, 480,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return v * std::pow(10.0, -0.15); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -3.0}}}); }},
      {"float64Minus3dBThroughInt32Short", kFloat64, 480,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return Minus3dBThroughInt32(v); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -3.0}}}); }},
      {"float64Minus3dBThroughInt32", kFloat64, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return Minus3dBThroughInt32(v); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -3.0}}}); }},
      // A short float 64 pair with a few samples changed at random, some by only a few of those
      // steps: no gain, nor any other change.
      {"float64ShortRandomDamage", kFloat64, 480,
       [](const Values& m) {
         Random random(77);
         Values c = m;
         for (std::size_t i = 0; i < c.size(); i += 97) c[i] = static_cast<double>(random.Within(1 << 20)) / (1 << 21);
         for (std::size_t i = 40; i < c.size(); i += 191) c[i] += static_cast<double>(random.Within(3) | 1) * std::ldexp(1.0, -31);
         return c;
       },
       {}, [](const Values&, const Values&) { return json::array(); }},
      // The copy ends 1,000 frames early, where the master holds only one-step hiss: the
      // missing end explains it, not noise of one step.
      {"truncatedInHiss", kStereo16, 20000,
       [](const Values& m) { return Frames(m, kStereo16, 0, 20000); }, {},
       [](const Values&, const Values&) { return Findings({{{"kind", "truncated"}, {"share", 1.0}, {"missing_frames", 1000}}}); },
       [](const Values& noise) {
         Values hiss(2 * 1000, 0);
         for (std::size_t i = 0; i < hiss.size(); i += 3) hiss[i] = i % 2 == 0 ? 1 : -1;
         return Join(noise, hiss);
       }},
      // One sample in a hundred replaced by noise of its own: no systematic change.
      {"randomDamage", kStereo16, 20000,
       [](const Values& m) {
         Random random(1234);
         Values c = m;
         for (double& v : c) {
           if (random.Next() % 100 == 0) v = static_cast<double>(random.Within(30000));
         }
         return c;
       },
       {}, [](const Values&, const Values&) { return json::array(); }},
      // 1,000 frames late, looked for within 10 ms (441 frames) only.
      {"noMatchWithinS", kStereo16, 20000, [](const Values& m) { return Join(Hiss(kStereo16, 1000, 8), m); },
       {"--search-seconds", "0.01"}, [](const Values&, const Values&) { return json::array(); }},
      {"noMatchWithinSSearched", kStereo16, 20000, [](const Values& m) { return Join(Hiss(kStereo16, 1000, 8), m); },
       {"--align", "search", "--search-seconds", "0.01"}, [](const Values&, const Values&) { return json::array(); }},
      {"floatMinus6dB", kFloat32, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return static_cast<double>(static_cast<float>(v * 0.5)); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "gain"}, {"share", 1.0}, {"gain_db", -6.02}}}); }},
      {"floatDc", kFloat32, 20000,
       [](const Values& m) { return Map(m, [](double v, std::size_t) { return static_cast<double>(static_cast<float>(v + 0.01)); }, 2); },
       {}, [](const Values&, const Values&) { return Findings({{{"kind", "dc_offset"}, {"share", 1.0}, {"value", 0.01}}}); }},
      // A step of one unit in the last place is no "one step" in float: nothing explains it.
      {"floatNextValue", kFloat32, 20000,
       [](const Values& m) {
         return Map(m, [](double v, std::size_t) { return static_cast<double>(std::nextafter(static_cast<float>(v), 2.0f)); }, 2);
       },
       {}, [](const Values&, const Values&) { return json::array(); }},
      {"unsigned8Inverted", kMono8, 20000, [](const Values& m) { return Map(m, [](double v, std::size_t) { return -v; }, 1); },
       {}, [](const Values&, const Values&) {
         return Findings({{{"kind", "polarity_inverted"}, {"share", 1.0}, {"channels", {1}}}});
       }},
  };
  // clang-format on
  return copies;
}

// The findings as expected, the shares to the six decimals JSON gives.
void ExpectFindings(const json& actual, const json& expected) {
  ASSERT_TRUE(actual.is_array()) << actual.dump();
  ASSERT_EQ(actual.size(), expected.size()) << actual.dump() << "\nexpected " << expected.dump();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    json a = actual[i], e = expected[i];
    EXPECT_NEAR(a.at("share").get<double>(), e.at("share").get<double>(), 1.5e-6) << a.dump();
    a.erase("share");
    e.erase("share");
    if (e.contains("value") && e["value"].is_number_float()) {
      EXPECT_NEAR(a.at("value").get<double>(), e["value"].get<double>(), 1e-12) << a.dump();
      a.erase("value");
      e.erase("value");
    }
    EXPECT_EQ(a, e);
  }
}

class CliDiagnosis : public ::testing::TestWithParam<MadeCopy> {};

TEST_P(CliDiagnosis, FindsWhatTheCopyWasMadeWith) {
  const MadeCopy& made = GetParam();
  TempDir dir;
  const Values noise = Noise(made.format, made.frames, 42);
  const Values master = made.master ? made.master(noise) : noise;
  const Values copy = made.copy(master);
  WriteBytes(dir.File("m.wav"), FormatWav(made.format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(made.format, copy));
  std::vector<std::string> args = made.options;
  args.insert(args.end(), {"-q", "--json", dir.File("m.wav"), dir.File("c.wav")});
  const CliRun run = RunCli(args);
  // A diagnosis never makes a pair anything but different.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j.at("verdict"), "different");
  ExpectFindings(j.at("diagnosis"), made.expected(master, copy));

  std::vector<std::string> plain = made.options;
  plain.insert(plain.end(), {"-q", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(RunCli(plain).status, 1);
}

INSTANTIATE_TEST_SUITE_P(MadeCopies, CliDiagnosis, ::testing::ValuesIn(Copies()),
                         [](const ::testing::TestParamInfo<MadeCopy>& param) { return param.param.name; });

// One copy for each kind of finding, each made as a tool makes it, with what --explain and JSON
// say of it to the byte. Every unit of the list needs one here, and every kind here a unit.
struct PlantedKind {
  std::string kind;
  SampleFormat format;
  std::function<Values(const Values& master)> copy;
  std::string sentence;  // after "Diagnosis: ", before the share
  std::string json;      // the finding as --jsonl writes it
};

void PrintTo(const PlantedKind& planted, std::ostream* out) { *out << planted.kind; }

const std::vector<PlantedKind>& PlantedKinds() {
  // clang-format off
  static const std::vector<PlantedKind> kinds = {
      {"offset", kStereo16, [](const Values& m) { return Join(Hiss(kStereo16, 300, 5), m); },
       "the copy matches the master 300 frames later (offset +300 frames)",
       R"({"kind":"offset","share":1.0,"offset_frames":300,"extra_start_frames":300})"},
      {"channels_swapped", kStereo16,
       [](const Values& m) {
         Values c = m;
         for (std::size_t i = 0; i + 1 < c.size(); i += 2) std::swap(c[i], c[i + 1]);
         return c;
       },
       "channels 1 and 2 are swapped", R"({"kind":"channels_swapped","share":1.0,"channels":[1,2]})"},
      {"polarity_inverted", kStereo16, [](const Values& m) { return Map(m, [](double v, std::size_t) { return -v; }, 2); },
       "the polarity of channels 1 and 2 is inverted", R"({"kind":"polarity_inverted","share":1.0,"channels":[1,2]})"},
      {"gain", kStereo16, [](const Values& m) { return Map(m, [](double v, std::size_t) { return Half(v); }, 2); },
       "the level differs by -6.02 dB", R"({"kind":"gain","share":1.0,"gain_db":-6.02})"},
      {"dc_offset", kStereo16, [](const Values& m) { return Map(m, [](double v, std::size_t) { return v + 3; }, 2); },
       "a constant of +3 is added to every sample", R"({"kind":"dc_offset","share":1.0,"value":3})"},
      {"bits_reduced", kStereo24, [](const Values& m) { return Map(m, [](double v, std::size_t) { return std::floor(v / 256) * 256; }, 2); },
       "only 16 of the 24 bits remain, the low bits cleared or rounded", R"({"kind":"bits_reduced","share":1.0,"bits":16})"},
      {"byte_swapped", kStereo16, [](const Values& m) { return Map(m, [](double v, std::size_t) { return SwapBytes16(v); }, 2); },
       "the bytes of each sample are reversed", R"({"kind":"byte_swapped","share":1.0})"},
      {"lsb_only", kStereo16,
       [](const Values& m) {
         Random random(9);
         return Map(m, [&](double v, std::size_t) { return v + static_cast<double>(random.Within(1)); }, 2);
       },
       "every remaining difference is at most one step", R"({"kind":"lsb_only","share":1.0})"},
      {"truncated", kStereo16, [](const Values& m) { return Frames(m, kStereo16, 0, 18500); },
       "the copy ends 1500 frames early and is equal up to its end", R"({"kind":"truncated","share":1.0,"missing_frames":1500})"},
  };
  // clang-format on
  return kinds;
}

TEST(CliFindingKinds, EveryUnitOfTheListHasACopyThatPlantsIt) {
  for (const FindingUnit* unit : kFindingUnits) {
    const auto& planted = PlantedKinds();
    EXPECT_TRUE(
        std::any_of(planted.begin(), planted.end(), [unit](const PlantedKind& p) { return p.kind == unit->name; }))
        << "no copy below plants " << unit->name;
  }
}

// A unit left out of the list, or put out of the order of ChangeKind, fails here or below.
TEST(CliFindingKinds, EveryKindPlantedIsAUnitOfTheListInItsPlace) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kFindingUnits.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kFindingUnits[i]->kind), i)
        << kFindingUnits[i]->name << " out of its place";
    EXPECT_NE(kFindingUnits[i]->sentence, nullptr) << kFindingUnits[i]->name;
    names.insert(kFindingUnits[i]->name);
  }
  EXPECT_EQ(names.size(), kFindingUnits.size()) << "two units of one name";
  for (const PlantedKind& planted : PlantedKinds()) {
    EXPECT_EQ(names.count(planted.kind), 1u) << planted.kind << " is planted, but no unit of the list finds it";
  }
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names, in lower case and underscores, that stand between `before` and `after` in `text`
// from `from` to the next `to`.
std::set<std::string> NamesIn(const std::string& text, const std::string& from, const std::string& to,
                              const std::string& before, const std::string& after) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::string part = text.substr(start, text.find(to, start + from.size()) - start);
  std::set<std::string> names;
  for (std::size_t at = part.find(before); at != std::string::npos; at = part.find(before, at + 1)) {
    const std::size_t first = at + before.size();
    std::size_t end = first;
    while (end < part.size() && ((part[end] >= 'a' && part[end] <= 'z') || part[end] == '_')) ++end;
    if (end > first && part.compare(end, after.size(), after) == 0) names.insert(part.substr(first, end - first));
  }
  return names;
}

TEST(CliFindingKinds, TheManualTheJsonPageAndTheSchemaNameTheUnitsOfTheList) {
  std::set<std::string> units;
  for (const FindingUnit* unit : kFindingUnits) units.insert(unit->name);
  const json schema = json::parse(FileText(VELMARIS_JSON_SCHEMA));
  const json& kinds = schema.at("$defs").at("finding").at("properties").at("kind").at("enum");
  EXPECT_EQ(kinds.get<std::set<std::string>>(), units) << "the schema's kinds";
  const std::string docs = VELMARIS_DOCS_DIR;
  EXPECT_EQ(NamesIn(FileText(docs + "/json.md"), "| `kind` | Fields |", "\n## ", "\n| `", "` |"), units)
      << "the kinds of json.md";
  EXPECT_EQ(NamesIn(FileText(docs + "/velmaris-cli.1.rst"), "\nDIAGNOSIS\n", "**How the findings combine.**",
                    "\n``", "``\n   "),
            units)
      << "the findings of the manual";
}

class CliPlantedKind : public ::testing::TestWithParam<PlantedKind> {};

TEST_P(CliPlantedKind, GivesItsSentenceAndItsJson) {
  const PlantedKind& planted = GetParam();
  TempDir dir;
  const Values master = Noise(planted.format, 20000, 42);
  WriteBytes(dir.File("m.wav"), FormatWav(planted.format, master));
  WriteBytes(dir.File("c.wav"), FormatWav(planted.format, planted.copy(master)));
  const CliRun jsonl = RunCli({"--jsonl", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(jsonl.status, 1) << jsonl.err;
  EXPECT_NE(jsonl.out.find(R"("diagnosis":[)" + planted.json + "]"), std::string::npos) << jsonl.out;
  const CliRun plain = RunCli({"-q", dir.File("m.wav"), dir.File("c.wav")});
  const CliRun explained = RunCli({"-q", "--explain", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(explained.out, plain.out + "Diagnosis: " + planted.sentence + " (share 100.00%)\n");
}

INSTANTIATE_TEST_SUITE_P(EachKind, CliPlantedKind, ::testing::ValuesIn(PlantedKinds()),
                         [](const ::testing::TestParamInfo<PlantedKind>& param) { return param.param.kind; });

TEST(CliDiagnosisText, ExplainPrintsTheFindingsAfterTheReportLeavingItAsItWas) {
  TempDir dir;
  const Values master = Noise(kStereo16, 20000, 3);
  WriteBytes(dir.File("m.wav"), FormatWav(kStereo16, master));
  WriteBytes(dir.File("half.wav"),
             FormatWav(kStereo16, Map(
                                      master, [](double v, std::size_t) { return Half(v); }, 2)));
  WriteBytes(dir.File("short.wav"), FormatWav(kStereo16, Frames(master, kStereo16, 0, 19000)));
  WriteBytes(dir.File("right.wav"),
             FormatWav(kStereo16, Map(
                                      master, [](double v, std::size_t ch) { return ch == 1 ? -v : v; }, 2)));
  WriteBytes(dir.File("other.wav"), FormatWav(kStereo16, Noise(kStereo16, 20000, 4)));
  const struct {
    const char* copy;
    std::string lines;
  } cases[] = {
      {"half.wav", "Diagnosis: the level differs by -6.02 dB (share 100.00%)\n"},
      {"short.wav", "Diagnosis: the copy ends 1000 frames early and is equal up to its end (share 100.00%)\n"},
      {"right.wav", "Diagnosis: the polarity of channel 2 is inverted (share 100.00%)\n"},
      {"other.wav", "Diagnosis: no systematic change explains the differences\n"},
  };
  for (const auto& c : cases) {
    const CliRun plain = RunCli({"-q", dir.File("m.wav"), dir.File(c.copy)});
    const CliRun explained = RunCli({"-q", "--explain", dir.File("m.wav"), dir.File(c.copy)});
    EXPECT_EQ(explained.status, plain.status);
    EXPECT_EQ(explained.status, 1);
    EXPECT_EQ(explained.out, plain.out + c.lines) << c.copy;
  }
}

TEST(CliDiagnosisText, APairThatDoesNotDifferHasNoDiagnosis) {
  TempDir dir;
  const Values master = Noise(kStereo16, 5000, 3);
  WriteBytes(dir.File("m.wav"), FormatWav(kStereo16, master));
  WriteBytes(dir.File("same.wav"), FormatWav(kStereo16, master));
  WriteBytes(dir.File("mono.wav"), FormatWav(Format(SampleType::Int, 16, 1), Noise(kStereo16, 5000, 3)));
  const CliRun plain = RunCli({"-q", dir.File("m.wav"), dir.File("same.wav")});
  const CliRun explained = RunCli({"-q", "--explain", dir.File("m.wav"), dir.File("same.wav")});
  EXPECT_EQ(explained.status, 0);
  EXPECT_EQ(explained.out, plain.out);
  EXPECT_EQ(json::parse(RunCli({"--json", dir.File("m.wav"), dir.File("same.wav")}).out).at("diagnosis"), nullptr);
  const CliRun notComparable = RunCli({"--json", dir.File("m.wav"), dir.File("mono.wav")});
  EXPECT_EQ(notComparable.status, 2);
  EXPECT_EQ(json::parse(notComparable.out).at("diagnosis"), nullptr);
}

TEST(CliDiagnosisText, ExplainTakesTwoFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("a"));
  std::filesystem::create_directory(dir.File("b"));
  const CliRun run = RunCli({"--explain", dir.File("a"), dir.File("b")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--explain takes two files"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velmaris::testing
