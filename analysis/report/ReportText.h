#pragma once

#include <cstdint>
#include <string>

namespace velmaris {

class Host;

// The five number patterns of the report.
enum class Pattern {
  Megabytes,    // "#.##"   file size in MiB
  Minutes,      // "00:"    whole minutes of a playing time
  Seconds,      // "00.00"  seconds after the whole minutes
  Percent,      // "0.000%" a proportion
  ElapsedTime,  // " 0.00"  elapsed seconds (single precision)
};

// Appends piece + newLine to the end of the report box, in one piece.
void AppendLine(Host& host, const std::string& newLine, const std::string& piece);

// Decimal text of an integer: no blank, no grouping, "-" for negatives.
std::string IntToText(std::int64_t value);

// The shortest text that reads back as the same double, always with a point: 10, 0.5, 2.25.
// For figures beside the report (JSON-like lines); the report's own numbers use FormatValue.
std::string ShortestText(double value);

// `decimals` digits after the point, "." as the separator: FixedText(-90.314, 2) is "-90.31". A
// value whose fixed form would not fit in 128 characters is given in the shortest form (1e+200).
std::string FixedText(double value, int decimals);

// Renders a finite double by one of the patterns, writing `decimalSeparator` for the ".".
std::string FormatValue(double value, Pattern pattern, const std::string& decimalSeparator);
// The elapsed-time pattern takes the single-precision value, whose own shortest decimal form
// decides the rounding.
std::string FormatValue(float value, Pattern pattern, const std::string& decimalSeparator);

}  // namespace velmaris
