/*
 * Checks the diagnosis from a single sample up to a whole analysis. ChangeModel decides whether a
 * set of changes explains one master and copy pair; CombinationCount tallies those decisions for
 * the combinations of the kinds it is given; ChooseFindings picks a combination from the tallies;
 * DiagnosisWatcher delivers the outcome during AnalyseFiles. The model is the reference: the
 * counting loop is compared with it sample by sample, and the direct 16-bit stereo kernel is
 * compared with the general counting path. Batches must be counted before the totals are read, and
 * tallies add up over successive calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "compare/CompareKernel.h"
#include "diagnosis/CombinationCount.h"
#include "diagnosis/DiagnosisWatcher.h"
#include "run/modAnalysis.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::FakeHost;
using testing::TempDir;

SampleFormat Format(SampleType type, int bits, int channels) { return testing::MakeFormat(type, bits, channels); }

const SampleFormat kStereo16 = Format(SampleType::Int, 16, 2);

constexpr ChangeSet kPolarity = Bit(ChangeKind::PolarityInverted);
constexpr ChangeSet kGain = Bit(ChangeKind::Gain);
constexpr ChangeSet kDc = Bit(ChangeKind::DcOffset);
constexpr ChangeSet kBits = Bit(ChangeKind::BitsReduced);
constexpr ChangeSet kBytes = Bit(ChangeKind::ByteSwapped);
constexpr ChangeSet kLsb = Bit(ChangeKind::LsbOnly);
constexpr ChangeSet kTruncated = Bit(ChangeKind::Truncated);

ChangeParams Params(double gain, double dc, int clearedBits) {
  ChangeParams p;
  // Channel 1 is the inverted one in every case, but this matters only where the set under test
  // contains the polarity kind.
  p.inverted = {true, false};
  p.gain = gain;
  p.dc = dc;
  p.clearedBits = clearedBits;
  return p;
}

// Changes apply in a fixed order, then clip to the format: with polarity and a constant of 3, 10
// becomes -10 and then -7, whereas the other order would give -13. Half of 301 is 150.5, so both
// 150 and 151 pass, and 149 needs the one-step tolerance. With 8 bits cleared, 1000 may become
// 1024, but 8388600 cannot round up to 8388608, which is past the 24-bit maximum, so 8388352 is
// the multiple to expect.
TEST(ChangeModel, EachChangeExplainsTheSamplesItMakesAndNoOthers) {
  const struct {
    const char* what;
    SampleFormat format;
    ChangeParams params;
    ChangeSet set;
    // Master value, copy value and, where given, a flag that the copy has no such sample; the copy
    // value beside a set flag is just a filler.
    PairValues pair;
    // Counted from 0, so 0 is the channel that Params inverts.
    std::size_t channel;
    bool explains;
  } cases[] = {
      {"negated", kStereo16, Params(1, 0, 0), kPolarity, {1200, -1200}, 0, true},
      {"only the inverted channel", kStereo16, Params(1, 0, 0), kPolarity, {1200, -1200}, 1, false},
      {"the lowest negates to the highest", kStereo16, Params(1, 0, 0), kPolarity, {-32768, 32767}, 0, true},
      {"half, rounded up", kStereo16, Params(0.5, 0, 0), kGain, {301, 151}, 0, true},
      {"half, rounded down", kStereo16, Params(0.5, 0, 0), kGain, {301, 150}, 0, true},
      {"half, a step off", kStereo16, Params(0.5, 0, 0), kGain, {301, 149}, 0, false},
      {"half, a step off with one step allowed", kStereo16, Params(0.5, 0, 0), kGain | kLsb, {301, 149}, 0, true},
      {"a gain clips at the top", kStereo16, Params(2, 0, 0), kGain, {20000, 32767}, 0, true},
      {"a constant", kStereo16, Params(1, 3, 0), kDc, {-7, -4}, 0, true},
      {"a constant clips", kStereo16, Params(1, 3, 0), kDc, {32766, 32767}, 0, true},
      {"polarity before the constant", kStereo16, Params(1, 3, 0), kPolarity | kDc, {10, -7}, 0, true},
      {"one step either way", kStereo16, Params(1, 0, 0), kLsb, {10, 9}, 0, true},
      {"two steps", kStereo16, Params(1, 0, 0), kLsb, {10, 12}, 0, false},
      {"low 8 bits cleared", Format(SampleType::Int, 24, 2), Params(1, 0, 8), kBits, {-1000, -1024}, 0, true},
      {"low 8 bits rounded", Format(SampleType::Int, 24, 2), Params(1, 0, 8), kBits, {1000, 1024}, 0, true},
      {"not a multiple", Format(SampleType::Int, 24, 2), Params(1, 0, 8), kBits, {1000, 1000}, 0, false},
      {"rounding past the top stays at the top multiple",
       Format(SampleType::Int, 24, 2),
       Params(1, 0, 8),
       kBits,
       {8388600, 8388352},
       0,
       true},
      {"bytes reversed", kStereo16, Params(1, 0, 0), kBytes, {0x0102, 0x0201}, 0, true},
      {"bytes reversed, negative", kStereo16, Params(1, 0, 0), kBytes, {-2, -257}, 0, true},
      {"bytes reversed, 24 bits",
       Format(SampleType::Int, 24, 2),
       Params(1, 0, 0),
       kBytes,
       {0x010203, 0x030201},
       0,
       true},
      {"a missing end is explained by truncation",
       kStereo16,
       Params(1, 0, 0),
       kTruncated,
       {500, 0, true},
       0,
       true},
      {"by nothing else", kStereo16, Params(1, 0, 0), kLsb, {500, 0, true}, 0, false},
      {"truncation explains no sample the copy holds",
       kStereo16,
       Params(1, 0, 0),
       kTruncated,
       {500, 499},
       0,
       false},
      {"a float factor within rounding",
       Format(SampleType::Float, 32, 2),
       Params(0.1, 0, 0),
       kGain,
       {0.3, static_cast<double>(0.3f * 0.1f)},
       0,
       true},
      {"a float factor that is off",
       Format(SampleType::Float, 32, 2),
       Params(0.1, 0, 0),
       kGain,
       {0.3, 0.0301},
       0,
       false},
      // Worked out in 32-bit integers: a few of their steps off, far more than a unit in the last
      // place of a float 64, and no more.
      {"a float 64 factor a few steps of 32 bits off",
       Format(SampleType::Float, 64, 2),
       Params(0.5, 0, 0),
       kGain,
       {0.3, 0.15 + std::ldexp(3.0, -31)},
       0,
       true},
      {"a float 64 factor many steps of 32 bits off",
       Format(SampleType::Float, 64, 2),
       Params(0.5, 0, 0),
       kGain,
       {0.3, 0.15 + std::ldexp(64.0, -31)},
       0,
       false},
  };
  for (const auto& c : cases) {
    // The model is bound to one format and one set of parameters, so each row needs its own.
    const ChangeModel model(c.format, c.params);
    EXPECT_EQ(model.Explains(c.set, c.pair, c.channel), c.explains) << c.what;
  }
}

TEST(ChangeModel, BitTricksDoNotApplyToFloatNorByteOrderTo8Bits) {
  const ChangeSet floats = ChangeModel(Format(SampleType::Float, 32, 2), {}).Applicable();
  EXPECT_FALSE(floats & (kBits | kBytes | kLsb));
  EXPECT_TRUE(floats & (kGain | kDc | kPolarity));
  // A sample of one byte has no byte order to reverse, and below, a single channel has no partner
  // to swap with.
  EXPECT_FALSE(ChangeModel(Format(SampleType::UInt8, 8, 2), {}).Applicable() & kBytes);
  EXPECT_FALSE(ChangeModel(Format(SampleType::Int, 16, 1), {}).Applicable() & Bit(ChangeKind::ChannelsSwapped));
}

// A batch of base samples, each a master value and the copy's, in the pairing as compared.
SampleBatch Batch(const std::vector<std::pair<double, double>>& pairs, std::size_t channel = 0) {
  SampleBatch batch;
  for (const auto& [master, copy] : pairs) {
    // Marks the sample as one of those the shares are measured against; Base() is the sum of these
    // marks.
    batch.base[batch.size] = 1;
    batch.master[0][batch.size] = master;
    batch.copy[0][batch.size] = copy;
    batch.channel[0][batch.size] = static_cast<std::uint16_t>(channel);
    // Nothing here checks for room, so the caller must pass no more pairs than a batch holds; the
    // long list further down is cut into parts for that reason.
    ++batch.size;
  }
  return batch;
}

TEST(ChooseFindings, TheCombinationThatExplainsMostWithEveryKindAdding) {
  // The constant is 1, the same size as the one-step tolerance, so a sample one up fits either
  // kind and the choice between them is put to the test.
  const ChangeModel model(kStereo16, Params(1, 1, 0));
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> pairs;
    ChangeSet chosen;
  } cases[] = {
      {"all one up: the constant and the step tie, the earlier kind wins", {{10, 11}, {20, 21}, {30, 31}}, kDc},
      {"up and down: the step alone, the constant adds nothing beside it", {{10, 11}, {20, 19}, {30, 31}}, kLsb},
      {"two up, one three down: the constant explains most", {{10, 11}, {20, 21}, {30, 27}}, 0},
      {"nothing fits", {{10, 15}, {20, 25}}, 0},
  };
  for (const auto& c : cases) {
    CombinationCount count(model, kDc | kLsb);
    SampleBatch batch = Batch(c.pairs);
    count.Count(batch);
    // In the third case the constant explains two of three samples, about 0.67, which is more than
    // any rival but below the 0.99 asked for, so nothing is chosen.
    EXPECT_EQ(ChooseFindings(count, 0.99, count.Base()), c.chosen) << c.what;
  }
  // Below 0.99 nothing is listed, however much it explains.
  CombinationCount count(model, kDc | kLsb);
  // 99 samples fit the constant and one is ten up, which neither kind reaches, so exactly 0.99 of
  // the base is explained.
  std::vector<std::pair<double, double>> pairs(99, {10, 11});
  pairs.push_back({10, 20});
  SampleBatch batch = Batch(pairs);
  count.Count(batch);
  EXPECT_EQ(ChooseFindings(count, 0.99, count.Base()), kDc);
  // The third argument is the total the share is taken of. 99 of 100 just meets the limit, 99 of
  // 101 is about 0.98 and fails, and with a limit of 0 the same total yields the constant again.
  EXPECT_EQ(ChooseFindings(count, 0.99, count.Base() + 1), 0);
  EXPECT_EQ(ChooseFindings(count, 0, count.Base() + 1), kDc);

  // A kind that adds less than 0.01% of the base is left out. One up is the constant or the step;
  // two up is both together: 1 such sample of 20001 is not enough for both, 3 are.
  for (const auto& [extra, chosen] : {std::pair{1, kDc}, std::pair{3, kDc | kLsb}}) {
    // The threshold is 0.01% of 20001, or 2.0001 samples. Adding the step to the constant gains
    // only the samples that are two up: 1 falls short and 3 pass.
    CombinationCount many(model, kDc | kLsb);
    std::vector<std::pair<double, double>> some(static_cast<std::size_t>(20001 - extra), {10, 11});
    some.insert(some.end(), static_cast<std::size_t>(extra), {10, 12});
    for (std::size_t from = 0; from < some.size(); from += SampleBatch::kDefaultCapacity) {
      const auto end = std::min(some.size(), from + SampleBatch::kDefaultCapacity);
      SampleBatch part = Batch(
          {some.begin() + static_cast<std::ptrdiff_t>(from), some.begin() + static_cast<std::ptrdiff_t>(end)});
      // Tallies carry over from part to part, so the result does not depend on where the list is
      // cut.
      many.Count(part);
    }
    EXPECT_EQ(ChooseFindings(many, 0.99, many.Base()), chosen) << extra;
  }
}

TEST(CombinationCount, AKindTakenInLaterExplainsWhatTheCombinationWithoutItDid) {
  const ChangeModel model(kStereo16, Params(1, 1, 0));
  CombinationCount count(model, kDc);
  SampleBatch batch = Batch({{10, 11}, {20, 22}});
  count.Count(batch);
  // Adding a kind after counting must not lose what was counted. Each new combination starts from
  // the tally of the same combination without the new kind.
  count.Include(ChangeKind::Truncated);
  SampleBatch lost;
  // A sample the copy lacks: the missing mark replaces a copy value, and only truncation can
  // explain it.
  lost.base[0] = 1;
  lost.master[0][0] = 400;
  lost.copyMissing[0][0] = 1;
  lost.size = 1;
  count.Count(lost);
  EXPECT_EQ(count.Base(), 3);
  EXPECT_EQ(count.Explained(kDc), 1);
  EXPECT_EQ(count.Explained(kTruncated), 1);
  // One sample comes from the first batch, where 10 to 11 fits the constant and 20 to 22 does not,
  // and one is the missing sample. With a base of 3, the best combination therefore leaves 1
  // unexplained.
  EXPECT_EQ(count.Explained(kDc | kTruncated), 2);
  EXPECT_EQ(count.LeastUnexplained(), 1);
}

std::vector<std::uint8_t> Block16(const std::vector<int>& samples) {
  std::vector<std::uint8_t> bytes;
  for (const int s : samples) {
    // Written low byte first, as 16-bit WAV data is laid out; -2 becomes 0xFE, 0xFF. Values
    // outside 16 bits would be cut silently, so callers clamp beforehand.
    const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
    bytes.push_back(static_cast<std::uint8_t>(bits));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return bytes;
}

// The stereo kernel counts the block as the general path counts its samples one by one, with
// and without a gain.
TEST(CombinationCount, TheStereoKernelCountsAsTheGeneralPath) {
  const double minus3dB = std::pow(10.0, -0.15);
  for (const double gain : {1.0, minus3dB}) {
    std::vector<int> master(kSamplesPerBlock), copy(kSamplesPerBlock);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
      x = x * 1103515245u + 12345u;
      // The shift leaves 0 to 65535, so the master covers the whole 16-bit range and some samples
      // run into the limits once changed.
      master[i] = static_cast<int>(x >> 16) - 32768;
      // Nine patterns against two interleaved channels: as 9 is odd, each pattern falls on both
      // channels within 18 samples.
      const int kind = static_cast<int>(i % 9);
      // Even positions are channel 1, the inverted one. Negating -32768 gives 32768, which does
      // not fit and is held at 32767.
      const int negated = i % 2 == 0 ? std::min(-master[i], 32767) : master[i];
      const auto scaled = [gain](int v) { return static_cast<int>(std::floor(v * gain + 0.5)); };
      // The patterns cover equal samples, exact matches of one or several kinds, and near misses.
      // Adding 4 where the constant is 3 fits only with the one-step tolerance, and taking away 2
      // is there to defeat most combinations.
      copy[i] = kind == 0   ? master[i]
                : kind == 1 ? negated + 3
                : kind == 2 ? negated + 4
                : kind == 3 ? master[i] + 1
                : kind == 4 ? std::min(master[i] + 3, 32767)
                : kind == 5 ? -32768
                : kind == 6 ? scaled(master[i])
                : kind == 7 ? scaled(negated) + 3
                            : master[i] - 2;
      copy[i] = std::clamp(copy[i], -32768, 32767);
    }
    // Position 10 is on channel 1, so one sure case of this kind exists whatever the generator
    // produced.
    master[10] = -32768;  // polarity meets the clamp
    copy[10] = 32767 + 0;
    const ChangeModel model(kStereo16, Params(gain, 3, 0));
    // With a gain of 1 the gain kind would change nothing, so that pass goes without it.
    const ChangeSet kinds = kPolarity | kDc | kLsb | kTruncated | (gain != 1 ? kGain : 0);
    CombinationCount direct(model, kinds), general(model, kinds);
    // An assertion that stops the test, because the call to the direct kernel below applies only
    // when the model and kinds qualify for it.
    ASSERT_TRUE(direct.Stereo16Direct());
    const std::vector<std::uint8_t> a = Block16(master), b = Block16(copy);
    direct.CountStereo16(a.data(), b.data());
    SampleBatch batch;
    for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
      // The kernel gets the whole block and finds the differing samples itself, while a batch
      // counts what it is given, so equal samples have to be dropped here for the bases to agree.
      if (master[i] == copy[i]) continue;
      batch.base[batch.size] = 1;
      batch.master[0][batch.size] = master[i];
      batch.copy[0][batch.size] = copy[i];
      batch.channel[0][batch.size] = static_cast<std::uint16_t>(i % 2);
      ++batch.size;
    }
    general.Count(batch);
    EXPECT_EQ(direct.Base(), general.Base());
    // Guards against a hollow pass in which both paths agree because they counted next to nothing.
    EXPECT_GT(direct.Base(), 1500);
    for (const ChangeSet set : general.Combinations()) {
      EXPECT_EQ(direct.Explained(set), general.Explained(set)) << "combination " << set << ", gain " << gain;
    }
    // The samples with 4 added are what makes this strict: they are one step beyond polarity and
    // the constant.
    EXPECT_GT(general.Explained(kPolarity | kDc | kLsb), general.Explained(kPolarity | kDc));
    if (gain != 1) {
      EXPECT_GT(general.Explained(kGain), 100);  // the scaled samples of channel 2 at least
    }
  }
}

// The counting loop takes every step for every sample; it must decide each one as the model does.
TEST(CombinationCount, TheCountingLoopDecidesAsTheModelPerSample) {
  const struct {
    SampleFormat format;
    ChangeParams params;
    ChangeSet kinds;
    double scale;   // of the master values
    double wobble;  // how far the copies stray from an exact change: steps, or a part of a float
  } cases[] = {
      {kStereo16, Params(0.5, 3, 0), kPolarity | kGain | kDc | kLsb | kTruncated, 30000, 2.5},
      {Format(SampleType::Int, 24, 2), Params(0.7079, -5, 0), kPolarity | kGain | kDc | kLsb, 8e6, 2.5},
      {Format(SampleType::Float, 32, 2), Params(0.25, 0.01, 0), kPolarity | kGain | kDc | kTruncated, 1, 3e-7},
  };
  for (const auto& c : cases) {
    const ChangeModel model(c.format, c.params);
    CombinationCount count(model, c.kinds);
    SampleBatch batch;
    std::vector<std::pair<PairValues, std::size_t>> samples;
    std::uint32_t x = 99;
    // Gives a fraction from 0 up to but not including 1, from the top 24 bits; 2 * next() - 1 then
    // spans -1 to 1.
    const auto next = [&x] {
      x = x * 1664525u + 1013904223u;
      return static_cast<double>(x >> 8) / static_cast<double>(1 << 24);
    };
    for (std::size_t i = 0; i < 3000; ++i) {
      const std::size_t channel = i % 2;
      double master = (2 * next() - 1) * c.scale;
      if (c.format.type != SampleType::Float) master = std::round(master);
      // Truncation is no arithmetic on a value, so it is left out when the exact copy is computed.
      const ChangeSet all = c.kinds & ~kTruncated;
      // Makes the stray absolute for integers, counted in steps, and proportional to the sample
      // for floats, whose rounding error grows with the value.
      const double size = c.format.type == SampleType::Float ? std::fabs(master) : 1.0;
      // Starting from the exact result and straying a little puts the copies on both sides of the
      // tolerance. With 2.5 steps, some land within the single step allowed and others beyond it.
      double copy = model.Transformed(all, master, channel) + (2 * next() - 1) * c.wobble * size;
      if (c.format.type == SampleType::Float) {
        // Rounds the copy to what a file of this format could hold: a 32-bit float here, a whole
        // number within range below.
        copy = static_cast<double>(static_cast<float>(copy));
      } else {
        copy = model.Clamp(std::round(copy));
      }
      // Every 17th sample counts as missing from the copy, 177 of the 3000. In the 24-bit case
      // truncation is not among the kinds, so these stay unexplained.
      const bool missing = i % 17 == 0;
      const PairValues pair{master, missing ? 0 : copy, missing};
      batch.base[batch.size] = 1;
      batch.master[0][batch.size] = pair.master;
      batch.copy[0][batch.size] = pair.copy;
      batch.copyMissing[0][batch.size] = missing ? 1 : 0;
      batch.channel[0][batch.size] = static_cast<std::uint16_t>(channel);
      ++batch.size;
      // Kept apart from the batch, which is emptied and refilled, so that the model can judge
      // every sample again at the end.
      samples.push_back({pair, channel});
      if (batch.Full()) {
        count.Count(batch);
        batch.size = 0;
      }
    }
    // Counts the remainder; without it the samples since the last full batch would be missing from
    // the tallies.
    count.Count(batch);
    for (const ChangeSet set : count.Combinations()) {
      // The samples kept here pair each master value with the copy of the same channel, so they
      // offer nothing to check a channel swap against.
      if (set & Bit(ChangeKind::ChannelsSwapped)) continue;
      std::int64_t expected = 0;
      // Each decision adds 1 or 0, so the sum is the number of samples the model accepts for this
      // set.
      for (const auto& [pair, channel] : samples) expected += model.Explains(set, pair, channel);
      EXPECT_EQ(count.Explained(set), expected)
          << "combination " << set << ", " << c.format.containerBits << " bits";
    }
    // Together these two show that the test data holds both explained and unexplained samples.
    EXPECT_GT(count.Explained(c.kinds), 0);
    EXPECT_LT(count.Explained(c.kinds), count.Base());
  }
}

// The window program plugs in no watcher, whatever the pair. A watcher
// changes nothing in the report, and has findings only for a pair that differs.
TEST(Diagnosis, OnlyWhereAskedAndNeverInTheReport) {
  TempDir dir;
  std::vector<std::int16_t> master, copy;
  for (int i = 0; i < 6000; ++i) {
    // Values run from 10 to 20009 and are never 0, so each negated sample differs from its master
    // and fits in 16 bits.
    master.push_back(static_cast<std::int16_t>((i * 7919) % 20000 + 10));
    copy.push_back(static_cast<std::int16_t>(-master.back()));
  }
  testing::WavBuilder m, c;
  m.Samples(master).WriteTo(dir.File("m.wav"));
  c.Samples(copy).WriteTo(dir.File("c.wav"));
  // A null plug-in pointer selects the call that takes none, so both ways into the analysis run on
  // otherwise equal input.
  const auto analyse = [&](const AnalysisPlugIns* plugIns, FakeHost& host, const std::string& copyName) {
    AnalysisPair state;
    state.NewLine = "\r\n";
    state.FileNames(1) = dir.File("m.wav");
    state.FileNames(2) = dir.File(copyName);
    return plugIns ? AnalyseFiles(state, host, AnalysisOptions{}, *plugIns) : AnalyseFiles(state, host);
  };
  // Each run gets its own host, as the two reports are compared at the end.
  FakeHost windowHost, askedHost;
  const AnalysisResult window = analyse(nullptr, windowHost, "c.wav");
  DiagnosisWatcher watcher;
  AnalysisPlugIns plugIns;
  plugIns.watcher = &watcher;
  const AnalysisResult asked = analyse(&plugIns, askedHost, "c.wav");
  EXPECT_EQ(window.verdict, Verdict::Different);
  // Must hold before the lines below dereference the findings.
  ASSERT_TRUE(watcher.Findings());
  ASSERT_EQ(watcher.Findings()->size(), 1u);
  EXPECT_EQ((*watcher.Findings())[0].kind, ChangeKind::PolarityInverted);
  EXPECT_EQ((*watcher.Findings())[0].channels, (std::vector<int>{1, 2}));
  EXPECT_EQ(asked.verdict, Verdict::Different);
  EXPECT_EQ(askedHost.report, windowHost.report);

  // The same watcher on a pair that does not differ: the last pair's findings are gone.
  FakeHost identicalHost;
  // The master is compared with itself. The findings must be unset afterwards, not merely an empty
  // list.
  EXPECT_EQ(analyse(&plugIns, identicalHost, "m.wav").verdict, Verdict::Identical);
  EXPECT_FALSE(watcher.Findings());
}

}  // namespace
}  // namespace velmaris
