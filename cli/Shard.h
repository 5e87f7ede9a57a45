#pragma once

// Shares of a pair list, so that N machines each check every N-th pair: a pair belongs to share
// K of N when the FNV-1a 64 hash of its key, modulo N, is K - 1. The key is the master's path
// relative to its root with '/' separators, or the copy's for a copy without a master, so every
// machine puts a pair in the same share whatever order it walked the trees in.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmaris::cli {

std::uint64_t Fnv1a64(std::string_view bytes);

struct Shard {
  std::uint64_t k = 1;  // 1 ≤ k ≤ n
  std::uint64_t n = 1;
  bool Holds(std::string_view key) const { return Fnv1a64(key) % n == k - 1; }
};

// "K/N" with decimal numbers and 1 ≤ K ≤ N; nothing otherwise.
std::optional<Shard> ParseShard(std::string_view text);

}  // namespace velmaris::cli
