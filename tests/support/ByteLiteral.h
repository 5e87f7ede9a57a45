#pragma once

// Files spelled as byte literals, one piece at a time: text as its characters, numbers
// little-endian unless said. Tests of chunk layouts write whole files this way, one chunk a line.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace velmaris::testing::bytes {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes T(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline Bytes Le(std::uint64_t value, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}
// Big-endian, as AIFF and CAF store their numbers.
inline Bytes Be(std::uint64_t value, int count) {
  Bytes out;
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}
inline Bytes U16(std::uint64_t v) { return Le(v, 2); }
inline Bytes U32(std::uint64_t v) { return Le(v, 4); }
inline Bytes U64(std::uint64_t v) { return Le(v, 8); }
inline Bytes Fill(std::size_t count, std::uint8_t byte = 0) { return Bytes(count, byte); }
inline Bytes Cat(std::initializer_list<Bytes> pieces) {
  Bytes out;
  for (const Bytes& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// A chunk: its tag, its size (the payload's unless given), the payload and the pad byte of an
// odd payload.
inline Bytes Chunk(const std::string& tag, const Bytes& payload,
                   std::optional<std::uint32_t> size = std::nullopt) {
  Bytes chunk = T(tag) + U32(size.value_or(static_cast<std::uint32_t>(payload.size()))) + payload;
  if (payload.size() % 2 == 1) chunk.push_back(0);
  return chunk;
}

// A RIFF/WAVE form around `chunks`, its size right.
inline Bytes Riff(const Bytes& chunks) {
  return T("RIFF") + U32(static_cast<std::uint32_t>(chunks.size() + 4)) + T("WAVE") + chunks;
}

}  // namespace velmaris::testing::bytes
