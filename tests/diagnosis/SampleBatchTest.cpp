#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "diagnosis/CombinationCount.h"
#include "diagnosis/SampleBatch.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

constexpr ChangeSet kDc = Bit(ChangeKind::DcOffset);
constexpr ChangeSet kLsb = Bit(ChangeKind::LsbOnly);

// 3,000 samples, every third outside the base; of those in it, some one up (the constant or the
// step explains them), some two up (both together), the rest far off.
struct Made {
  std::vector<double> master, copy;
  std::vector<bool> inBase;
};

Made Samples() {
  Made made;
  for (int i = 0; i < 3000; ++i) {
    made.master.push_back(i % 200);
    made.copy.push_back(i % 200 + (i % 7 == 0 ? 2 : i % 11 == 0 ? 50 : 1));
    made.inBase.push_back(i % 3 != 0);
  }
  return made;
}

struct Counted {
  std::int64_t base, dc, lsb, both;
  bool operator==(const Counted&) const = default;
};

// However large the batch, and whether samples outside the base are carried along or left out,
// each combination explains the same samples.
TEST(SampleBatch, CountsTheSameWhateverItsSizeAndWhetherItKeepsAll) {
  const Made made = Samples();
  ChangeParams params;
  params.dc = 1;
  const ChangeModel model(testing::MakeFormat(SampleType::Int, 16, 2), params);
  const auto count = [&](std::size_t capacity, bool keepAll) {
    CombinationCount target(model, kDc | kLsb);
    SampleBatch batch(capacity);
    // Two pieces, so that the second starts in a batch the first left partly filled.
    for (std::size_t from : {std::size_t{0}, std::size_t{1700}}) {
      const std::size_t samples = from == 0 ? 1700 : made.master.size() - 1700;
      batch.Fill<1>(
          target, samples, keepAll, [&](std::size_t i) { return made.inBase[from + i]; },
          [&](std::size_t i, std::size_t) {
            return BatchEntry{made.master[from + i], made.copy[from + i], false, (from + i) % 2};
          });
    }
    batch.Flush(target);
    return Counted{target.Base(), target.Explained(kDc), target.Explained(kLsb), target.Explained(kDc | kLsb)};
  };
  const Counted expected = count(4096, false);
  EXPECT_EQ(expected.base, 2000);
  EXPECT_GT(expected.dc, 0);
  EXPECT_GT(expected.both, expected.dc);
  for (const std::size_t capacity : {std::size_t{256}, std::size_t{300}, std::size_t{1024}, std::size_t{4096}}) {
    for (bool keepAll : {false, true}) {
      EXPECT_EQ(count(capacity, keepAll), expected) << capacity << (keepAll ? " keeping all" : "");
    }
  }
  EXPECT_EQ(SampleBatch(300).Capacity(), 512u);  // whole slices
}

}  // namespace
}  // namespace velmaris
