#pragma once

// Loads of little-endian values from bytes, for the header readers and the comparison kernels.
// Never a cast of a packed struct: the result does not depend on the machine's byte order, on
// alignment or on how a compiler pads. On a little-endian machine each load is one move.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmaris::le {

namespace detail {

template <typename T>
inline T LoadUnsigned(const std::uint8_t* bytes) {
  T value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes, sizeof value);
  } else {
    value = 0;
    for (std::size_t i = sizeof value; i-- > 0;) value = static_cast<T>(value << 8 | bytes[i]);
  }
  return value;
}

}  // namespace detail

inline std::uint16_t U16(const std::uint8_t* bytes) { return detail::LoadUnsigned<std::uint16_t>(bytes); }
inline std::uint32_t U32(const std::uint8_t* bytes) { return detail::LoadUnsigned<std::uint32_t>(bytes); }
inline std::uint64_t U64(const std::uint8_t* bytes) { return detail::LoadUnsigned<std::uint64_t>(bytes); }

inline std::uint32_t U24(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16;
}

// Two's complement: converting to the signed type of the same width is well defined in C++20.
inline std::int16_t S16(const std::uint8_t* bytes) { return static_cast<std::int16_t>(U16(bytes)); }
inline std::int32_t S32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(U32(bytes)); }
inline std::int64_t S64(const std::uint8_t* bytes) { return static_cast<std::int64_t>(U64(bytes)); }

// The 24 bits placed in the top of 32 and shifted back down, so that bit 23 is the sign.
inline std::int32_t S24(const std::uint8_t* bytes) { return static_cast<std::int32_t>(U24(bytes) << 8) >> 8; }

inline float F32(const std::uint8_t* bytes) { return std::bit_cast<float>(U32(bytes)); }
inline double F64(const std::uint8_t* bytes) { return std::bit_cast<double>(U64(bytes)); }

}  // namespace velmaris::le
