/*
 * Formats numbers and channel lists as text, independently of the locale only in the signed forms.
 */
#include "diagnosis/FindingText.h"

#include <charconv>
#include <cstdio>

namespace velmaris::diagnosis {

std::string SignedText(std::int64_t value) {
  std::string text = value > 0 ? "+" : "";
  return text.append(std::to_string(value));
}

std::string SignedText(double value) {
  // Zero gets no sign, and a negative value brings its own minus from the conversion.
  std::string text = value > 0 ? "+" : "";
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  return text.append(error == std::errc() ? std::string(digits, end) : std::to_string(value));
}

std::string DecimalText(double value, int decimals) {
  char text[48];
  // Longer text is cut to 47 characters and the terminator.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string ChannelsText(const std::vector<int>& channels) {
  std::string text;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    // Of three channels, i = 1 adds a comma and i = 2, the last, adds "and".
    if (i > 0) text += i + 1 == channels.size() ? " and " : ", ";
    text += std::to_string(channels[i]);
  }
  return text;
}

}  // namespace velmaris::diagnosis
