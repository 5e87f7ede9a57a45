#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compare/FrameReader.h"
#include "diagnosis/ChangedOffsetSearch.h"
#include "input/FileLayer.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::TempDir;

const SampleFormat kStereo16 = testing::MakeFormat(SampleType::Int, 16, 2);

// Low-passed noise on both channels, different on each: it varies, yet a few frames apart it
// still looks alike, as music does.
std::vector<double> Music(std::size_t frames, std::uint32_t seed = 12345) {
  std::vector<double> samples(2 * frames);
  std::uint32_t state = seed;
  double left = 0, right = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    state = state * 1664525u + 1013904223u;
    left = 0.9 * left + static_cast<double>(state >> 20) - 2048;
    state = state * 1664525u + 1013904223u;
    right = 0.8 * right + static_cast<double>(state >> 20) - 2048;
    samples[2 * f] = std::round(left);
    samples[2 * f + 1] = std::round(right);
  }
  return samples;
}

struct Change {
  double gain = 1;
  double dc = 0;
  bool inverted = false;  // both channels
};

// The master's frames moved by `offset` (copy frame = master frame + offset), changed, with
// silence where the master has no frame.
std::vector<double> Shifted(const std::vector<double>& master, std::int64_t offset, const Change& change) {
  const auto frames = static_cast<std::int64_t>(master.size() / 2);
  std::vector<double> copy(master.size(), 0);
  for (std::int64_t f = 0; f < frames; ++f) {
    const std::int64_t from = f - offset;
    if (from < 0 || from >= frames) continue;
    for (std::size_t ch = 0; ch < 2; ++ch) {
      const double value = master[2 * static_cast<std::size_t>(from) + ch] * (change.inverted ? -1 : 1);
      copy[2 * static_cast<std::size_t>(f) + ch] =
          std::clamp(std::round(value * change.gain + change.dc), -32768.0, 32767.0);
    }
  }
  return copy;
}

class OpenPair {
 public:
  OpenPair(const std::vector<double>& master, const std::vector<double>& copy) {
    testing::WriteBytes(dir_.File("m.wav"), testing::FormatWav(kStereo16, master));
    testing::WriteBytes(dir_.File("c.wav"), testing::FormatWav(kStereo16, copy));
    EXPECT_TRUE(masterFile_.Open(dir_.File("m.wav"), nullptr));
    EXPECT_TRUE(copyFile_.Open(dir_.File("c.wav"), nullptr));
  }

  std::vector<OffsetCandidate> Search(const ChangedOffsetQuery& query) {
    FrameReader master(masterFile_, 44, static_cast<std::int64_t>(kFrames), kStereo16);
    FrameReader copy(copyFile_, 44, static_cast<std::int64_t>(kFrames), kStereo16);
    return SearchChangedOffset(master, copy, kStereo16, query);
  }

  static constexpr std::size_t kFrames = 60000;

 private:
  TempDir dir_;
  WavFile masterFile_, copyFile_;
};

ChangedOffsetQuery Query(std::int64_t range, std::int64_t probeFrames = kProbeFrames,
                         std::size_t fftPoints = 4096) {
  ChangedOffsetQuery query;
  query.anchor = 25000;
  query.fallback = 0;
  query.range = range;
  query.probeFrames = probeFrames;
  query.leastFftPoints = fftPoints;
  return query;
}

// A copy shifted and changed in level or sign is found at its offset, first of all candidates:
// in a narrow range at full resolution, and in a wide one through the grouped coarse pass.
TEST(ChangedOffsetSearch, FindsAShiftedCopyUnderAGainOrPolarityChange) {
  const std::vector<double> master = Music(OpenPair::kFrames);
  const struct {
    const char* what;
    std::int64_t offset;
    Change change;
    ChangedOffsetQuery query;
  } cases[] = {
      {"later, half the level", 300, {0.5, 0, false}, Query(1000)},
      {"earlier, inverted", -250, {1, 0, true}, Query(1000)},
      {"later, louder, inverted, a constant added", 1234, {1.5, 40, true}, Query(2000)},
      {"far later, half the level: the coarse pass", 12345, {0.5, 0, false}, Query(20000)},
      {"far earlier, inverted: the coarse pass", -9876, {1, 0, true}, Query(20000)},
      {"a short probe and small transforms", 700, {0.5, 0, true}, Query(3000, 512, 64)},
  };
  for (const auto& c : cases) {
    OpenPair pair(master, Shifted(master, c.offset, c.change));
    const std::vector<OffsetCandidate> found = pair.Search(c.query);
    ASSERT_FALSE(found.empty()) << c.what;
    EXPECT_EQ(found[0].offsetFrames, c.offset) << c.what;
    EXPECT_GT(found[0].correlation, 0.99) << c.what;
  }
}

// An unrelated copy has no offset at which it follows the master; nor has a copy whose offset
// lies outside the range.
TEST(ChangedOffsetSearch, NothingWhereNoOffsetWithinTheRangeFits) {
  const std::vector<double> master = Music(OpenPair::kFrames);
  OpenPair other(master, Music(OpenPair::kFrames, 777));
  EXPECT_TRUE(other.Search(Query(1000)).empty());

  OpenPair far(master, Shifted(master, 5000, {0.5, 0, false}));
  for (const OffsetCandidate& candidate : far.Search(Query(1000))) {
    EXPECT_LE(std::llabs(candidate.offsetFrames), 1000);
    EXPECT_NE(candidate.offsetFrames, 5000);
  }
}

}  // namespace
}  // namespace velmaris
