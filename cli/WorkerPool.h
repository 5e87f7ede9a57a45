#pragma once

#include <cstddef>
#include <functional>

namespace velmaris::cli {

// Runs job(0) … job(count - 1) on `workers` threads (at least one, at most one per job), each
// thread taking the next index as it becomes free, so indices start in order. Returns once all
// have run. A job must not throw.
void RunWorkers(unsigned workers, std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace velmaris::cli
