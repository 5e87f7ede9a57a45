/*
 * Builds small stereo masters and changed copies in memory and checks what EstimateChanges guesses
 * from them. Master makes a repeatable signal, Frames applies a change function to it sample by
 * sample and flags where the copy differs, and the estimator gets those frames with a format and
 * the set of kinds it may guess. The result is judged on two sides: the exact set of candidate
 * kinds, and the parameter measured for each. The allowed set comes from ChangeModel, less the
 * kinds that move or cut frames where a test rules them out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "diagnosis/ChangeEstimate.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

const SampleFormat kStereo16 = testing::MakeFormat(SampleType::Int, 16, 2);
const SampleFormat kStereoFloat = testing::MakeFormat(SampleType::Float, 32, 2);

constexpr ChangeSet kSwap = Bit(ChangeKind::ChannelsSwapped);
constexpr ChangeSet kPolarity = Bit(ChangeKind::PolarityInverted);
constexpr ChangeSet kGain = Bit(ChangeKind::Gain);
constexpr ChangeSet kDc = Bit(ChangeKind::DcOffset);
constexpr ChangeSet kBits = Bit(ChangeKind::BitsReduced);
constexpr ChangeSet kBytes = Bit(ChangeKind::ByteSwapped);
constexpr ChangeSet kLsb = Bit(ChangeKind::LsbOnly);

// 1,000 stereo frames of varied values well inside 16 bits, the two channels unlike each other.
std::vector<double> Master() {
  std::vector<double> values;
  std::uint32_t state = 99;
  for (int f = 0; f < 1000; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      // The fixed seed and the wrapping unsigned arithmetic give the same values on every run. The
      // shift keeps the top 14 bits, 0 to 16383, so channel 1 spans -8192 to 8191 and channel 2
      // seven tenths of that.
      state = state * 1664525u + 1013904223u;
      values.push_back(static_cast<double>(static_cast<int>(state >> 18) - 8192) * (ch == 0 ? 1 : 0.7));
    }
  }
  return values;
}

// The copy made from the master frame by frame: `change(master, frame, channel)`.
using Change = std::function<double(const std::vector<double>&, std::size_t, std::size_t)>;

EstimateFrames Frames(const std::vector<double>& master, const Change& change) {
  EstimateFrames frames;
  frames.channels = 2;
  frames.master = master;
  for (std::size_t f = 0; f < master.size() / 2; ++f) {
    for (std::size_t ch = 0; ch < 2; ++ch) {
      // The change is called exactly once per sample, in file order, so a change that carries its
      // own state, like the generator of the unrelated copy, gives a repeatable sequence.
      frames.copy.push_back(change(master, f, ch));
      // The flag is set by exact comparison, so a sample that the change leaves as it was, such as
      // one of the channel that is not inverted, counts as equal.
      frames.differs.push_back(frames.copy.back() != master[2 * f + ch] ? 1 : 0);
    }
  }
  return frames;
}

double ByteSwapped16(double value) {
  // Going through the signed 16-bit type first keeps the bit pattern of negative values: -2 is
  // 0xFFFE, reversed 0xFEFF, which reads back as -257. The value must lie within 16 bits, and a
  // fraction is dropped.
  const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((bits >> 8) | (bits << 8)));
}

// Each change made alone, and two made together, is among the candidates with its parameter;
// no change that was not made is guessed. The one-step tolerance is always a candidate.
TEST(ChangeEstimate, GuessesEachChangeAndItsParameter) {
  const std::vector<double> master = Master();
  const auto value = [](const std::vector<double>& m, std::size_t f, std::size_t ch) { return m[2 * f + ch]; };
  const struct {
    const char* what;
    Change change;
    ChangeSet kinds;
    // Looks only at the parameters its own case sets; the kinds are compared for all cases in the
    // loop below.
    std::function<void(const ChangeParams&)> check;
  } cases[] = {
      {"channel 2 inverted",
       [&](auto& m, auto f, auto ch) { return ch == 1 ? -value(m, f, ch) : value(m, f, ch); }, kPolarity,
       [](const ChangeParams& p) {
         EXPECT_EQ(p.inverted, (std::vector<bool>{false, true}));
       }},
      {"channels swapped", [&](auto& m, auto f, auto ch) { return value(m, f, 1 - ch); }, kSwap,
       [](const ChangeParams& p) {
         EXPECT_EQ(p.swapped, (std::array<int, 2>{0, 1}));
       }},
      {"half the level, rounded", [&](auto& m, auto f, auto ch) { return std::round(0.5 * value(m, f, ch)); },
       kGain, [](const ChangeParams& p) { EXPECT_DOUBLE_EQ(p.gain, 0.5); }},
      {"a constant of -300", [&](auto& m, auto f, auto ch) { return value(m, f, ch) - 300; }, kDc,
       [](const ChangeParams& p) { EXPECT_DOUBLE_EQ(p.dc, -300); }},
      {"the low 4 bits cleared", [&](auto& m, auto f, auto ch) { return std::floor(value(m, f, ch) / 16) * 16; },
       kBits, [](const ChangeParams& p) { EXPECT_EQ(p.clearedBits, 4); }},
      {"bytes reversed", [&](auto& m, auto f, auto ch) { return ByteSwapped16(value(m, f, ch)); }, kBytes,
       [](const ChangeParams&) {}},
      {"half the level, rounded, and channel 1 inverted",
       [&](auto& m, auto f, auto ch) { return std::round(0.5 * (ch == 0 ? -1 : 1) * value(m, f, ch)); },
       kGain | kPolarity,
       [](const ChangeParams& p) {
         EXPECT_DOUBLE_EQ(p.gain, 0.5);
         EXPECT_EQ(p.inverted, (std::vector<bool>{true, false}));
       }},
      {"half the level, rounded, and a constant of 300",
       [&](auto& m, auto f, auto ch) { return std::round(0.5 * value(m, f, ch)) + 300; }, kGain | kDc,
       [](const ChangeParams& p) {
         EXPECT_DOUBLE_EQ(p.gain, 0.5);
         EXPECT_DOUBLE_EQ(p.dc, 300);
       }},
      {"both channels inverted and swapped", [&](auto& m, auto f, auto ch) { return -value(m, f, 1 - ch); },
       kSwap | kPolarity,
       [](const ChangeParams& p) {
         EXPECT_EQ(p.inverted, (std::vector<bool>{true, true}));
       }},
  };
  // Each copy keeps its frames at the master's positions and has as many of them, so the kinds for
  // moved and cut frames are left out.
  const ChangeSet applicable =
      ChangeModel(kStereo16, {}).Applicable() & ~(Bit(ChangeKind::Offset) | Bit(ChangeKind::Truncated));
  for (const auto& c : cases) {
    const Candidates found = EstimateChanges(Frames(master, c.change), kStereo16, applicable);
    // Equality makes a surplus guess fail just as a missing one does.
    EXPECT_EQ(found.kinds, c.kinds | kLsb) << c.what;
    c.check(found.params);
  }
}

// A copy unrelated to its master: no change of the channels, the bytes or the bits, which need
// the copy to follow the master. (A level may be guessed from chance ratios; the count decides.)
TEST(ChangeEstimate, NoChannelByteOrBitChangeForAnUnrelatedCopy) {
  const std::vector<double> master = Master();
  std::uint32_t state = 7;
  const Candidates found =
      EstimateChanges(Frames(master,
                             [&](auto&, auto, auto) {
                               // The arguments are ignored and the generator starts from another
                               // seed than the master's, so no sample depends on its counterpart.
                               state = state * 1664525u + 1013904223u;
                               return static_cast<double>(static_cast<int>(state >> 18) - 8192);
                             }),
                      kStereo16, ChangeModel(kStereo16, {}).Applicable() & ~Bit(ChangeKind::Offset));
  EXPECT_EQ(found.kinds & (kSwap | kPolarity | kBytes | kBits), 0u);
  EXPECT_TRUE(found.kinds & kLsb);
}

// Float samples have no bits or byte order to guess; a gain is found as the factor set.
TEST(ChangeEstimate, AFloatCopysGainIsFoundAsItsFactorAlone) {
  std::vector<double> master = Master();
  // Brings the values to within a quarter of full scale, since 8192 / 32768 is 0.25.
  for (double& v : master) v /= 32768;
  const Candidates found = EstimateChanges(
      Frames(master, [](const std::vector<double>& m, std::size_t f,
                        std::size_t ch) { return static_cast<double>(static_cast<float>(m[2 * f + ch] * 0.8)); }),
      kStereoFloat, ChangeModel(kStereoFloat, {}).Applicable() & ~Bit(ChangeKind::Offset));
  // The one-step tolerance is absent here, unlike in the 16-bit cases, because a float format has
  // no integer step.
  EXPECT_EQ(found.kinds, kGain);
  // Each product was narrowed to a 32-bit float, so the ratios scatter around 0.8 by that rounding
  // and the factor is compared with a margin.
  EXPECT_NEAR(found.params.gain, 0.8, 1e-6);
}

}  // namespace
}  // namespace velmaris
