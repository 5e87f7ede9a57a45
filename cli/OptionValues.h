#pragma once

// Checks of an option's text before CLI11 converts it: CLI11 takes "0x10" and "010" as hex and
// octal, "inf" and "nan" as numbers, and "" as no value. A failed check reads "--name: NEED", as
// CLI11 words a validator's refusal.

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace velmaris::cli {

// The command line's words, with each "--name=" given empty spelt as "--name" and "": CLI11 would
// take the word behind it as the value.
std::vector<std::string> WithEmptyValuesSpelt(int argc, char** argv);

// Any text but the empty one, which would leave the option as if it were not given.
CLI::Validator Given(const std::string& need);

// A finite decimal number: an optional sign, digits with an optional point, an optional
// exponent ("-90", ".5", "1e-6"); nothing around it.
CLI::Validator DecimalNumber(const std::string& need);

// Decimal digits only, from `low` to `high`, for ->transform: leading zeros are dropped so that
// CLI11 does not read the rest as octal. Described and refused as CLI::Range does: "Value 0x10
// not in range 1 to 1024".
CLI::Validator WholeNumber(unsigned low, unsigned high);

// One of the names of `choices` in any letter case, for ->transform: the text becomes the number
// CLI11 reads the enumerator from. Refused as "one of window, chunks, auto", the names in order.
template <typename Mode>
CLI::Validator OneOf(const std::vector<std::pair<std::string, Mode>>& choices) {
  std::string need = "one of ";
  for (std::size_t i = 0; i < choices.size(); ++i) need += (i ? ", " : "") + choices[i].first;
  return CLI::Validator(
      [choices, need](std::string& text) {
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [name, mode] : choices) {
          if (lower != name) continue;
          text = std::to_string(static_cast<int>(mode));
          return std::string();
        }
        return need;
      },
      "");
}

}  // namespace velmaris::cli
