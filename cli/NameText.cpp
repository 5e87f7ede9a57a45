/*
 * Escapes a name's bytes for display and reads the escaped text back. EscapedName goes through the
 * name one UTF-8 sequence at a time and either copies the sequence or writes each of its bytes as
 * \xHH. UnescapedName needs no knowledge of UTF-8, because the backslash is itself escaped and so
 * marks nothing but an escape.
 */
#include "NameText.h"

#include <algorithm>
#include <cstdint>

#include "core/Utf8.h"

namespace velmaris::cli {

namespace {

bool NeedsEscape(std::uint8_t c) { return c < 0x20 || c == 0x7F || c == '\\'; }

// The code point of the valid sequence `s` of two or three bytes.
char32_t CodePoint(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[i])); };
  // C2 85 gives 2 << 6 | 5 = 0x85, a C1 control. Below, E2 80 AE gives 0x2000 | 0 | 0x2E = 0x202E.
  if (s.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

// C1 controls start terminal sequences (CSI, OSC) as ESC does; the bidirectional controls make
// a terminal show the text around them in another order than its bytes.
bool IsHiddenControl(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool NeedsEscape(std::string_view sequence) {
  if (sequence.size() == 1) return NeedsEscape(static_cast<std::uint8_t>(sequence.front()));
  // The highest code point IsHiddenControl knows, U+2069, takes three bytes, so a four-byte
  // sequence cannot be one and CodePoint need not decode it.
  return sequence.size() <= 3 && IsHiddenControl(CodePoint(sequence));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const std::size_t length = Utf8SequenceLength(name);
    // Length 0 means that no valid sequence starts here. One byte is then escaped and passed over,
    // so the loop always advances and picks up valid text again at the next byte.
    if (length == 0 || NeedsEscape(name.substr(0, length))) {
      // The whole sequence is escaped, not just its first byte: U+0085 becomes \xC2\x85. A lone
      // continuation byte left behind would not be valid UTF-8.
      for (const char c : name.substr(0, std::max<std::size_t>(length, 1))) {
        const auto byte = static_cast<std::uint8_t>(c);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      }
      name.remove_prefix(std::max<std::size_t>(length, 1));
    } else {
      out.append(name.substr(0, length));
      name.remove_prefix(length);
    }
  }
  return out;
}

std::optional<std::string> UnescapedName(std::string_view text, std::string* error) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // The length test comes first, so a text cut short, such as one ending in \x0, is refused
    // without reading past its end.
    const int high = text.size() - i >= 4 && text[i + 1] == 'x' ? HexValue(text[i + 2]) : -1;
    // A bad first digit makes this -1 as well, so one test covers every malformed escape.
    const int low = high >= 0 ? HexValue(text[i + 3]) : -1;
    if (low < 0) {
      if (error) *error = "a backslash that is not \\xHH";
      return std::nullopt;
    }
    // For \x0A high is 0 and low is 10, which gives byte 10, a line feed. The step of 3 below and
    // the loop's own step pass the four characters.
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

}  // namespace velmaris::cli
