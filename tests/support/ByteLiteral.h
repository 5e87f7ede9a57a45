#pragma once

// Files spelled as byte literals, one piece at a time: text as its characters, numbers
// little-endian. Tests of chunk layouts write whole files this way, one chunk a line.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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
inline Bytes U16(std::uint64_t v) { return Le(v, 2); }
inline Bytes U32(std::uint64_t v) { return Le(v, 4); }
inline Bytes U64(std::uint64_t v) { return Le(v, 8); }
inline Bytes Fill(std::size_t count, std::uint8_t byte = 0) { return Bytes(count, byte); }
inline Bytes Cat(std::initializer_list<Bytes> pieces) {
  Bytes out;
  for (const Bytes& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

}  // namespace velmaris::testing::bytes
