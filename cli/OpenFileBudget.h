#pragma once

// How many pairs folder mode may hold open at once under the process's limit of open files. Each
// pair holds a number of descriptors known from its paths; a pair takes its share of what the
// limit leaves before it opens a file and gives it back when it is done.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace velmaris::cli {

// The most descriptors one pair holds at once: each file's own while both are open (a WavPack
// file's correction file beside it), and where `diagnosis` is on, the copy opened a second time
// for the offset search.
std::size_t PairDescriptors(std::string_view master, std::string_view copy, bool diagnosis);

struct DescriptorRoom {
  std::uint64_t limit = 0;  // the soft limit of open files
  std::size_t spare = 0;    // what it leaves beside the descriptors open now and a small reserve
};

// Nothing where the process has no limit worth the name.
std::optional<DescriptorRoom> RoomForDescriptors();

// A counting semaphore of descriptors, served in the order the pairs ask.
class OpenFileBudget {
 public:
  explicit OpenFileBudget(std::size_t descriptors) : total_(descriptors), free_(descriptors) {}

  // Blocks until `count` descriptors (at most all of them) are free, and takes them; returns how
  // many it took.
  std::size_t Take(std::size_t count);
  void Give(std::size_t count);

 private:
  const std::size_t total_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t free_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t serving_ = 0;
};

// A pair's share of the budget, from its construction to its end; none without a budget.
class BudgetShare {
 public:
  BudgetShare(OpenFileBudget* budget, std::size_t count)
      : budget_(budget), count_(budget ? budget->Take(count) : 0) {}
  ~BudgetShare() {
    if (budget_) budget_->Give(count_);
  }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;

 private:
  OpenFileBudget* budget_;
  std::size_t count_;
};

}  // namespace velmaris::cli
