#include "OrderedPrinter.h"

#include <algorithm>

namespace velmaris::cli {

OrderedPrinter::OrderedPrinter(std::size_t capacity, bool completionOrder, Output output)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      completionOrder_(completionOrder),
      output_(std::move(output)) {}

void OrderedPrinter::Put(std::size_t index, FinishedPair pair) {
  std::unique_lock lock(lock_);
  if (output_.finished) output_.finished(pair);
  if (completionOrder_) {
    output_.write(index, pair);
    if (output_.settled) output_.settled();
    return;
  }
  // The pair at next_ never waits, so the output always moves on.
  turn_.wait(lock, [&] { return index < next_ + capacity_; });
  held_.emplace(index, std::move(pair));
  mostHeld_ = std::max(mostHeld_, held_.size());
  const std::size_t before = next_;
  for (auto it = held_.find(next_); it != held_.end(); it = held_.find(next_)) {
    output_.write(next_, it->second);
    held_.erase(it);
    ++next_;
  }
  if (next_ != before) turn_.notify_all();
  if (output_.settled) output_.settled();
}

std::size_t OrderedPrinter::MostHeld() const {
  std::lock_guard lock(lock_);
  return mostHeld_;
}

}  // namespace velmaris::cli
