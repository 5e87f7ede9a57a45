/*
 * Threads draw indices from one shared atomic counter; the pool is declared after it, so its
 * jthreads join, making the call wait, before the counter goes.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace velmaris::cli {

void RunWorkers(unsigned workers, std::size_t count, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  const std::size_t threads = std::max<std::size_t>(1, std::min<std::size_t>(workers, count));
  if (threads == 1) {
    work();
    return;
  }
  std::vector<std::jthread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
}

}  // namespace velmaris::cli
