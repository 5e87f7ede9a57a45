/*
 * Rewrites and checks the words of a command line before CLI11 converts them. WithEmptyValuesSpelt
 * works on the whole argument list, while the other public functions build validators that return
 * an empty string to accept a text and a message to refuse it.
 */
#include "OptionValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace velmaris::cli {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at the start of `text`, taken off it; how many there were.
std::size_t TakeDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  text.remove_prefix(count);
  return count;
}

bool TakeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  text.remove_prefix(1);
  return true;
}

// Consumes the text from the front and accepts it only when nothing is left. Digits on both sides
// of the point are counted together, so "5." and ".5" pass while "." fails.
bool IsDecimalText(std::string_view text) {
  TakeSign(text);
  std::size_t digits = TakeDigits(text);
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    digits += TakeDigits(text);
  }
  if (digits == 0) return false;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    TakeSign(text);
    if (TakeDigits(text) == 0) return false;
  }
  return text.empty();
}

}  // namespace

std::vector<std::string> WithEmptyValuesSpelt(int argc, char** argv) {
  std::vector<std::string> words;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--") options = false;
    // "--x=" is the shortest word that is split. A second "=" means the value itself ends in one,
    // as in "--name=a=", so that word stays whole.
    if (!options || i == 0 || word.size() < 4 || word.rfind("--", 0) != 0 || word.back() != '=' ||
        word.find('=') != word.size() - 1) {
      words.push_back(std::move(word));
      continue;
    }
    word.pop_back();
    words.push_back(std::move(word));
    words.emplace_back();
  }
  return words;
}

CLI::Validator Given(const std::string& need) {
  return CLI::Validator([need](std::string& text) { return text.empty() ? need : std::string(); }, "");
}

// An exponent too large, as in "1e999", makes strtod return infinity, which is refused as well.
CLI::Validator DecimalNumber(const std::string& need) {
  return CLI::Validator(
      [need](std::string& text) {
        // The text is decimal and the numeric locale is "C" while the command line is parsed.
        if (!IsDecimalText(text) || !std::isfinite(std::strtod(text.c_str(), nullptr))) return need;
        return std::string();
      },
      "");
}

CLI::Validator WholeNumber(unsigned low, unsigned high) {
  return CLI::Validator(
      [low, high](std::string& text) {
        unsigned value = 0;
        const char* end = text.data() + text.size();
        const bool digits = !text.empty() && IsDigit(text.front());
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // from_chars stops at the "x" of "0x10", so stop differs from end; a number too big for
        // unsigned sets error.
        if (!digits || error != std::errc() || stop != end || value < low || value > high) {
          return "Value " + text + " not in range " + std::to_string(low) + " to " + std::to_string(high);
        }
        text = std::to_string(value);
        return std::string();
      },
      "UINT in [" + std::to_string(low) + " - " + std::to_string(high) + "]");
}

}  // namespace velmaris::cli
