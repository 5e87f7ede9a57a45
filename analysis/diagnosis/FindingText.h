#pragma once

// The numbers of the findings' sentences, as --explain writes them.

#include <cstdint>
#include <string>
#include <vector>

namespace velmaris::diagnosis {

// With a "+" in front of a positive value.
std::string SignedText(std::int64_t value);
// The shortest text that reads back as the value, with its sign.
std::string SignedText(double value);
// With `decimals` digits after the point.
std::string DecimalText(double value, int decimals);
// "1", "1 and 2", "1, 2 and 3".
std::string ChannelsText(const std::vector<int>& channels);

}  // namespace velmaris::diagnosis
