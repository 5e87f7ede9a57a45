/*
 * Turns the raw bytes of a header text field into UTF-8 in two steps: CharacterOf maps a byte to
 * one code point, and AppendUtf8 encodes that in one to three bytes. The result can therefore be
 * up to three times as long as the field.
 */
#include <array>

#include "input/riff/HeaderChecks.h"

namespace velmaris {

namespace {

constexpr char32_t kUndefined = U'\uFFFD';

// Windows-1252 from 0x80 to 0x9F; from 0xA0 on it agrees with Latin-1.
// clang-format off
constexpr std::array<char32_t, 32> kHighControlRange = {
    U'\u20AC', kUndefined, U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', kUndefined, U'\u017D', kUndefined,
    kUndefined, U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', kUndefined, U'\u017E', U'\u0178',
};
// clang-format on

char32_t CharacterOf(unsigned char byte) {
  if (byte < 0x20) return U'\u2400' + byte;  // NUL, TAB, CR ... as their pictures
  if (byte == 0x7F) return U'\u2421';
  if (byte < 0x80) return byte;
  // The tests above leave 0x80 to 0x9F here, so the index stays within 0 to 31.
  if (byte < 0xA0) return kHighControlRange[byte - 0x80];
  return byte;
}

// Has no four-byte form, so c must stay below U+10000, as all of CharacterOf's results do. Byte
// 0x80 becomes U+20AC and is written as E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string HeaderFieldText(const char* chars, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) AppendUtf8(text, CharacterOf(static_cast<unsigned char>(chars[i])));
  return text;
}

}  // namespace velmaris
