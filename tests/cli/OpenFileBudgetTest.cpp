// The budget of descriptors that folder mode's pairs share: never more taken at once than it
// holds, every pair served, and one that asks for more than all of it runs alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "OpenFileBudget.h"

namespace velmaris::cli {
namespace {

TEST(OpenFileBudget, NeverHandsOutMoreThanItHolds) {
  constexpr std::size_t kTotal = 7;
  OpenFileBudget budget(kTotal);
  std::atomic<std::size_t> inUse{0};
  std::atomic<std::size_t> most{0};
  std::atomic<std::size_t> served{0};
  std::vector<std::jthread> workers;
  for (std::size_t t = 0; t < 16; ++t) {
    workers.emplace_back([&, t] {
      for (std::size_t round = 0; round < 100; ++round) {
        // 12 asks for more than all: it takes all, so it runs alone.
        const std::size_t asked = (t + round) % 5 == 0 ? 12 : 1 + (t + round) % 4;
        const BudgetShare share(&budget, asked);
        const std::size_t now = inUse += std::min(asked, kTotal);
        std::size_t seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        inUse -= std::min(asked, kTotal);
        ++served;
      }
    });
  }
  workers.clear();
  EXPECT_EQ(served, 16u * 100u);
  EXPECT_LE(most, kTotal);
}

// The most descriptors these pairs were seen to hold at once (strace), with the diagnosis on.
TEST(OpenFileBudget, PairsCountTheDescriptorsTheyWereSeenToHold) {
  // A WAV pair, one whose copy is FLAC, and WavPack with its correction file on either side.
  EXPECT_EQ(PairDescriptors("m/a.wav", "c/a.wav", false), 2u);
  EXPECT_EQ(PairDescriptors("m/a.wav", "c/a.wav", true), 3u);
  EXPECT_EQ(PairDescriptors("m/a.wav", "c/a.flac", true), 5u);
  EXPECT_EQ(PairDescriptors("m/a.WV", "c/a.wav", true), 5u);
  EXPECT_EQ(PairDescriptors("m/a.wv", "c/a.wv", true), 8u);
}

}  // namespace
}  // namespace velmaris::cli
