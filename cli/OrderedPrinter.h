#pragma once

// Hands finished pairs to the output in list order (or as they finish), holding at most a fixed
// number of them: a worker whose pair is too far ahead of the output waits until it is its turn.
// The pairs held are copied into slots the printer keeps and fills again: its memory is that of
// `capacity` pairs whatever the list, and each worker frees its own pair's memory.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velmaris::cli {

// What the output needs of one pair; the analysis record itself is not kept.
struct FinishedPair {
  std::vector<std::string> errorLines;  // standard error, in this order, before the pair's line
  std::string line;                     // standard output: the text line or the JSON text
  int status = 2;
  bool withinTolerance = false;  // status 0 for a pair that differs within the limits
  bool metadataDiffers = false;  // with --metadata: a field not kept
  int verdictStatus = 2;         // the status of the verdict alone, which the closing count counts
  std::uint64_t bytes = 0;       // bytes of the pair the progress counts as done
};

class OrderedPrinter {
 public:
  // All three are called under the printer's lock, so one at a time.
  struct Output {
    std::function<void(std::size_t index, const FinishedPair& pair)> write;  // in list order, or as finished
    std::function<void(const FinishedPair& pair)> finished;  // as each pair comes in, before it waits
    std::function<void()> settled;  // at the end of each HandIn, after the writes it allowed
  };
  OrderedPrinter(std::size_t capacity, bool completionOrder, Output output);

  // Takes the pair at `index` of the list; blocks while `index` lies `capacity` or more ahead of
  // the next pair to write. Every index from 0 on must come exactly once.
  void HandIn(std::size_t index, const FinishedPair& pair);

  // The most pairs held at once, for the tests of the bound.
  std::size_t MostHeld() const;

 private:
  const std::size_t capacity_;
  const bool completionOrder_;
  Output output_;
  mutable std::mutex lock_;
  std::condition_variable turn_;
  std::vector<FinishedPair> slots_;  // index i waits in slot i % capacity
  std::vector<bool> filled_;
  std::size_t held_ = 0;
  std::size_t next_ = 0;  // the next index to write in list order
  std::size_t mostHeld_ = 0;
};

}  // namespace velmaris::cli
