/*
 * Passes finished pairs from several threads to one set of callbacks under a single mutex. In list
 * order, a due pair is written at once, and an early one is copied into a ring of slots until
 * next_ reaches it.
 */
#include "OrderedPrinter.h"

#include <algorithm>

namespace velmaris::cli {

// A capacity of 0 becomes 1, since indexes are taken modulo capacity_.
OrderedPrinter::OrderedPrinter(std::size_t capacity, bool completionOrder, Output output)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      completionOrder_(completionOrder),
      output_(std::move(output)),
      slots_(completionOrder ? 0 : capacity_),
      filled_(slots_.size(), false) {}

void OrderedPrinter::HandIn(std::size_t index, const FinishedPair& pair) {
  std::unique_lock lock(lock_);
  if (output_.finished) output_.finished(pair);
  if (completionOrder_) {
    output_.write(index, pair);
    if (output_.settled) output_.settled();
    return;
  }
  // The pair at next_ never waits, so the output always moves on.
  turn_.wait(lock, [&] { return index < next_ + capacity_; });
  const std::size_t before = next_;
  if (index == next_) {
    output_.write(next_++, pair);
  } else {
    slots_[index % capacity_] = pair;  // the slot's strings keep their memory from pair to pair
    filled_[index % capacity_] = true;
    mostHeld_ = std::max(mostHeld_, ++held_);
  }
  // With capacity 3, pairs 1 and 2 held and 0 just written, this writes both and leaves next_ at
  // 3.
  while (filled_[next_ % capacity_]) {
    filled_[next_ % capacity_] = false;
    --held_;
    output_.write(next_, slots_[next_ % capacity_]);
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
