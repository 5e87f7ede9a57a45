// The ordered printer's order and its bound, and the worker pool under it.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "OrderedPrinter.h"
#include "WorkerPool.h"

namespace velmaris::cli {
namespace {

FinishedPair Pair(std::size_t index) {
  FinishedPair pair;
  pair.line = std::to_string(index);
  return pair;
}

struct Recorder {
  std::vector<std::string> written;
  std::size_t finished = 0;
  std::size_t settled = 0;
  OrderedPrinter::Output Output() {
    return {[this](std::size_t index, const FinishedPair& pair) {
              // Holds the index the printer passed beside the text the pair carried, so a pair
              // written under another's index shows up, as "2=1" would. The lambdas capture this:
              // the Recorder has to stay in place for as long as the printer may call them.
              written.push_back(std::to_string(index) + "=" + pair.line);
            },
            [this](const FinishedPair&) { ++finished; }, [this] { ++settled; }};
  }
};

TEST(OrderedPrinter, WritesInListOrderAsSoonAsAllBeforeAreIn) {
  Recorder r;
  // Room for 8 is more than the test needs, so no HandIn has to wait; a wait would hang the test,
  // as this thread hands in all the pairs.
  OrderedPrinter printer(8, false, r.Output());
  printer.HandIn(2, Pair(2));
  printer.HandIn(1, Pair(1));
  EXPECT_TRUE(r.written.empty());
  printer.HandIn(0, Pair(0));
  EXPECT_EQ(r.written, (std::vector<std::string>{"0=0", "1=1", "2=2"}));
  printer.HandIn(4, Pair(4));
  printer.HandIn(3, Pair(3));
  EXPECT_EQ(r.written.size(), 5u);
  EXPECT_EQ(r.written.back(), "4=4");
  EXPECT_EQ(r.finished, 5u);
  EXPECT_EQ(r.settled, 5u);
  EXPECT_EQ(printer.MostHeld(), 2u) << "2 and 1 waited; 0 went out at once";
}

TEST(OrderedPrinter, CompletionOrderWritesAtOnce) {
  Recorder r;
  OrderedPrinter printer(1, true, r.Output());
  // In list order index 3 would have to wait with room for only one, and this single thread would
  // never get to hand in 0. In completion order nothing is held, so the room plays no part.
  for (std::size_t i : {3u, 0u, 2u, 1u}) printer.HandIn(i, Pair(i));
  EXPECT_EQ(r.written, (std::vector<std::string>{"3=3", "0=0", "2=2", "1=1"}));
  EXPECT_EQ(printer.MostHeld(), 0u);
}

// With room for two, the pair at index 2 waits until index 0 is out: the other thread's pair comes
// in first (its `finished` runs, then it waits), and it would take the slot that index 0 needs.
TEST(OrderedPrinter, APairTooFarAheadWaitsForItsTurn) {
  std::mutex lock;
  std::condition_variable arrived;
  bool aheadArrived = false;
  std::vector<std::string> written;
  OrderedPrinter printer(
      2, false,
      {[&](std::size_t index, const FinishedPair&) { written.push_back(std::to_string(index)); },
       [&](const FinishedPair& pair) {
         if (pair.line != "2") return;
         // The flag is set under the lock that the waiting thread checks it with, so the
         // notification can't fall between that check and the sleep.
         std::lock_guard guard(lock);
         aheadArrived = true;
         arrived.notify_all();
       },
       {}});
  std::thread ahead([&] { printer.HandIn(2, Pair(2)); });
  {
    std::unique_lock guard(lock);
    arrived.wait(guard, [&] { return aheadArrived; });
  }
  // 1 goes in before 0 so that it takes a slot while 2 is still kept out. Handing in 0 then lets 0
  // and 1 out, and 2 gets its turn.
  printer.HandIn(1, Pair(1));
  printer.HandIn(0, Pair(0));
  // 2 may be written on the other thread, so `written` is complete only after the join.
  ahead.join();
  EXPECT_EQ(written, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(printer.MostHeld(), 1u) << "only 1 waited in a slot; 2 went out once it was its turn";
}

TEST(OrderedPrinter, ManyWorkersStayInOrderAndWithinTheBound) {
  for (unsigned workers : {1u, 3u, 16u}) {
    SCOPED_TRACE(workers);
    constexpr std::size_t kCount = 2000;
    Recorder r;
    OrderedPrinter printer(4, false, r.Output());
    RunWorkers(workers, kCount, [&](std::size_t i) {
      // Uneven work, so that pairs finish out of order.
      volatile unsigned spin = 0;
      // For index 1 this is 7919 % 5000 = 2919 turns, for index 2 only 838, so 2 tends to finish
      // first. The volatile counter keeps the loop from being optimised away.
      for (unsigned k = 0; k < (i * 7919) % 5000; ++k) spin = spin + 1;
      printer.HandIn(i, Pair(i));
    });
    // Stops here on a wrong count, since the loop below indexes up to kCount.
    ASSERT_EQ(r.written.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(r.written[i], std::to_string(i) + "=" + std::to_string(i));
    EXPECT_LE(printer.MostHeld(), 4u);
  }
}

TEST(WorkerPool, RunsEveryJobOnceAlsoWithMoreWorkersThanJobs) {
  for (const auto& [workers, count] :
       {std::pair{4u, 100u}, std::pair{8u, 3u}, std::pair{1u, 5u}, std::pair{3u, 0u}}) {
    std::vector<int> runs(count, 0);
    std::mutex lock;
    std::set<std::thread::id> threads;
    RunWorkers(workers, count, [&](std::size_t i) {
      std::lock_guard guard(lock);
      ++runs[i];
      threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(runs, std::vector<int>(count, 1)) << workers << " workers, " << count << " jobs";
    // With 8 workers and 3 jobs at most 3 threads may run one, and with no jobs none. It is an
    // upper limit because a quick worker may take several jobs.
    EXPECT_LE(threads.size(), std::min<std::size_t>(workers, count));
  }
}

}  // namespace
}  // namespace velmaris::cli
