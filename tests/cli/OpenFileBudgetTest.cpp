// The budget of descriptors that folder mode's pairs share: never more taken at once than it
// holds, every pair served, and one that asks for more than all of it runs alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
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

// The most descriptors these pairs were seen to hold at once (strace), without and with the
// diagnosis, which opens the copy a second time for its offset search.
TEST(OpenFileBudget, PairsCountTheDescriptorsTheyWereSeenToHold) {
  const struct {
    const char* master;
    const char* copy;
    std::size_t plain;
    std::size_t diagnosed;
  } cases[] = {
      {"m/a.wav", "c/a.wav", 2, 3},
      {"m/a.wav", "c/a.flac", 2, 3},
      {"m/a.flac", "c/a.aiff", 2, 3},
      // WavPack with its correction file: two descriptors for each such file.
      {"m/a.wav", "c/a.wv", 3, 5},
      {"m/a.WV", "c/a.wav", 3, 4},
      {"m/a.wv", "c/a.wv", 4, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.master) + " " + c.copy);
    EXPECT_EQ(PairDescriptors(c.master, c.copy, false), c.plain);
    EXPECT_EQ(PairDescriptors(c.master, c.copy, true), c.diagnosed);
  }
}

}  // namespace
}  // namespace velmaris::cli
