#include "metadata/FieldText.h"

#include <cstddef>
#include <cstdint>

#include "core/Utf8.h"
#include "input/riff/HeaderChecks.h"

namespace velmaris::metadata {

namespace {

char32_t CodePoint(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[i])); };
  if (s.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  if (s.size() == 3) return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
}

// C1 controls start terminal sequences (CSI, OSC) as ESC does; the bidirectional controls make
// a terminal show the text around them in another order than its bytes.
bool IsHiddenControl(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string ByteFieldText(std::string_view bytes) { return HeaderFieldText(bytes.data(), bytes.size()); }

std::string Utf8FieldText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length <= 1) {
      out += ByteFieldText(bytes.substr(0, 1));  // ASCII, its controls as pictures, or a stray byte
      bytes.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = bytes.substr(0, length);
    out += IsHiddenControl(CodePoint(sequence)) ? std::string("\xEF\xBF\xBD") : std::string(sequence);
    bytes.remove_prefix(length);
  }
  return out;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

}  // namespace velmaris::metadata
