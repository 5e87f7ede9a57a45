/*
 * Assigns keys to shares by hash and reads the "K/N" text that selects one.
 */
#include "Shard.h"

#include <charconv>

namespace velmaris::cli {

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    // Without the cast, a byte such as 0xC3 would sign-extend where char is signed, and machines
    // could disagree on the hash.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::optional<Shard> ParseShard(std::string_view text) {
  const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    if (digits.empty() || digits.front() == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  };
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto k = number(text.substr(0, slash));
  const auto n = number(text.substr(slash + 1));
  // 1 ≤ K ≤ N also rules out N = 0, by which Shard::Holds would divide.
  if (!k || !n || *k < 1 || *k > *n) return std::nullopt;
  return Shard{*k, *n};
}

}  // namespace velmaris::cli
